// Scroll texts and scrollers: what a text shows, how the band moves, which glyph
// columns arrive where, and the loader's failures.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "linkfile/LinkFile.h"
#include "platform/Pc.h"
#include "screen/Font.h"
#include "screen/Scroller.h"
#include "screen/Screen.h"
#include "support/Files.h"
#include "support/FontFixture.h"
#include "support/ForkRun.h"
#include "support/LinkFixture.h"

namespace {

// Glyph byte of code c, column k (every row alike): the column and the code's class
// (c mod 15) told apart, so a drawn screen column shows which glyph column of which
// character it is, for texts whose characters differ mod 15. Never 0.
uint8_t Mark(int c, int k, int) { return static_cast<uint8_t>((c % 15) * 16 + k + 1); }
std::pair<int, int> Key(int c, int k) { return {c % 15, k}; }

struct FontBlock {
  std::vector<uint8_t> Bytes;
  Font F{};
  explicit FontBlock(int width = 16, int height = 16) {
    std::vector<uint8_t> file = FontFileBytes(32, 90, width, height, Mark);
    Bytes.assign(file.begin() + 4, file.end());
    F = {32, 90, static_cast<uint8_t>(width), static_cast<uint8_t>(height), Bytes.data()};
  }
};

// A loaded-looking scroll text held by the test: bytes as given, then the terminator.
struct Text {
  std::vector<uint8_t> Bytes;
  explicit Text(const std::string& s) : Bytes(s.begin(), s.end()) { Bytes.push_back(0); }
  ScrollText Get() { return Bytes.data(); }
};

uint8_t& At(int x, int y) { return Screen[y * 320 + x]; }

// Which (character class, column) a drawn pixel shows, colour offset removed.
std::pair<int, int> Decode(uint8_t pixel, uint8_t colour) {
  const int v = static_cast<uint8_t>(pixel - colour) - 1;
  return {v / 16, v % 16};
}

class ScrollerTest : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(Screen, 0, ScreenBytes); }
  FontBlock font;
};

TEST_F(ScrollerTest, InitScrollerSetsTheRecordAndDrawsNothing) {
  Text text(" HELLO");
  Scroller s{};
  std::memset(Screen, 0x55, ScreenBytes);
  InitScroller(s, font.F, 177, text.Get(), 3, 64);
  EXPECT_EQ(s.Colour, 64);
  EXPECT_EQ(s.GlyphSize, 256);
  EXPECT_EQ(s.ColumnSpan, 16 * 320);
  EXPECT_EQ(s.Column, 0);
  EXPECT_EQ(s.TextIndex, 1);
  EXPECT_EQ(s.Speed, 3);
  EXPECT_EQ(s.BandOffset, 177 * 320);
  EXPECT_EQ(s.GlyphData, font.F.Glyphs);
  EXPECT_EQ(s.Text, text.Get());
  for (int i = 0; i < ScreenBytes; ++i) ASSERT_EQ(Screen[i], 0x55);
}

TEST_F(ScrollerTest, FirstStepDrawsTheFirstColumnsOfByteOneJustLeftOfTheCap) {
  for (const uint8_t speed : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    std::memset(Screen, 0, ScreenBytes);
    Text text("XQZ");
    Scroller s{};
    InitScroller(s, font.F, 7, text.Get(), speed, 48);
    ScrollStep(s);
    for (int j = 0; j < speed; ++j) {
      const int x = 304 - speed + j;
      for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(At(x, 7 + row), static_cast<uint8_t>(48 + Mark('Q', j, row)))
            << "speed " << int(speed) << " x " << x;
      }
    }
    EXPECT_EQ(At(303 - speed, 7), 0);
    EXPECT_EQ(At(304, 7), 0);
  }
}

// The characters and glyph columns a scroller draws over n steps, read off the screen.
std::vector<std::pair<int, int>> Columns(Scroller& s, int steps) {
  std::vector<std::pair<int, int>> seen;
  for (int i = 0; i < steps; ++i) {
    ScrollStep(s);
    for (int j = 0; j < s.Speed; ++j) seen.push_back(Decode(At(304 - s.Speed + j, s.BandOffset / 320), s.Colour));
  }
  return seen;
}

TEST_F(ScrollerTest, SpeedTwoShowsEveryColumnInEightSteps) {
  Text text(" AB");
  Scroller s{};
  InitScroller(s, font.F, 7, text.Get(), 2, 48);
  std::vector<std::pair<int, int>> seen = Columns(s, 16);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(seen[k], Key('A', k));
    EXPECT_EQ(seen[16 + k], Key('B', k));
  }
}

TEST_F(ScrollerTest, SpeedThreeShowsColumnsZeroToFourteenAndNeverFifteen) {
  Text text(" AB");
  Scroller s{};
  InitScroller(s, font.F, 100, text.Get(), 3, 0);
  std::vector<std::pair<int, int>> seen = Columns(s, 10);
  ASSERT_EQ(seen.size(), 30u);
  for (int k = 0; k < 15; ++k) {
    EXPECT_EQ(seen[k], Key('A', k));
    EXPECT_EQ(seen[15 + k], Key('B', k));
  }
  EXPECT_EQ(s.TextIndex, 1);   // after B comes the terminator, then byte 1 again
  EXPECT_EQ(s.Column, 0);
}

TEST_F(ScrollerTest, FontsOfOtherShapesDrawWholeColumnsOfTheirOwnHeight) {
  // A glyph is stored column by column, Height bytes a column: every row of a drawn
  // column belongs to that one glyph column, and the slices follow the font's width.
  struct Case {
    int Width, Height;
    uint8_t Speed;
    std::vector<std::pair<char, int>> Steps;   // character and first column of each step
  };
  const std::vector<Case> cases = {
      {6, 10, 2, {{'A', 0}, {'A', 2}, {'A', 4}, {'B', 0}, {'B', 2}, {'B', 4}, {'A', 0}}},
      {6, 10, 4, {{'A', 0}, {'B', 0}, {'A', 0}}},
      {16, 8, 3, {{'A', 0}, {'A', 3}, {'A', 6}, {'A', 9}, {'A', 12}, {'B', 0}}},
      {5, 16, 2, {{'A', 0}, {'A', 2}, {'B', 0}, {'B', 2}, {'A', 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << ", speed " << int{c.Speed});
    std::memset(Screen, 0, ScreenBytes);
    FontBlock shaped(c.Width, c.Height);
    Text text(" AB");
    Scroller s{};
    InitScroller(s, shaped.F, 30, text.Get(), c.Speed, 0);
    for (size_t step = 0; step < c.Steps.size(); ++step) {
      ScrollStep(s);
      for (int j = 0; j < c.Speed; ++j) {
        for (int row = 0; row < c.Height; ++row) {
          ASSERT_EQ(Decode(At(304 - c.Speed + j, 30 + row), 0), Key(c.Steps[step].first, c.Steps[step].second + j))
              << "step " << step << ", column " << j << ", row " << row;
        }
      }
    }
  }
}

TEST_F(ScrollerTest, TextRepeatsFromByteOneAndATwoByteTextShowsItsSecondByte) {
  Text two("QR");
  Scroller s{};
  InitScroller(s, font.F, 40, two.Get(), 2, 0);
  std::vector<std::pair<int, int>> seen = Columns(s, 8 * 3);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].first, 'R' % 15) << i;
}

TEST_F(ScrollerTest, TheSevenByteExampleShowsBCommaSpaceOneSpaceSpace) {
  // Loaded from a file: "AB,c1" CR LF.
  HeapReset();
  LinkFileName.clear();
  const std::string dir = MakeTempDirectory("scroll");
  WriteFileBytes(dir + "/T.TXT", {'A', 'B', ',', 'c', '1', 13, 10});
  ScrollText text = nullptr;
  LoadScrollText(text, dir + "/T.TXT");
  ASSERT_NE(text, nullptr);
  const uint8_t expected[] = {'A', 'B', ',', ' ', '1', ' ', ' ', 0};
  EXPECT_EQ(0, std::memcmp(text, expected, sizeof expected));

  Scroller s{};
  InitScroller(s, font.F, 7, text, 2, 48);
  std::vector<int> shown;
  for (int i = 0; i < 8 * 12; ++i) {
    ScrollStep(s);
    if (i % 8 == 0) shown.push_back(Decode(At(302, 7), 48).first);
  }
  const std::vector<int> cycle = {'B' % 15, ',' % 15, ' ' % 15, '1' % 15, ' ' % 15, ' ' % 15};
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], cycle[i % 6]) << i;
}

TEST_F(ScrollerTest, TheBandMovesLeftAcrossRowsAndTakesFromTheRowBelow) {
  // A pattern that tells every byte of the band and the row below apart.
  for (int y = 50; y <= 66; ++y)
    for (int x = 0; x < 320; ++x) At(x, y) = static_cast<uint8_t>(x * 7 + y * 13);
  std::vector<uint8_t> before(Screen, Screen + ScreenBytes);
  auto old = [&](int x, int y) { return before[y * 320 + x]; };

  Text text(" A");
  Scroller s{};
  InitScroller(s, font.F, 50, text.Get(), 3, 0);
  ScrollStep(s);
  for (int y = 50; y < 66; ++y) {
    for (int x = 0; x < 301; ++x) ASSERT_EQ(At(x, y), old(x + 3, y)) << x << "," << y;
    // The right end of every row takes in the first pixels of the row below.
    for (int x = 317; x < 320; ++x) ASSERT_EQ(At(x, y), old(x - 317, y + 1)) << x << "," << y;
  }
  // Nothing outside the band changed: not the row below it, nor the row above.
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(At(x, 66), old(x, 66));
    EXPECT_EQ(At(x, 49), old(x, 49));
  }
}

TEST_F(ScrollerTest, ZeroGlyphBytesShowAsTheBandColour) {
  std::vector<uint8_t> glyphs(59 * 256, 0);
  Font blank{32, 90, 16, 16, glyphs.data()};
  Text text(" A");
  Scroller s{};
  std::memset(Screen, 9, ScreenBytes);
  InitScroller(s, blank, 7, text.Get(), 2, 48);
  ScrollStep(s);
  for (int row = 7; row < 23; ++row) {
    EXPECT_EQ(At(302, row), 48);
    EXPECT_EQ(At(303, row), 48);
  }
}

TEST_F(ScrollerTest, TwoScrollersShareOneFontAndStayIndependent) {
  std::vector<uint8_t> glyphsBefore = font.Bytes;
  Text top(" AB"), bottom(" XYZ");
  Scroller a{}, b{};
  InitScroller(a, font.F, 7, top.Get(), 2, 48);
  InitScroller(b, font.F, 177, bottom.Get(), 3, 64);
  for (int i = 0; i < 7; ++i) {
    ScrollStep(b);
    ScrollStep(a);
  }
  EXPECT_EQ(a.TextIndex, 1);
  EXPECT_EQ(a.Column, 14);
  EXPECT_EQ(b.TextIndex, 2);
  EXPECT_EQ(b.Column, 6);
  EXPECT_EQ(Decode(At(303, 7), 48), Key('A', 13));
  EXPECT_EQ(Decode(At(303, 177), 64), Key('Y', 5));
  EXPECT_EQ(font.Bytes, glyphsBefore);
}

TEST_F(ScrollerTest, NoPositionSpeedOrFontReachesOutsideTheScreen) {
  // Bands past row 183, at the very bottom, above the top, speeds beyond the font and a
  // font taller than the band: the sanitizers see any access outside the arrays.
  FontBlock tall(16, 40);
  // Z is the font's last glyph: a speed beyond the width reads on past it.
  Text text(" ABZ");
  const int16_t ys[] = {0, 183, 184, 190, 199, -1, -300, 204};
  const uint8_t speeds[] = {0, 1, 16, 17, 255};
  for (const int16_t y : ys) {
    for (const uint8_t speed : speeds) {
      for (Font* f : {&font.F, &tall.F}) {
        Scroller s{};
        InitScroller(s, *f, y, text.Get(), speed, 1);
        for (int i = 0; i < 20; ++i) ScrollStep(s);
        EXPECT_GE(s.TextIndex, 1);
        EXPECT_LE(s.TextIndex, 3);
      }
    }
  }
}

TEST_F(ScrollerTest, CharactersTheFontLacksShowAsBlankColumns) {
  std::vector<uint8_t> glyphs(2 * 4 * 4, 5);
  Font small{65, 66, 4, 4, glyphs.data()};   // only A and B
  Text text(" Z");
  Scroller s{};
  InitScroller(s, small, 20, text.Get(), 2, 30);
  ScrollStep(s);
  EXPECT_EQ(At(302, 20), 30);
  EXPECT_EQ(At(303, 23), 30);
}

// ---------------------------------------------------------------- loading

class LoadScrollTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapReset();
    LinkFileName.clear();
    dir = MakeTempDirectory("text");
  }
  std::string dir;
};

TEST_F(LoadScrollTextTest, ReplacesEverythingOutsideSpaceToZAndEndsWithAZero) {
  std::vector<uint8_t> bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
  WriteFileBytes(dir + "/ALL.TXT", bytes);
  ScrollText text = nullptr;
  LoadScrollText(text, dir + "/ALL.TXT");
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(text[b], b >= 32 && b <= 90 ? b : 32) << b;
  }
  EXPECT_EQ(text[256], 0);
}

TEST_F(LoadScrollTextTest, FailuresWriteTheirLineAndEndWithCode1) {
  struct Case {
    const char* what;
    size_t size;   // SIZE_MAX: no file
    const char* line;
  };
  const Case cases[] = {
      {"missing file", SIZE_MAX, "Load ScrollText: File not found\r\n"},
      {"empty file", 0, "Load ScrollText: Invalid format\r\n"},
      {"one byte: nothing to show", 1, "Load ScrollText: Invalid format\r\n"},
      {"65,535 bytes: no room for the terminator", 65535, "Load ScrollText: Invalid format\r\n"},
      {"far larger than 16 bits", 200000, "Load ScrollText: Invalid format\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/CASE.TXT";
    std::remove(path.c_str());
    if (c.size != SIZE_MAX) WriteFileBytes(path, std::vector<uint8_t>(c.size, 'A'));
    ChildResult r = RunInChild([&] {
      ScrollText text = nullptr;
      LoadScrollText(text, path);
    });
    EXPECT_TRUE(r.Exited) << c.what;
    EXPECT_EQ(r.ExitCode, 1) << c.what;
    EXPECT_EQ(r.Output, c.line) << c.what;
  }
}

TEST_F(LoadScrollTextTest, ATextItsFileCannotFillShowsSpacesForTheRest) {
  // A directory that claims 40 bytes of a 24-byte link file: the read stops at the end,
  // and what it never reached must not show whatever the heap held before.
  const std::vector<uint8_t> link = RawLinkFileBytes({'H', 'I'}, {{"LONG.TXT", 24, 40}}, 1);
  ASSERT_EQ(link.size(), 24u);
  WriteFileBytes(dir + "/LIE.DAT", link);
  void* used = HeapAlloc(4096);
  std::memset(used, 'Q', 4096);
  HeapFree(used);
  LinkFileName = dir + "/LIE.DAT";
  ScrollText text = nullptr;
  LoadScrollText(text, "LONG.TXT");
  LinkFileName.clear();
  for (size_t i = 0; i < link.size(); ++i) {
    EXPECT_EQ(text[i], link[i] >= 32 && link[i] <= 90 ? link[i] : 32) << i;
  }
  for (size_t i = link.size(); i < 40; ++i) EXPECT_EQ(text[i], 32) << i;
  EXPECT_EQ(text[40], 0);
}

TEST_F(LoadScrollTextTest, LargestTextLoadsAndOutOfHeapIsOutOfMemory) {
  WriteFileBytes(dir + "/BIG.TXT", std::vector<uint8_t>(65534, 'Q'));
  ScrollText text = nullptr;
  LoadScrollText(text, dir + "/BIG.TXT");
  EXPECT_EQ(text[65533], 'Q');
  EXPECT_EQ(text[65534], 0);

  ChildResult r = RunInChild([&] {
    while (HeapAlloc(4096) != nullptr) {
    }
    ScrollText again = nullptr;
    LoadScrollText(again, dir + "/BIG.TXT");
  });
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Output, "Load ScrollText : Out of Memory\r\n");
}

}  // namespace

namespace {

TEST(LinkedTextAndFont, LoadFromTheCurrentLinkFileAsFromPlainFiles) {
  HeapReset();
  const std::string dir = MakeTempDirectory("linked");
  const std::vector<uint8_t> fontFile =
      FontFileBytes(32, 90, 16, 16, [](int c, int k, int r) { return static_cast<uint8_t>(c ^ k ^ r); });
  const std::vector<uint8_t> textFile = TextBytes(" MERRY christmas!");
  WriteFileBytes(dir + "/THEFONT.ZGF", fontFile);
  WriteFileBytes(dir + "/SCROLL1.TXT", textFile);
  WriteFileBytes(dir + "/BRIMWEL.DAT",
                 LinkFileBytes(std::vector<uint8_t>(3000, 0x11),
                               {{"SCROLL1.TXT", TextBytes("an older text")},
                                {"THEFONT.ZGF", fontFile},
                                {"SCROLL1.TXT", textFile}}));   // the last entry wins

  LinkFileName.clear();
  Font plainFont{};
  ScrollText plainText = nullptr;
  LoadFont(plainFont, dir + "/THEFONT.ZGF");
  LoadScrollText(plainText, dir + "/SCROLL1.TXT");

  LinkFileName = dir + "/BRIMWEL.DAT";
  Font linkedFont{};
  ScrollText linkedText = nullptr;
  LoadFont(linkedFont, "thefont.zgf");
  LoadScrollText(linkedText, "SCROLL1.TXT");
  LinkFileName.clear();

  EXPECT_EQ(linkedFont.FirstChar, plainFont.FirstChar);
  EXPECT_EQ(linkedFont.Width, plainFont.Width);
  EXPECT_EQ(0, std::memcmp(linkedFont.Glyphs, plainFont.Glyphs, GlyphBlockBytes(plainFont)));
  EXPECT_EQ(0, std::memcmp(linkedText, plainText, textFile.size() + 1));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(linkedText)), " MERRY          !");
}

}  // namespace
