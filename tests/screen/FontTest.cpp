// The bitmap font: its file, its loading failures and the drawing of text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "linkfile/LinkFile.h"
#include "platform/Pc.h"
#include "screen/Font.h"
#include "screen/Screen.h"
#include "support/Files.h"
#include "support/FontFixture.h"
#include "support/ForkRun.h"

namespace {

// A font held by the test itself: glyph bytes value(code, column, row).
struct TestFont {
  std::vector<uint8_t> Block;
  Font F{};
  TestFont(int first, int last, int width, int height,
           const std::function<uint8_t(int, int, int)>& value) {
    std::vector<uint8_t> file = FontFileBytes(first, last, width, height, value);
    Block.assign(file.begin() + 4, file.end());
    F = {static_cast<uint8_t>(first), static_cast<uint8_t>(last), static_cast<uint8_t>(width),
         static_cast<uint8_t>(height), Block.data()};
  }
};

uint8_t Pixel(int x, int y) { return Screen[y * 320 + x]; }

class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(Screen, 0x77, ScreenBytes); }
};

TEST_F(DrawTextTest, GlyphBytesAreStoredColumnByColumn) {
  // Byte k * Height + r is column k, row r: give each byte its own index as value.
  TestFont font(65, 65, 16, 16, [](int, int k, int r) { return static_cast<uint8_t>(k * 16 + r); });
  DrawText(10, 20, "A", font.F, true, 0);
  EXPECT_EQ(Pixel(10, 21), 1);    // glyph byte 1: column 0, row 1
  EXPECT_EQ(Pixel(11, 20), 16);   // glyph byte 16: column 1, row 0
  EXPECT_EQ(Pixel(25, 35), 255);  // the last byte: column 15, row 15
}

TEST_F(DrawTextTest, ColourOffsetWrapsAt256) {
  TestFont font(65, 65, 4, 4, [](int, int, int) { return uint8_t{10}; });
  DrawText(0, 0, "A", font.F, false, 250);
  EXPECT_EQ(Pixel(0, 0), 4);
  EXPECT_EQ(Pixel(3, 3), 4);
}

TEST_F(DrawTextTest, ZeroBytesAreTransparentUnlessOpaque) {
  TestFont empty(65, 65, 8, 8, [](int, int, int) { return uint8_t{0}; });
  DrawText(100, 100, "A", empty.F, false, 48);
  for (int y = 100; y < 108; ++y)
    for (int x = 100; x < 108; ++x) EXPECT_EQ(Pixel(x, y), 0x77);
  DrawText(100, 100, "A", empty.F, true, 48);
  for (int y = 100; y < 108; ++y)
    for (int x = 100; x < 108; ++x) EXPECT_EQ(Pixel(x, y), 48);
  EXPECT_EQ(Pixel(108, 100), 0x77);
  EXPECT_EQ(Pixel(100, 108), 0x77);
}

TEST_F(DrawTextTest, CharactersStandWidthApartWhateverTheirShape) {
  // Glyph of code c: only its column c - 64 is set, to c.
  TestFont font(65, 68, 8, 2, [](int c, int k, int) { return k == c - 65 ? uint8_t(c) : uint8_t(0); });
  DrawText(0, 50, "ABCD", font.F, false, 0);
  EXPECT_EQ(Pixel(0, 50), 'A');
  EXPECT_EQ(Pixel(8 + 1, 50), 'B');
  EXPECT_EQ(Pixel(16 + 2, 51), 'C');
  EXPECT_EQ(Pixel(24 + 3, 51), 'D');
  EXPECT_EQ(Pixel(1, 50), 0x77);
}

TEST_F(DrawTextTest, EmptyTextDrawsNothing) {
  TestFont font(32, 90, 16, 16, [](int, int, int) { return uint8_t{5}; });
  DrawText(0, 0, "", font.F, true, 0);
  for (int i = 0; i < ScreenBytes; ++i) ASSERT_EQ(Screen[i], 0x77);
}

TEST_F(DrawTextTest, GlyphAtRightEdgeEndsThereOrWrapsOneRowLower) {
  TestFont font(65, 65, 16, 16, [](int, int k, int) { return static_cast<uint8_t>(k + 1); });
  DrawText(304, 0, "A", font.F, true, 0);
  EXPECT_EQ(Pixel(319, 15), 16);
  EXPECT_EQ(Pixel(0, 1), 0x77);   // nothing spilled into the next row

  std::memset(Screen, 0x77, ScreenBytes);
  DrawText(310, 0, "A", font.F, true, 0);
  EXPECT_EQ(Pixel(310, 0), 1);
  EXPECT_EQ(Pixel(319, 0), 10);
  // Columns 10 to 15 of the glyph land at columns 0 to 5, one row lower.
  for (int k = 10; k < 16; ++k) {
    EXPECT_EQ(Pixel(k - 10, 1), k + 1) << "column " << k;
    EXPECT_EQ(Pixel(k - 10, 16), k + 1) << "column " << k;
  }
  EXPECT_EQ(Pixel(6, 1), 0x77);
}

TEST_F(DrawTextTest, CharactersOutsideTheFontAreSkippedButStillAdvance) {
  TestFont font(65, 66, 4, 4, [](int c, int, int) { return static_cast<uint8_t>(c); });
  DrawText(0, 0, "AzB", font.F, true, 0);
  EXPECT_EQ(Pixel(0, 0), 'A');
  EXPECT_EQ(Pixel(4, 0), 0x77);   // 'z' has no glyph
  EXPECT_EQ(Pixel(8, 0), 'B');
}

TEST_F(DrawTextTest, PixelsBeyondTheScreenAreSkipped) {
  TestFont font(65, 65, 16, 16, [](int, int, int) { return uint8_t{9}; });
  // Runs off the bottom, off the top and past the last byte: only what lies inside
  // the 64,000 bytes is drawn (the sanitizers catch any write beyond).
  DrawText(310, 195, "AA", font.F, true, 0);
  EXPECT_EQ(Pixel(310, 199), 9);
  EXPECT_EQ(Pixel(0, 199), 9);   // the first glyph's last columns, one row lower
  std::memset(Screen, 0x77, ScreenBytes);
  DrawText(-20, -8, "A", font.F, true, 0);
  EXPECT_EQ(Pixel(300, 0), 9);   // glyph row 9 is the first to reach the array
  EXPECT_EQ(Pixel(299, 0), 0x77);
  DrawText(32767, 32767, "A", font.F, true, 0);
  DrawText(-32768, -32768, "A", font.F, true, 0);
}

TEST_F(DrawTextTest, AGlyphBeyondAWrappedBlockIsSkipped) {
  // 256 x 17 glyph bytes do not fit 16 bits: the block is smaller than the header says.
  std::vector<uint8_t> block(static_cast<uint16_t>(256 * 16 * 17), 3);
  Font font{0, 255, 16, 17, block.data()};
  EXPECT_EQ(GlyphBlockBytes(font), static_cast<uint16_t>(256 * 16 * 17));
  DrawText(0, 0, "\x01", font, true, 0);
  EXPECT_EQ(Pixel(0, 0), 3);
  DrawText(100, 100, "\xF0", font, true, 0);   // would read past the block
  EXPECT_EQ(Pixel(100, 100), 0x77);
}

TEST(GlyphBlockBytes, IsTheSixteenBitProductOfGlyphsWidthAndHeight) {
  struct Case {
    uint8_t First, Last, Width, Height;
    uint16_t Bytes;
  };
  const Case cases[] = {
      {32, 90, 16, 16, 15104},
      {0, 255, 16, 16, 0},        // 65,536 wraps to 0
      {0, 255, 16, 17, 4096},
      {29, 1, 217, 160, 45600},   // 65,509 glyphs: the last code is below the first
      {255, 0, 255, 255, 64258},
      {1, 0, 255, 255, 0},        // one below: no glyphs at all
  };
  for (const Case& c : cases) {
    const Font font{c.First, c.Last, c.Width, c.Height, nullptr};
    EXPECT_EQ(GlyphBlockBytes(font), c.Bytes)
        << int{c.First} << " " << int{c.Last} << " " << int{c.Width} << " " << int{c.Height};
  }
}

// ---------------------------------------------------------------- loading

class LoadFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapReset();
    LinkFileName.clear();
    dir = MakeTempDirectory("font");
  }
  std::string dir;
};

TEST_F(LoadFontTest, ReadsHeaderAndGlyphsIntoAHeapBlock) {
  struct Shape {
    uint8_t First, Last, Width, Height;
  };
  // The header's four bytes in their order: a font that is not square tells width
  // from height.
  for (const Shape& shape : {Shape{32, 90, 16, 16}, Shape{65, 70, 6, 10}}) {
    SCOPED_TRACE(testing::Message() << int{shape.Width} << " x " << int{shape.Height});
    const std::string path = dir + "/F.ZGF";
    std::vector<uint8_t> bytes = FontFileBytes(shape.First, shape.Last, shape.Width, shape.Height,
                                               [](int c, int k, int r) { return static_cast<uint8_t>(c + k + r); });
    std::vector<uint8_t> longer = bytes;
    longer.insert(longer.end(), 100, 0xEE);   // bytes after the glyphs are ignored
    WriteFileBytes(path, longer);
    const int blockBytes = (shape.Last - shape.First + 1) * shape.Width * shape.Height;

    const size_t before = HeapBytesFree();
    Font font{};
    LoadFont(font, path);
    EXPECT_EQ(font.FirstChar, shape.First);
    EXPECT_EQ(font.LastChar, shape.Last);
    EXPECT_EQ(font.Width, shape.Width);
    EXPECT_EQ(font.Height, shape.Height);
    EXPECT_EQ(GlyphBlockBytes(font), blockBytes);
    EXPECT_EQ(0, std::memcmp(font.Glyphs, bytes.data() + 4, static_cast<size_t>(blockBytes)));
    EXPECT_LT(HeapBytesFree(), before);
    FreeFont(font);
    EXPECT_EQ(HeapBytesFree(), before);
  }
}

TEST_F(LoadFontTest, AFileEndingBeforeItsGlyphsLeavesTheRestEmpty) {
  const std::string path = dir + "/SHORT.ZGF";
  std::vector<uint8_t> bytes = FontFileBytes(65, 66, 4, 4, [](int, int, int) { return uint8_t{7}; });
  bytes.resize(4 + 20);
  WriteFileBytes(path, bytes);
  Font font{};
  LoadFont(font, path);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(font.Glyphs[i], 7);
  for (int i = 20; i < 32; ++i) EXPECT_EQ(font.Glyphs[i], 0);
}

TEST_F(LoadFontTest, ALastCodeBelowTheFirstLoadsTheWrappedBlock) {
  const std::string path = dir + "/WRAP.ZGF";
  std::vector<uint8_t> bytes = {29, 1, 217, 160};
  for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<uint8_t>(i + 1));
  WriteFileBytes(path, bytes);
  const size_t before = HeapBytesFree();
  Font font{};
  LoadFont(font, path);
  EXPECT_EQ(GlyphBlockBytes(font), 45600);
  EXPECT_LE(HeapBytesFree() + 45600, before);
  EXPECT_EQ(font.Glyphs[0], 1);
  EXPECT_EQ(font.Glyphs[99], 100);
  EXPECT_EQ(font.Glyphs[100], 0);
  EXPECT_EQ(font.Glyphs[45599], 0);
  // No code lies between the first and the last, so no text draws a pixel.
  std::memset(Screen, 0x77, ScreenBytes);
  DrawText(0, 0, "\x1D\x1E\x01", font, true, 10);
  EXPECT_EQ(std::count(Screen, Screen + ScreenBytes, 0x77), ScreenBytes);
  FreeFont(font);
}

TEST_F(LoadFontTest, FailuresWriteTheirLineAndEndWithCode1) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;   // empty: no file at all
    const char* line;
  };
  const Case cases[] = {
      {"missing file", {}, "Load Font : File not found\r\n"},
      {"width 0", {65, 66, 0, 16}, "Load Font : Out of Memory\r\n"},
      {"height 0", {65, 66, 16, 0}, "Load Font : Out of Memory\r\n"},
      {"256 glyphs of 16 x 16 make a 16-bit size of 0", {0, 255, 16, 16}, "Load Font : Out of Memory\r\n"},
      {"a last code one below the first: no glyphs", {1, 0, 255, 255}, "Load Font : Out of Memory\r\n"},
      {"empty file: a header of zeros", {0xFF}, "Load Font : Out of Memory\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/CASE.ZGF";
    std::remove(path.c_str());
    if (!c.file.empty()) WriteFileBytes(path, c.file[0] == 0xFF ? std::vector<uint8_t>{} : c.file);
    ChildResult r = RunInChild([&] {
      Font font{};
      LoadFont(font, path);
    });
    EXPECT_TRUE(r.Exited) << c.what;
    EXPECT_EQ(r.ExitCode, 1) << c.what;
    EXPECT_EQ(r.Output, c.line) << c.what;
  }
}

TEST_F(LoadFontTest, OutOfHeapIsOutOfMemory) {
  const std::string path = dir + "/BIG.ZGF";
  WriteFileBytes(path, FontFileBytes(32, 90, 16, 16, [](int, int, int) { return uint8_t{1}; }));
  ChildResult r = RunInChild([&] {
    while (HeapAlloc(8192) != nullptr) {
    }
    Font font{};
    LoadFont(font, path);
  });
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Output, "Load Font : Out of Memory\r\n");
}

}  // namespace
