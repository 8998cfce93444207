// The art kit the tools share: whole files written in one piece or not at all, plain
// files only read, the font reader, the dithered ramps and the generators whose
// sequences our pictures depend on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ArtkitSupport.h"
#include "support/Files.h"
#include "tools/artkit/ArtRandom.h"
#include "tools/artkit/FontFile.h"
#include "tools/artkit/Ramps.h"
#include "tools/artkit/WholeFile.h"

namespace {

class WholeFile : public PlainFilesTest {
 protected:
  WholeFile() : PlainFilesTest("artkit-wholefile") {}
  // Lists what is in the test's directory, so a leftover temporary shows up under whatever name it
  // was given. The order is unspecified: sort before comparing more than one name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(WholeFile, WritesReplacesAndLeavesNoTemporaryBehind) {
  std::string error;
  const std::vector<uint8_t> first = {1, 2, 3, 0, 255};
  ASSERT_TRUE(WriteWholeFile(Dir + "/OUT.BIN", first, error)) << error;
  EXPECT_EQ(ReadFileBytes(Dir + "/OUT.BIN"), first);
  const std::vector<uint8_t> second(70000, 7);   // more than one write's worth
  ASSERT_TRUE(WriteWholeFile(Dir + "/OUT.BIN", second, error)) << error;
  EXPECT_EQ(ReadFileBytes(Dir + "/OUT.BIN"), second);
  // No bytes at all is still a valid write and has to leave a file of size 0, not skip the
  // creation.
  ASSERT_TRUE(WriteWholeFile(Dir + "/EMPTY.BIN", {}, error)) << error;
  EXPECT_EQ(std::filesystem::file_size(Dir + "/EMPTY.BIN"), 0u);
  std::vector<std::string> names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"EMPTY.BIN", "OUT.BIN"}));
}

TEST_F(WholeFile, TakesTheModeAPlainCreateWouldGive) {
  // The mask belongs to the whole process and differs between machines, so it is pinned here: 0666
  // without 022 gives the 0644 expected below. A temporary created as 0600 and merely renamed
  // would fail.
  const mode_t old = umask(022);
  std::string error;
  const bool written = WriteWholeFile(Dir + "/OUT.BIN", {1}, error);
  // Put back before any assertion, because a failed ASSERT leaves the test at once and later tests
  // would run with this mask.
  umask(old);
  ASSERT_TRUE(written) << error;
  struct stat info {};
  ASSERT_EQ(stat((Dir + "/OUT.BIN").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(WholeFile, AFailedWriteNamesThePathAndKeepsTheOldFile) {
  std::string error;
  EXPECT_FALSE(WriteWholeFile(Dir + "/no/such/folder/OUT.BIN", {1, 2}, error));
  // Finding the text at position 0 makes this a prefix test; the system's own reason follows and
  // is left unchecked.
  EXPECT_EQ(error.rfind(Dir + "/no/such/folder/OUT.BIN: cannot create: ", 0), 0u) << error;

  // A directory in the way: the fresh file is made, the rename fails, nothing is left.
  std::filesystem::create_directory(Dir + "/TAKEN");
  // This file shows that the directory in the way keeps its contents when the write is refused.
  WriteFileBytes(Dir + "/TAKEN/KEEP", {9});
  error.clear();
  EXPECT_FALSE(WriteWholeFile(Dir + "/TAKEN", {1, 2}, error));
  EXPECT_NE(error.find("cannot rename into place"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(Dir + "/TAKEN/KEEP"), std::vector<uint8_t>{9});
  // Only the directory itself is listed, so the temporary was removed after the failed rename.
  EXPECT_EQ(Names(), std::vector<std::string>{"TAKEN"});
}

TEST_F(WholeFile, ReadsPlainFilesOnly) {
  WriteFileBytes(Dir + "/IN.BIN", {5, 6, 7});
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(Dir + "/IN.BIN", bytes, error)) << error;
  EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 6, 7}));

  struct Refused {
    std::string Path;
    const char* Message;
  };
  // A pipe without a writer blocks an ordinary open for reading, so the reader has to turn it away
  // without waiting on it.
  ASSERT_EQ(mkfifo((Dir + "/PIPE").c_str(), 0600), 0);
  const Refused cases[] = {
      {Dir, ": is a directory"},
      {Dir + "/PIPE", ": is not a plain file"},   // would wait for a writer for ever
      {Dir + "/NONE", ": No such file or directory"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.Path);
    // Cleared each time so that a message left by the previous case cannot pass for this one's.
    // The comparison below is exact, path included.
    error.clear();
    EXPECT_FALSE(ReadWholeFile(c.Path, bytes, error));
    EXPECT_EQ(error, c.Path + c.Message);
  }
}

class FontFileRead : public PlainFilesTest {
 protected:
  FontFileRead() : PlainFilesTest("artkit-fontfile") {}
};

TEST_F(FontFileRead, GivesEachGlyphColumnByColumn) {
  // Codes 65 and 66, 2 wide and 3 high: each glyph's first column, then its second.
  WriteFileBytes(Dir + "/F.ZGF", {65, 66, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  FontFile font;
  std::string error;
  ASSERT_TRUE(ReadFontFile(Dir + "/F.ZGF", font, error)) << error;
  EXPECT_EQ(font.FirstCode, 65);
  EXPECT_EQ(font.LastCode, 66);
  EXPECT_EQ(font.Width, 2);
  EXPECT_EQ(font.Height, 3);
  EXPECT_EQ(GlyphValue(font, 65, 0, 0), 1);
  EXPECT_EQ(GlyphValue(font, 65, 0, 2), 3);
  EXPECT_EQ(GlyphValue(font, 65, 1, 0), 4);
  // Each glyph takes 2 x 3 = 6 bytes, so code 66, column 0, row 1 is data byte 6 + 0 x 3 + 1 = 7,
  // counted from 0, which holds 8.
  EXPECT_EQ(GlyphValue(font, 66, 0, 1), 8);
  EXPECT_EQ(GlyphValue(font, 66, 1, 2), 12);
  // Outside the font, or outside a glyph, nothing is drawn.
  EXPECT_EQ(GlyphValue(font, 64, 0, 0), 0);
  EXPECT_EQ(GlyphValue(font, 67, 0, 0), 0);
  // Without a bounds check these would read a neighbour: column 2 lands on byte 6, the start of
  // glyph 66, and row 3 on byte 3, the top of column 1.
  EXPECT_EQ(GlyphValue(font, 65, 2, 0), 0);
  EXPECT_EQ(GlyphValue(font, 65, 0, 3), 0);
  EXPECT_EQ(GlyphValue(font, 65, -1, 0), 0);
}

TEST_F(FontFileRead, RefusesAFileThatIsNotWhole) {
  struct Bad {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
  };
  // The header must be complete, and the glyph data must match its claim. In the last case two
  // glyphs of 2 x 3 need 12 bytes and only 6 follow.
  const Bad cases[] = {
      {"empty", {}, "not a font file"},
      {"header only in part", {65, 66, 2}, "not a font file"},
      {"last before first", {66, 65, 1, 1, 0, 0}, "short"},
      {"a glyph missing", {65, 66, 2, 3, 1, 2, 3, 4, 5, 6}, "short"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes(Dir + "/F.ZGF", c.Bytes);
    FontFile font;
    std::string error;
    EXPECT_FALSE(ReadFontFile(Dir + "/F.ZGF", font, error));
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  }
}

TEST(Ramps, ShadesAlongARampDitherInTheFourByFourPattern) {
  const std::vector<uint8_t> ramp = {10, 20, 30};
  // Counts how many of the pattern's 16 places take the upper of two neighbouring colours.
  int upper = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Positions outside 0 to 1 are held at the ramp's ends. A position that falls exactly on a
      // colour gives that colour at every place, with no dithering: 0.5 is the middle of three.
      EXPECT_EQ(ShadeAlong(x, y, -1.0, ramp), 10);
      EXPECT_EQ(ShadeAlong(x, y, 0.0, ramp), 10);
      EXPECT_EQ(ShadeAlong(x, y, 0.5, ramp), 20);
      EXPECT_EQ(ShadeAlong(x, y, 1.0, ramp), 30);
      EXPECT_EQ(ShadeAlong(x, y, 2.0, ramp), 30);
      // A quarter of the way: half-way between the first two colours.
      const uint8_t quarter = ShadeAlong(x, y, 0.25, ramp);
      EXPECT_TRUE(quarter == 10 || quarter == 20);
      upper += quarter == 20 ? 1 : 0;
      // The pattern repeats every four pixels either way, negative places included.
      EXPECT_EQ(ShadeAlong(x - 8, y + 4, 0.25, ramp), quarter);
    }
  }
  // Three colours make two steps, so 0.25 lies 0.5 into the first one. The thresholds are spread
  // evenly over the 16 places, and half of them lie below 0.5.
  EXPECT_EQ(upper, 8);
  // Top left of the pattern has the lowest threshold, its neighbour the ninth.
  EXPECT_DOUBLE_EQ(DitherThreshold(0, 0), 0.5 / 16);
  EXPECT_DOUBLE_EQ(DitherThreshold(1, 0), 8.5 / 16);
  // The same position gives different colours at neighbouring places: it is past the threshold
  // 0.03125 at (0, 0) but short of 0.53125 at (1, 0).
  EXPECT_EQ(RampColour(0, 0, 0.1, ramp.data(), 3), 20);
  EXPECT_EQ(RampColour(1, 0, 0.1, ramp.data(), 3), 10);
}

TEST(Ramps, BlendsPaletteEntriesThroughTheirStops) {
  // The 99s mark untouched bytes, so a write outside the requested entries shows.
  std::vector<uint8_t> palette(768, 99);
  // Both end entries are included. Three stops over entries 10 to 14 put the middle stop on 12;
  // entry 11 is half-way between its neighbours, (0 + 40) / 2 = 20 for red, and entry 13 likewise,
  // (40 + 60) / 2 = 50.
  BlendColours(palette.data(), 10, 14, {{0, 0, 0}, {40, 20, 8}, {60, 60, 60}});
  const std::vector<uint8_t> expected = {0, 0, 0, 20, 10, 4, 40, 20, 8, 50, 40, 34, 60, 60, 60};
  // Entry n starts at byte n x 3, so entries 10 to 14 are bytes 30 to 44, and 29 and 45 are the
  // nearest bytes outside.
  EXPECT_EQ(std::vector<uint8_t>(palette.begin() + 30, palette.begin() + 45), expected);
  EXPECT_EQ(palette[29], 99) << "entries outside the range stay";
  EXPECT_EQ(palette[45], 99);
  SetColour(palette.data(), 255, {1, 2, 3});
  EXPECT_EQ(std::vector<uint8_t>(palette.end() - 3, palette.end()), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(ArtRandomSequences, StayWhatThePicturesWereDrawnWith) {
  // A change here moves every star, flake and sparkle of our pictures.
  ArtRandom village{1};
  EXPECT_EQ(NextRandom(village), 270369u);
  // Each draw moves the generator on, so the order of calls matters; the checks below start from
  // fresh generators to stay independent of one another.
  EXPECT_EQ(NextRandom(village), 67634689u);
  ArtRandom dice{12345};
  EXPECT_EQ(RandomBelow(dice, 100), 30);
  TitleRandom title{1};
  EXPECT_EQ(NextRandom(title), 3967065u);
  // Same seed as the draw above, which gave 3967065: the fraction is its last six digits over a
  // million.
  TitleRandom fraction{1};
  EXPECT_DOUBLE_EQ(RandomFraction(fraction), 0.967065);
  TitleRandom below{20261224u};
  EXPECT_EQ(RandomBelow(below, 320), 189);
}

}  // namespace
