// Where the window puts the picture and what colours it gives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/host/WindowView.h"

namespace {

// Sizes are in pixels, and Expected is filled in the order X, Y, Width, Height, so {240, 0, 1440,
// 1080} is a box 240 pixels from the left edge.
struct LetterboxCase {
  int OutputWidth, OutputHeight;
  ViewRect Expected;
};

// Hand-worked boxes. At 1920x1080 the height limits: 1080 * 4 / 3 = 1440 wide, and (1920 - 1440) /
// 2 = 240 on the left. At 3x100 the width limits: 2.25 rounds to 2 high, with 49 above. An odd
// spare pixel goes to the right or below, as 641x480 and 640x481 show, and a zero or negative side
// gives an empty box at the origin.
TEST(Letterbox, FitsFourByThreeInTheMiddle) {
  const LetterboxCase cases[] = {
      {960, 720, {0, 0, 960, 720}},    {320, 240, {0, 0, 320, 240}},
      {1920, 1080, {240, 0, 1440, 1080}}, {800, 800, {0, 100, 800, 600}},
      {1000, 600, {100, 0, 800, 600}},  {641, 480, {0, 0, 640, 480}},
      {640, 481, {0, 0, 640, 480}},    {3, 100, {0, 49, 3, 2}},
      {0, 0, {0, 0, 0, 0}},            {100, 0, {0, 0, 0, 0}},
      {-5, 100, {0, 0, 0, 0}},
  };
  for (const LetterboxCase& c : cases) {
    ViewRect r = LetterboxRect(c.OutputWidth, c.OutputHeight);
    EXPECT_EQ(r.X, c.Expected.X) << c.OutputWidth << "x" << c.OutputHeight;
    EXPECT_EQ(r.Y, c.Expected.Y) << c.OutputWidth << "x" << c.OutputHeight;
    EXPECT_EQ(r.Width, c.Expected.Width) << c.OutputWidth << "x" << c.OutputHeight;
    EXPECT_EQ(r.Height, c.Expected.Height) << c.OutputWidth << "x" << c.OutputHeight;
  }
}

TEST(Letterbox, EverySizeGetsTheLargestCentredFourByThree) {
  // The steps of 37 and 29 bring up every remainder of the width by 4 and of the height by 3, so
  // each way the 4:3 division can round is met.
  for (int width = 1; width <= 2000; width += 37) {
    for (int height = 1; height <= 1500; height += 29) {
      ViewRect r = LetterboxRect(width, height);
      SCOPED_TRACE(::testing::Message() << width << "x" << height);
      ASSERT_GE(r.X, 0);
      ASSERT_GE(r.Y, 0);
      ASSERT_LE(r.X + r.Width, width);
      ASSERT_LE(r.Y + r.Height, height);
      // One side fills the output; the other is split evenly.
      ASSERT_TRUE(r.Width == width || r.Height == height);
      // An odd remainder cannot be halved, so the two margins may differ by one pixel: 641 wide
      // gives 2 * 0 + 640 - 641 = -1.
      ASSERT_LE(std::abs(2 * r.X + r.Width - width), 1);
      ASSERT_LE(std::abs(2 * r.Y + r.Height - height), 1);
      // Rounded to the nearest pixel of the 4:3 shape.
      ASSERT_LE(std::abs(3 * r.Width - 4 * r.Height), 2);
    }
  }
}

TEST(InitialSize, NineSixtyBySevenTwentyWhenItFitsElseTheLargestThatDoes) {
  ViewRect big = InitialWindowSize(1920, 1080);
  EXPECT_EQ(big.Width, 960);
  EXPECT_EQ(big.Height, 720);
  // A usable size of zero stands for an unknown one and must give the full default, not an empty
  // window.
  ViewRect unknown = InitialWindowSize(0, 0);
  EXPECT_EQ(unknown.Width, 960);
  EXPECT_EQ(unknown.Height, 720);
  // Each of these forces a smaller window: 1366x700 is wide enough but too low, 700x1200 high
  // enough but too narrow.
  const int small[][2] = {{1024, 768}, {800, 600}, {1366, 700}, {700, 1200}};
  for (const auto& usable : small) {
    ViewRect r = InitialWindowSize(usable[0], usable[1]);
    SCOPED_TRACE(::testing::Message() << usable[0] << "x" << usable[1]);
    EXPECT_LT(r.Width, usable[0]);
    EXPECT_LT(r.Height, usable[1]);
    // For 1024x768 this asks for more than fitting: 960x720 would go inside it, yet the window
    // must come out smaller, so some room has to stay free around it.
    EXPECT_LT(r.Width, 960);
    EXPECT_GE(r.Width, 320);
    EXPECT_LE(std::abs(3 * r.Width - 4 * r.Height), 2);
  }
  // 320x240 is the floor, and it holds even where the usable area is smaller than that.
  ViewRect tiny = InitialWindowSize(200, 100);
  EXPECT_EQ(tiny.Width, 320);
  EXPECT_EQ(tiny.Height, 240);
}

TEST(Colours, SixBitValuesSpreadOverEightBits) {
  // The value is shifted up by two and its top two bits fill the gap: 16 gives 64 + 1 = 65, 62
  // gives 248 + 3 = 251. So 0 stays 0 and 63 reaches the full 255, which a plain shift would leave
  // at 252.
  const uint8_t expected[][2] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {62, 251},
                                 {63, 255}};
  for (const auto& pair : expected) EXPECT_EQ(ExpandColour(pair[0]), pair[1]) << int(pair[0]);
  for (int v = 0; v < 64; ++v) {
    // The top six bits are the value, the low two repeat its top bits.
    EXPECT_EQ(ExpandColour(static_cast<uint8_t>(v)) >> 2, v);
    EXPECT_EQ(ExpandColour(static_cast<uint8_t>(v)) & 3, v >> 4);
    // The DAC keeps only six bits.
    EXPECT_EQ(ExpandColour(static_cast<uint8_t>(v | 0xC0)), ExpandColour(static_cast<uint8_t>(v)));
  }
}

TEST(Colours, EveryEntryBecomesOpaqueArgb) {
  uint8_t dac[768];
  // The three components follow different patterns, so swapped channels show up. Entry 1 is 1, 7,
  // 62 and must become 0xFF041CFB.
  for (int i = 0; i < 256; ++i) {
    dac[i * 3] = static_cast<uint8_t>(i & 63);
    dac[i * 3 + 1] = static_cast<uint8_t>((i * 7) & 63);
    dac[i * 3 + 2] = static_cast<uint8_t>((255 - i) & 63);
  }
  uint32_t argb[256];
  DacToArgb(dac, argb);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(argb[i] >> 24, 0xFFu) << i;
    EXPECT_EQ((argb[i] >> 16) & 0xFF, ExpandColour(dac[i * 3])) << i;
    EXPECT_EQ((argb[i] >> 8) & 0xFF, ExpandColour(dac[i * 3 + 1])) << i;
    EXPECT_EQ(argb[i] & 0xFF, ExpandColour(dac[i * 3 + 2])) << i;
  }
}

TEST(Colours, ScreenRowsLandOnTheTargetsPitch) {
  std::vector<uint8_t> screen(VgaBytes);
  // Adding the row number makes every row start with a different value. With i * 31 alone the rows
  // would repeat every four, and a row copied from the wrong place could pass.
  for (int i = 0; i < VgaBytes; ++i) screen[i] = static_cast<uint8_t>(i * 31 + i / 320);
  uint32_t argb[256];
  for (int i = 0; i < 256; ++i) argb[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
  // The pitch counts pixels, not bytes. It is 13 more than the screen's 320, and those spare
  // pixels at the end of each row must keep their old value.
  constexpr size_t Pitch = 333;
  // Its top byte is not 0xFF as in every palette entry, so it cannot be mistaken for a converted
  // pixel.
  constexpr uint32_t Untouched = 0x12345678;
  std::vector<uint32_t> pixels(Pitch * VgaHeight, Untouched);
  ConvertScreen(screen.data(), argb, pixels.data(), Pitch);
  for (int y = 0; y < VgaHeight; ++y) {
    for (size_t x = 0; x < Pitch; ++x) {
      uint32_t got = pixels[y * Pitch + x];
      if (x < VgaWidth) {
        ASSERT_EQ(got, argb[screen[y * VgaWidth + x]]) << x << "," << y;
      } else {
        ASSERT_EQ(got, Untouched) << x << "," << y;
      }
    }
  }
}

TEST(FrameCopyTest, ChangedOnlyWhenScreenOrColoursDiffer) {
  auto copy = std::make_unique<FrameCopy>();
  FrameForget(*copy);
  std::vector<uint8_t> screen(VgaBytes, 7);
  std::vector<uint8_t> dac(768, 20);
  // The call compares and also keeps the new frame, which is why the same data gives false right
  // after.
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  EXPECT_FALSE(FrameChanged(*copy, screen.data(), dac.data()));
  screen[VgaBytes - 1] = 8;
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  EXPECT_FALSE(FrameChanged(*copy, screen.data(), dac.data()));
  screen[0] = 9;
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  // The call before has already kept the new screen, so the change reported next can come only
  // from the colours. First and last bytes are tried in both arrays to catch a comparison that
  // stops short.
  dac[767] = 21;
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  EXPECT_FALSE(FrameChanged(*copy, screen.data(), dac.data()));
  dac[0] = 0;
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  EXPECT_EQ(std::memcmp(copy->Screen, screen.data(), VgaBytes), 0);
  EXPECT_EQ(std::memcmp(copy->Dac, dac.data(), 768), 0);
  // Forgetting makes the next frame count as changed though its bytes are the same.
  FrameForget(*copy);
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
}

TEST(FrameCopyTest, MarksTheRowsThatDiffer) {
  auto copy = std::make_unique<FrameCopy>();
  FrameForget(*copy);
  std::vector<uint8_t> screen(VgaBytes, 7);
  std::vector<uint8_t> dac(768, 20);
  bool rows[VgaHeight];
  ASSERT_TRUE(FrameRowsChanged(*copy, screen.data(), dac.data(), rows));
  for (bool row : rows) EXPECT_TRUE(row);   // nothing kept yet: every row
  screen[5 * VgaWidth + 319] = 1;           // the last byte of row 5
  screen[6 * VgaWidth] = 1;                 // the first of row 6
  screen[199 * VgaWidth + 100] = 1;
  // The array still holds true everywhere from the first call, so the function has to clear the
  // unchanged rows as well as set the changed ones.
  ASSERT_TRUE(FrameRowsChanged(*copy, screen.data(), dac.data(), rows));
  for (int y = 0; y < VgaHeight; ++y) EXPECT_EQ(rows[y], y == 5 || y == 6 || y == 199) << y;
  EXPECT_FALSE(FrameRowsChanged(*copy, screen.data(), dac.data(), rows));
  // Byte 300 belongs to entry 100, which no pixel here uses; a colour change marks all rows
  // without looking at which ones show it.
  dac[300] = 1;   // new colours: every row again
  ASSERT_TRUE(FrameRowsChanged(*copy, screen.data(), dac.data(), rows));
  for (bool row : rows) EXPECT_TRUE(row);
}

TEST(Scaling, RowSpansCoverTheBoxOnceInOrder) {
  for (int height : {1, 2, 199, 200, 201, 240, 480, 691, 720, 1080, 2160}) {
    int next = 0;
    for (int y = 0; y < VgaHeight; ++y) {
      int first = 0, count = 0;
      ScreenRowSpan(y, height, first, count);
      // Holds for empty spans too: at a height of 1, row 0 takes the only output row and the other
      // 199 have a count of 0, each starting where the last one ended.
      ASSERT_EQ(first, next) << height << " row " << y;
      ASSERT_GE(count, 0);
      for (int r = first; r < first + count; ++r) {
        // The span must agree with the nearest-pixel rule: at 480 high, row 0 covers output rows 0
        // to 2 and row 1 covers 3 and 4.
        ASSERT_EQ(static_cast<int64_t>(r) * VgaHeight / height, y) << height << " row " << y;
      }
      next = first + count;
    }
    EXPECT_EQ(next, height);
  }
}

TEST(Scaling, EveryOutputPixelShowsItsNearestScreenPixel) {
  std::vector<uint8_t> screen(VgaBytes);
  for (int i = 0; i < VgaBytes; ++i) screen[i] = static_cast<uint8_t>(i * 13 + i / 320 * 7);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010101);
  constexpr uint32_t Untouched = 0x00ABCDEF;
  // The boxes cover one to one, uneven and even enlargement, a shrink to half that skips pixels,
  // and offsets from the corner.
  const ViewRect boxes[] = {{0, 0, 320, 200}, {7, 3, 533, 400}, {0, 0, 960, 720},
                            {100, 50, 321, 241}, {2, 1, 160, 100}};
  for (const ViewRect& box : boxes) {
    SCOPED_TRACE(::testing::Message() << box.X << "," << box.Y << " " << box.Width << "x"
                                      << box.Height);
    // Five spare columns and two spare rows beyond the box reveal any writing past its edges.
    size_t pitch = static_cast<size_t>(box.X + box.Width + 5);
    size_t rowsOut = static_cast<size_t>(box.Y + box.Height + 2);
    std::vector<uint32_t> pixels(pitch * rowsOut, Untouched);
    // A null row list means every row is drawn. The pointer is to the target's own corner; the
    // box's offset is applied inside.
    ScaleScreen(screen.data(), colours, nullptr, box, pixels.data(), pitch);
    for (size_t y = 0; y < rowsOut; ++y) {
      for (size_t x = 0; x < pitch; ++x) {
        int bx = static_cast<int>(x) - box.X, by = static_cast<int>(y) - box.Y;
        uint32_t expected = Untouched;
        if (bx >= 0 && bx < box.Width && by >= 0 && by < box.Height) {
          // Rounds down: in the 533 wide box, column 1 gives 320 / 533 = 0 and column 2 gives 640
          // / 533 = 1.
          int sx = static_cast<int>(static_cast<int64_t>(bx) * VgaWidth / box.Width);
          int sy = static_cast<int>(static_cast<int64_t>(by) * VgaHeight / box.Height);
          expected = colours[screen[sy * VgaWidth + sx]];
        }
        ASSERT_EQ(pixels[y * pitch + x], expected) << x << "," << y;
      }
    }
  }
}

TEST(Scaling, OnlyTheMarkedRowsAreWritten) {
  std::vector<uint8_t> screen(VgaBytes, 1);
  uint32_t colours[256] = {};
  colours[1] = 0xFF112233;
  ViewRect box{0, 0, 640, 480};
  std::vector<uint32_t> pixels(640 * 480, 0);
  bool rows[VgaHeight] = {};
  // The first, last and a middle row; at 480 high, row 77 covers output rows 185 to 187 and row
  // 199 covers 478 and 479.
  rows[0] = rows[77] = rows[199] = true;
  ScaleScreen(screen.data(), colours, rows, box, pixels.data(), 640);
  for (int y = 0; y < 480; ++y) {
    int screenRow = y * VgaHeight / 480;
    uint32_t expected = rows[screenRow] ? 0xFF112233u : 0u;
    // The first and last pixel of each output row show that a marked row is filled across its
    // whole width.
    EXPECT_EQ(pixels[static_cast<size_t>(y) * 640], expected) << y;
    EXPECT_EQ(pixels[static_cast<size_t>(y) * 640 + 639], expected) << y;
  }
}

}  // namespace
