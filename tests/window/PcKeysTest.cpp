// The window's keys as the PC's BIOS would have reported them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>

#include "platform/Pc.h"
#include "platform/backends/PcKeys.h"

namespace {

// Checks how SDL key codes with their modifiers become the character and scan code pair that a
// BIOS reports, and which keys the viewer keeps for itself. A table drives TranslateKey through
// single cases, each run as its own named test. Another test walks the letter and digit rows by
// arithmetic instead of by listed values. The last one holds ViewerKeyOf, IsFullScreenToggle and
// TranslateKey to one another: a key that means something to the viewer must not also type. The
// tests keep no state between them.
struct KeyCase {
  const char* Name;
  SDL_Keycode Key;
  uint16_t Modifiers;
  // False means that TranslateKey must refuse the key. Character and ScanCode are then not
  // compared, and the zeros in such rows say nothing.
  bool Types;
  uint8_t Character;
  uint8_t ScanCode;
};

// A modifier may change the character, the scan code or both. Shift turns 5 into '%' and leaves
// 0x06 alone, Alt with 1 gives character 0 and moves the code from 0x02 to 0x78, and Caps Lock
// with Shift cancel out, so M gives a small 'm'.
const KeyCase KeyCases[] = {
    {"a", SDLK_a, KMOD_NONE, true, 'a', 0x1E},
    {"shift a", SDLK_a, KMOD_LSHIFT, true, 'A', 0x1E},
    {"right shift z", SDLK_z, KMOD_RSHIFT, true, 'Z', 0x2C},
    {"caps lock q", SDLK_q, KMOD_CAPS, true, 'Q', 0x10},
    {"caps lock and shift m", SDLK_m, KMOD_CAPS | KMOD_LSHIFT, true, 'm', 0x32},
    {"ctrl c", SDLK_c, KMOD_LCTRL, true, 0x03, 0x2E},
    {"alt x", SDLK_x, KMOD_LALT, true, 0x00, 0x2D},
    {"1", SDLK_1, KMOD_NONE, true, '1', 0x02},
    {"0", SDLK_0, KMOD_NONE, true, '0', 0x0B},
    {"shift 5", SDLK_5, KMOD_LSHIFT, true, '%', 0x06},
    {"alt 1", SDLK_1, KMOD_LALT, true, 0x00, 0x78},
    {"alt 0", SDLK_0, KMOD_RALT, true, 0x00, 0x81},
    {"space", SDLK_SPACE, KMOD_NONE, true, 0x20, ScanCode::Space},
    {"shift space", SDLK_SPACE, KMOD_LSHIFT, true, 0x20, ScanCode::Space},
    {"enter", SDLK_RETURN, KMOD_NONE, true, 0x0D, ScanCode::Enter},
    {"keypad enter", SDLK_KP_ENTER, KMOD_NONE, true, 0x0D, ScanCode::Enter},
    {"esc", SDLK_ESCAPE, KMOD_NONE, true, 0x1B, ScanCode::Esc},
    {"backspace", SDLK_BACKSPACE, KMOD_NONE, true, 0x08, ScanCode::Backspace},
    {"tab", SDLK_TAB, KMOD_NONE, true, 0x09, ScanCode::Tab},
    {"shift tab", SDLK_TAB, KMOD_LSHIFT, true, 0x00, ScanCode::Tab},
    {"up", SDLK_UP, KMOD_NONE, true, 0x00, ScanCode::Up},
    {"down", SDLK_DOWN, KMOD_NONE, true, 0x00, ScanCode::Down},
    {"left", SDLK_LEFT, KMOD_NONE, true, 0x00, ScanCode::Left},
    {"right", SDLK_RIGHT, KMOD_NONE, true, 0x00, ScanCode::Right},
    {"home", SDLK_HOME, KMOD_NONE, true, 0x00, 0x47},
    {"delete", SDLK_DELETE, KMOD_NONE, true, 0x00, 0x53},
    {"f1", SDLK_F1, KMOD_NONE, true, 0x00, ScanCode::F1},
    {"f10", SDLK_F10, KMOD_NONE, true, 0x00, ScanCode::F10},
    // F11 and F12 are the viewer's: they never reach the show.
    {"f11", SDLK_F11, KMOD_NONE, false, 0, 0},
    {"f12", SDLK_F12, KMOD_NONE, false, 0, 0},
    {"shift f1", SDLK_F1, KMOD_LSHIFT, true, 0x00, 0x54},
    {"ctrl f10", SDLK_F10, KMOD_LCTRL, true, 0x00, 0x67},
    {"alt f4", SDLK_F4, KMOD_LALT, true, 0x00, 0x6B},
    {"shift f11", SDLK_F11, KMOD_RSHIFT, false, 0, 0},
    {"alt f12", SDLK_F12, KMOD_LALT, false, 0, 0},
    {"shift f10", SDLK_F10, KMOD_RSHIFT, true, 0x00, 0x5D},
    {"keypad 8 num lock", SDLK_KP_8, KMOD_NUM, true, '8', 0x48},
    {"keypad 8 no num lock", SDLK_KP_8, KMOD_NONE, true, 0x00, ScanCode::Up},
    {"keypad 5 no num lock", SDLK_KP_5, KMOD_NONE, false, 0, 0},
    {"keypad minus", SDLK_KP_MINUS, KMOD_NONE, true, '-', 0x4A},
    {"alt enter", SDLK_RETURN, KMOD_LALT, false, 0, 0},
    {"right alt keypad enter", SDLK_KP_ENTER, KMOD_RALT, false, 0, 0},
    {"shift alone", SDLK_LSHIFT, KMOD_LSHIFT, false, 0, 0},
    {"ctrl alone", SDLK_RCTRL, KMOD_RCTRL, false, 0, 0},
    {"print screen", SDLK_PRINTSCREEN, KMOD_NONE, false, 0, 0},
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesTheBiosCharacterAndScanCode) {
  const KeyCase& c = GetParam();
  // Filled with a value that no literal in the table uses, so a translation that returns true but
  // leaves a field unwritten shows up as 0xEE.
  PcKeystroke keystroke{0xEE, 0xEE};
  bool types = TranslateKey(c.Key, c.Modifiers, keystroke);
  // Fatal on purpose: when the answer itself is wrong, comparing the two fields would only add
  // noise.
  ASSERT_EQ(types, c.Types);
  if (c.Types) {
    EXPECT_EQ(keystroke.Character, c.Character);
    EXPECT_EQ(keystroke.ScanCode, c.ScanCode);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& param) {
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, and names must differ. "shift a" becomes shift_a,
                           // so two cases that differ just in punctuation would collide.
                           std::string name;
                           for (const char* p = param.param.Name; *p; ++p) {
                             // The cast matters because isalnum is undefined for a negative char.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// The letter and digit rows of the PC keyboard: each row's scan codes run on from
// the row's first key.
TEST(KeyRows, EveryLetterAndDigitHasItsRowsScanCode) {
  struct Row {
    // In keyboard order from left to right, since the index is the offset from FirstScanCode: 'm'
    // is at 6 in the last row, and 0x2C + 6 is 0x32.
    const char* Keys;
    uint8_t FirstScanCode;
  };
  const Row rows[] = {{"1234567890", 0x02}, {"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E},
                      {"zxcvbnm", 0x2C}};
  std::set<uint8_t> seen;
  int keys = 0;
  for (const Row& row : rows) {
    for (size_t i = 0; i < std::strlen(row.Keys); ++i) {
      char name = row.Keys[i];
      PcKeystroke plain{}, shifted{};
      // The cast works because SDL's key codes for small letters and digits are their ASCII
      // values.
      ASSERT_TRUE(TranslateKey(static_cast<SDL_Keycode>(name), KMOD_NONE, plain)) << name;
      ASSERT_TRUE(TranslateKey(static_cast<SDL_Keycode>(name), KMOD_LSHIFT, shifted)) << name;
      EXPECT_EQ(plain.ScanCode, row.FirstScanCode + i) << name;
      EXPECT_EQ(plain.Character, static_cast<uint8_t>(name)) << name;
      EXPECT_EQ(shifted.ScanCode, plain.ScanCode) << name;
      // Digits are left out, as their shifted characters are punctuation that follows no such sum.
      if (name >= 'a' && name <= 'z') {
        EXPECT_EQ(shifted.Character, static_cast<uint8_t>(name - 'a' + 'A')) << name;
      }
      seen.insert(plain.ScanCode);
      ++keys;
    }
  }
  // All 36 keys must have given different codes; a code used twice would make the set smaller than
  // the count.
  EXPECT_EQ(seen.size(), static_cast<size_t>(keys));
}

TEST(KeyRows, TheViewersKeysAreAltEnterF11F12AndShiftF12) {
  struct Case {
    SDL_Keycode Key;
    uint16_t Modifiers;
    ViewerKey Expected;
  };
  // Either Alt key counts, and a lock key held in the modifiers must not hide the match. Shift is
  // what parts recording from a screenshot on F12; Ctrl leaves it a screenshot.
  const Case cases[] = {
      {SDLK_RETURN, KMOD_LALT, ViewerKey::FullScreen},
      {SDLK_RETURN, KMOD_RALT | KMOD_NUM, ViewerKey::FullScreen},
      {SDLK_KP_ENTER, KMOD_LALT, ViewerKey::FullScreen},
      {SDLK_F11, KMOD_NONE, ViewerKey::FullScreen},
      {SDLK_F11, KMOD_LCTRL, ViewerKey::FullScreen},
      {SDLK_F12, KMOD_NONE, ViewerKey::Screenshot},
      {SDLK_F12, KMOD_LCTRL, ViewerKey::Screenshot},
      {SDLK_F12, KMOD_LSHIFT, ViewerKey::Record},
      {SDLK_F12, KMOD_RSHIFT | KMOD_CAPS, ViewerKey::Record},
      {SDLK_RETURN, KMOD_NONE, ViewerKey::None},
      {SDLK_RETURN, KMOD_LCTRL, ViewerKey::None},
      {SDLK_SPACE, KMOD_LALT, ViewerKey::None},
      {SDLK_F10, KMOD_NONE, ViewerKey::None},
      {SDLK_PRINTSCREEN, KMOD_NONE, ViewerKey::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewerKeyOf(c.Key, c.Modifiers), c.Expected) << c.Key << " " << c.Modifiers;
    EXPECT_EQ(IsFullScreenToggle(c.Key, c.Modifiers), c.Expected == ViewerKey::FullScreen) << c.Key;
    PcKeystroke keystroke{};
    // Rows with None are not checked here because they go both ways: plain Enter types, Print
    // Screen does not.
    if (c.Expected != ViewerKey::None) {
      EXPECT_FALSE(TranslateKey(c.Key, c.Modifiers, keystroke)) << c.Key;
    }
  }
}

}  // namespace
