// The PC keyboard as the BIOS reported it (US layout): each key's scan code, its plain
// and shifted character, and the extended keys that give character 0.
#include "platform/backends/PcKeys.h"

#include "platform/Pc.h"

namespace {

// One row per key whose character depends on Shift at most. TranslateKey looks these up without
// regard to Ctrl, caps lock or num lock, so Ctrl with Enter still types 0x0D.
struct TypedKey {
  SDL_Keycode Key;
  uint8_t ScanCode;
  uint8_t Plain;
  // Equal to Plain where Shift changes nothing, so the lookup needs no special case.
  uint8_t Shifted;
};

// Letters are handled apart (caps lock, control codes); these are the rest of the
// keys that type a character.
constexpr TypedKey TypedKeys[] = {
    {SDLK_1, 0x02, '1', '!'},   {SDLK_2, 0x03, '2', '@'},  {SDLK_3, 0x04, '3', '#'},
    {SDLK_4, 0x05, '4', '$'},   {SDLK_5, 0x06, '5', '%'},  {SDLK_6, 0x07, '6', '^'},
    {SDLK_7, 0x08, '7', '&'},   {SDLK_8, 0x09, '8', '*'},  {SDLK_9, 0x0A, '9', '('},
    {SDLK_0, 0x0B, '0', ')'},   {SDLK_MINUS, 0x0C, '-', '_'},
    {SDLK_EQUALS, 0x0D, '=', '+'},
    {SDLK_LEFTBRACKET, 0x1A, '[', '{'},  {SDLK_RIGHTBRACKET, 0x1B, ']', '}'},
    {SDLK_SEMICOLON, 0x27, ';', ':'},    {SDLK_QUOTE, 0x28, '\'', '"'},
    {SDLK_BACKQUOTE, 0x29, '`', '~'},    {SDLK_BACKSLASH, 0x2B, '\\', '|'},
    {SDLK_COMMA, 0x33, ',', '<'},        {SDLK_PERIOD, 0x34, '.', '>'},
    {SDLK_SLASH, 0x35, '/', '?'},
    {SDLK_SPACE, ScanCode::Space, ' ', ' '},
    {SDLK_RETURN, ScanCode::Enter, 0x0D, 0x0D},
    {SDLK_KP_ENTER, ScanCode::Enter, 0x0D, 0x0D},
    {SDLK_ESCAPE, ScanCode::Esc, 0x1B, 0x1B},
    {SDLK_BACKSPACE, ScanCode::Backspace, 0x08, 0x08},
    {SDLK_KP_MINUS, 0x4A, '-', '-'},     {SDLK_KP_PLUS, 0x4E, '+', '+'},
    {SDLK_KP_MULTIPLY, 0x37, '*', '*'},  {SDLK_KP_DIVIDE, 0x35, '/', '/'},
};

// A key with no character: the program can tell it only by its scan code, and no modifier alters
// it.
struct ExtendedKey {
  SDL_Keycode Key;
  uint8_t ScanCode;
};

constexpr ExtendedKey ExtendedKeys[] = {
    {SDLK_UP, ScanCode::Up},       {SDLK_DOWN, ScanCode::Down},
    {SDLK_LEFT, ScanCode::Left},   {SDLK_RIGHT, ScanCode::Right},
    {SDLK_HOME, 0x47},             {SDLK_END, 0x4F},
    {SDLK_PAGEUP, 0x49},           {SDLK_PAGEDOWN, 0x51},
    {SDLK_INSERT, 0x52},           {SDLK_DELETE, 0x53},
};

// The keypad with num lock: digits and the point; without it, the extended keys
// that share those scan codes.
struct KeypadKey {
  SDL_Keycode Key;
  uint8_t ScanCode;
  uint8_t Character;
};

// The scan codes of 7 and Home, 8 and Up and so on coincide, so without num lock a keypad key
// gives the same keystroke as its extended twin.
constexpr KeypadKey KeypadKeys[] = {
    {SDLK_KP_7, 0x47, '7'}, {SDLK_KP_8, 0x48, '8'}, {SDLK_KP_9, 0x49, '9'},
    {SDLK_KP_4, 0x4B, '4'}, {SDLK_KP_5, 0x4C, '5'}, {SDLK_KP_6, 0x4D, '6'},
    {SDLK_KP_1, 0x4F, '1'}, {SDLK_KP_2, 0x50, '2'}, {SDLK_KP_3, 0x51, '3'},
    {SDLK_KP_0, 0x52, '0'}, {SDLK_KP_PERIOD, 0x53, '.'},
};

// F1..F12: plain, with Shift, with Ctrl, with Alt.
uint8_t FunctionKeyScanCode(int index, uint16_t modifiers) {
  bool shift = (modifiers & KMOD_SHIFT) != 0;
  bool ctrl = (modifiers & KMOD_CTRL) != 0;
  bool alt = (modifiers & KMOD_ALT) != 0;
  // The codes run on from F1 to F10 in each of the four sets, so a base and the index suffice. Alt
  // wins over Ctrl, and Ctrl over Shift: Shift with F3 (index 2) gives 0x54 + 2 = 0x56.
  if (index < 10) {
    int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : ScanCode::F1;
    return static_cast<uint8_t>(base + index);
  }
  int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : ScanCode::F11;
  return static_cast<uint8_t>(base + index - 10);
}

}  // namespace

// Picks out the keys meant for the viewer's controls; None leaves the key to the show.
ViewerKey ViewerKeyOf(SDL_Keycode key, uint16_t modifiers) {
  if (key == SDLK_F11) return ViewerKey::FullScreen;
  if (key == SDLK_F12) return (modifiers & KMOD_SHIFT) != 0 ? ViewerKey::Record : ViewerKey::Screenshot;
  if (key == SDLK_VOLUMEUP) return ViewerKey::VolumeUp;
  if (key == SDLK_VOLUMEDOWN) return ViewerKey::VolumeDown;
  // Keyboards give the one or the other for their mute key.
  if (key == SDLK_MUTE || key == SDLK_AUDIOMUTE) return ViewerKey::Mute;
  // Enter without Alt falls through to None and is typed as 0x0D.
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0) return ViewerKey::FullScreen;
  return ViewerKey::None;
}

bool IsFullScreenToggle(SDL_Keycode key, uint16_t modifiers) {
  return ViewerKeyOf(key, modifiers) == ViewerKey::FullScreen;
}

// Tries the cases in order and stops at the first match. On false, keystroke is left as it was, so
// a caller may use it only after true.
bool TranslateKey(SDL_Keycode key, uint16_t modifiers, PcKeystroke& keystroke) {
  if (ViewerKeyOf(key, modifiers) != ViewerKey::None) return false;
  bool shift = (modifiers & KMOD_SHIFT) != 0;
  bool ctrl = (modifiers & KMOD_CTRL) != 0;
  bool alt = (modifiers & KMOD_ALT) != 0;

  // SDL's letter keycodes are the lower-case ASCII characters whatever Shift does, so the index
  // runs from 0 to 25.
  if (key >= SDLK_a && key <= SDLK_z) {
    int index = key - SDLK_a;
    uint8_t scan = ScanCode::Letters[index];
    if (alt) {
      keystroke = {0, scan};
    } else if (ctrl) {
      // Control codes count from 1: Ctrl with C (index 2) gives character 3.
      keystroke = {static_cast<uint8_t>(index + 1), scan};
    } else {
      // Shift and caps lock cancel each other: upper case needs exactly one of them.
      bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
      keystroke = {static_cast<uint8_t>((upper ? 'A' : 'a') + index), scan};
    }
    return true;
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    keystroke = {0, FunctionKeyScanCode(key - SDLK_F1, modifiers)};
    return true;
  }
  if (key == SDLK_TAB) {
    // Both forms share a scan code; only character 0 marks the shifted one.
    keystroke = shift ? PcKeystroke{0, ScanCode::Tab} : PcKeystroke{0x09, ScanCode::Tab};
    return true;
  }
  // Must come before the TypedKeys loop, which ignores Alt and would type the digit. Alt with 3
  // gives 0x78 + 2 = 0x7A.
  if (alt && key >= SDLK_1 && key <= SDLK_9) {
    keystroke = {0, static_cast<uint8_t>(0x78 + (key - SDLK_1))};
    return true;
  }
  // Zero sorts before 1 as a keycode, but its code follows that of 9 (0x80), so it needs its own
  // case.
  if (alt && key == SDLK_0) {
    keystroke = {0, 0x81};
    return true;
  }
  for (const TypedKey& typed : TypedKeys) {
    if (typed.Key == key) {
      keystroke = {shift ? typed.Shifted : typed.Plain, typed.ScanCode};
      return true;
    }
  }
  for (const ExtendedKey& extended : ExtendedKeys) {
    if (extended.Key == key) {
      keystroke = {0, extended.ScanCode};
      return true;
    }
  }
  for (const KeypadKey& pad : KeypadKeys) {
    if (pad.Key == key) {
      bool numLock = (modifiers & KMOD_NUM) != 0;
      // The keypad's 5 is no extended key; without num lock it types nothing.
      if (!numLock && pad.ScanCode == 0x4C) return false;
      keystroke = numLock ? PcKeystroke{pad.Character, pad.ScanCode}
                          : PcKeystroke{0, pad.ScanCode};
      return true;
    }
  }
  // Keys in no table, such as Shift pressed alone, type nothing.
  return false;
}
