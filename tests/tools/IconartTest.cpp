// iconart --ico, run as a program: the Windows icon the .exe carries holds the tree at
// each size as a whole PNG, the same pictures as the installed hicolor icons.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace {

const std::string Build = XMAS_BUILD_DIR;

// Reads count bytes from position at as a little-endian number: bytes 00 01 give 256. The loop
// starts with the last byte, the highest one, and at() throws past the end, so a short file fails
// the test instead of being read beyond.
uint32_t Little(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes.at(at + static_cast<size_t>(i));
  return value;
}

TEST(Iconart, TheWindowsIconHoldsEachSizeAsTheHicolorPng) {
  std::string dir = MakeTempDirectory("iconart");
  ProgramResult made = RunProgram(Build + "/iconart", {"--ico", dir + "/x.ico", Build + "/assets/ANIM1.PCX"});
  ASSERT_TRUE(made.Exited);
  ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  std::vector<uint8_t> ico = ReadFileBytes(dir + "/x.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(Little(ico, 0, 2), 0u);
  EXPECT_EQ(Little(ico, 2, 2), 1u) << "an icon, not a cursor";
  const uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
  ASSERT_EQ(Little(ico, 4, 2), std::size(sizes));
  // The pictures start after a 6-byte header and six 16-byte entries: 6 + 96 = 102.
  size_t next = 6 + 16 * std::size(sizes);
  for (size_t i = 0; i < std::size(sizes); ++i) {
    size_t entry = 6 + 16 * i;
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(Little(ico, entry, 1), sizes[i] % 256) << "256 is written as 0";
    EXPECT_EQ(Little(ico, entry + 1, 1), sizes[i] % 256);
    EXPECT_EQ(Little(ico, entry + 6, 2), 32u);
    uint32_t size = Little(ico, entry + 8, 4), offset = Little(ico, entry + 12, 4);
    EXPECT_EQ(offset, next) << "pictures one after the other";
    // This must hold before the iterators below are formed, since a false offset or size would
    // take them past the end.
    ASSERT_LE(static_cast<size_t>(offset) + size, ico.size());
    std::string name = std::to_string(sizes[i]) + "x" + std::to_string(sizes[i]);
    std::vector<uint8_t> png = ReadFileBytes(Build + "/icons/hicolor/" + name + "/apps/xmasdemo.png");
    EXPECT_EQ(std::vector<uint8_t>(ico.begin() + offset, ico.begin() + offset + size), png);
    next = offset + size;
  }
  EXPECT_EQ(next, ico.size()) << "nothing after the last picture";
  RemoveDirectory(dir);
}

TEST(Iconart, AnIconItCannotWriteIsAMessageAndCode1) {
  ProgramResult made = RunProgram(Build + "/iconart", {"--ico", "/nonexistent/x.ico", Build + "/assets/ANIM1.PCX"});
  ASSERT_TRUE(made.Exited);
  EXPECT_EQ(made.ExitCode, 1);
  // rfind from position 0 finds the text only at the very start, so the message has to begin with
  // the tool's name and the path.
  EXPECT_EQ(made.Errors.rfind("iconart: /nonexistent/x.ico", 0), 0u) << made.Errors;
}

}  // namespace
