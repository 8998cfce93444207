// The keys of --keys: each enters the BIOS buffer as its retrace wait returns, in the
// window as well as headless.
#include "host/ScriptedKeys.h"

#include "platform/Pc.h"

namespace {
std::vector<ScriptedKey> Keys;
size_t NextKey = 0;
}  // namespace

void ScriptedKeysStart(const std::vector<ScriptedKey>& keys) {
  Keys = keys;
  NextKey = 0;
  ScriptedKeysDue(0);
}

void ScriptedKeysDue(uint32_t frame) {
  while (NextKey < Keys.size() && Keys[NextKey].Frame <= frame) {
    BiosKeyboardPush(Keys[NextKey].Character, Keys[NextKey].ScanCode);
    ++NextKey;
  }
}

bool ScriptedKeysLeft() { return NextKey < Keys.size(); }
