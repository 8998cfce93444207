// The one case rule of the program: a to z and A to Z, every other byte as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/CaseFold.h"

namespace {

TEST(CaseFold, OnlyTheTwentySixLettersChangeCase) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool lower = byte >= 'a' && byte <= 'z';
    const bool upper = byte >= 'A' && byte <= 'Z';
    EXPECT_EQ(UpperCaseAscii(c), lower ? static_cast<char>(byte - 32) : c) << byte;
    EXPECT_EQ(LowerCaseAscii(c), upper ? static_cast<char>(byte + 32) : c) << byte;
  }
}

TEST(CaseFold, NamesAreTheSameIgnoringCaseOnlyLetterForLetter) {
  struct Case {
    const char* A;
    const char* B;
    bool Same;
  };
  const Case cases[] = {
      {"INTRO.DAT", "intro.dat", true}, {"Brimwel.Dat", "BRIMWEL.DAT", true}, {"xyz", "XYZ", true},
      {"abc", "abcd", false},           {"[", "{", false},                    {"@", "`", false},
      {"\xC4", "\xE4", false},          {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SameIgnoringCase(c.A, c.B), c.Same) << c.A << " " << c.B;
}

}  // namespace
