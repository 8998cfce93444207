// The keys of --keys: each enters the BIOS buffer as its retrace wait returns, in the
// window as well as headless. Beside them, the key the host types itself to pass the
// title card, and the way every typed key goes in (HostTypeKey).
#include "host/ScriptedKeys.h"

#include "host/Host.h"
#include "platform/Pc.h"
#include "platform/backends/Sound.h"

namespace {
std::vector<ScriptedKey> Keys;
size_t NextKey = 0;
// The host's own Space that passes the title card: pending, and at which retrace.
bool TitleKeyPending = false;
uint32_t TitleKeyFrame = 0;
// The retrace of the last Esc typed, for --loop's Esc twice.
bool EscTwiceEnds = false;
bool EscSeen = false;
uint32_t EscFrame = 0;
}  // namespace

void ScriptedKeysStart(const std::vector<ScriptedKey>& keys) {
  Keys = keys;
  NextKey = 0;
  TitleKeyPending = false;
  EscSeen = false;
  ScriptedKeysDue(0);
}

void ScriptedKeysPassTitleAt(uint32_t frame) {
  TitleKeyPending = true;
  TitleKeyFrame = frame;
}

void ScriptedKeysDue(uint32_t frame) {
  while (NextKey < Keys.size() && Keys[NextKey].Frame <= frame) {
    const ScriptedKey& key = Keys[NextKey++];
    if (key.Media != MediaKey::None) {
      HostMediaKey(key.Media);
    } else {
      HostTypeKey(key.Character, key.ScanCode);
    }
  }
  if (TitleKeyPending && TitleKeyFrame <= frame) {
    TitleKeyPending = false;
    BiosKeyboardPush(' ', ScanCode::Space);
  }
}

bool ScriptedKeysLeft() { return NextKey < Keys.size() || TitleKeyPending; }

void HostKeyTyped(uint8_t character, uint8_t scanCode) {
  if (!EscTwiceEnds || scanCode != ScanCode::Esc || character != 0x1B) return;
  uint32_t now = RetraceCount();
  if (EscSeen && now - EscFrame <= EscTwiceRetraces) Halt(0);
  EscSeen = true;
  EscFrame = now;
}

void ScriptedKeysEscTwiceEnds(bool ends) {
  EscTwiceEnds = ends;
  EscSeen = false;
}

void HostTypeKey(uint8_t character, uint8_t scanCode) {
  BiosKeyboardPush(character, scanCode);
  HostKeyTyped(character, scanCode);
}

void HostMediaKey(MediaKey key) {
  switch (key) {
    case MediaKey::VolumeUp:
      ViewerVolumeUp();
      break;
    case MediaKey::VolumeDown:
      ViewerVolumeDown();
      break;
    case MediaKey::Mute:
      ViewerVolumeToggleMute();
      break;
    case MediaKey::None:
      break;
  }
}
