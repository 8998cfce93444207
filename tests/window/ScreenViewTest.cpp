// Where the window puts the picture and what colours it gives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/backends/ScreenView.h"

namespace {

// Checks the arithmetic between the 320x200 screen and the window: where the picture's rectangle
// lies in an output, how large the window starts, which output rows show a screen row, and how
// six-bit colours become ARGB pixels. Small tables give worked sizes, and sweeps over many sizes
// check the rules that must hold between them. The drawing tests work out the expected pixels from
// the mapping rule and compare the whole buffer, margins included. Order of calls matters in the
// frame copy test, where each comparison also replaces what is kept.
struct LetterboxCase {
  int OutputWidth, OutputHeight;
  ViewRect Expected;
};

TEST(Letterbox, FitsFourByThreeInTheMiddle) {
  // At 1000x600 the height is the limit: 600 * 4 / 3 is 800 wide, and half of the 200 spare
  // columns gives X = 100. At 3x100 the width is: 2.25 rows round to 2, and 98 spare rows give Y =
  // 49. An odd spare pixel goes to the right or the bottom, so 641x480 keeps X = 0. A zero or
  // negative side gives an empty rectangle at the origin.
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
  // The odd steps make the sweep meet both even and odd sizes, so the rounding of the margins is
  // tried both ways.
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
      // This is the left margin less the right one, so the two may differ by the one pixel that
      // cannot be halved.
      ASSERT_LE(std::abs(2 * r.X + r.Width - width), 1);
      ASSERT_LE(std::abs(2 * r.Y + r.Height - height), 1);
      // Rounded to the nearest pixel of the 4:3 shape.
      ASSERT_LE(std::abs(3 * r.Width - 4 * r.Height), 2);
    }
  }
}

struct InitialCase {
  int UsableWidth, UsableHeight;
  // Zero means that no scale was asked for and one is to be chosen from the usable size.
  uint32_t Scale;
  Aspect Shape;
  int Width, Height;
};

TEST(InitialSize, TheLargestWholeScaleWithinThreeQuartersOfTheScreenOrTheOneAskedFor) {
  // Both sides must fit within the three quarters. 1280x1024 leaves 960x768, which scale 3 fills
  // exactly in width; 1024x768 leaves 768x576, so scale 3 is too wide and 2 is taken. A scale that
  // was asked for is not cut down: 5 on a 1920x1080 screen gives a window 1200 rows high.
  const InitialCase cases[] = {
      // Three quarters of 1920x1080 is 1440x810: scale 3.
      {1920, 1080, 0, Aspect::FourByThree, 960, 720},
      {3840, 2160, 0, Aspect::FourByThree, 1920, 1440},
      {2560, 1440, 0, Aspect::FourByThree, 1280, 960},
      {1280, 1024, 0, Aspect::FourByThree, 960, 720},
      {1024, 768, 0, Aspect::FourByThree, 640, 480},
      {800, 600, 0, Aspect::FourByThree, 320, 240},
      // Never below scale 1, and scale 3 when the desktop is unknown.
      {200, 100, 0, Aspect::FourByThree, 320, 240},
      {0, 0, 0, Aspect::FourByThree, 960, 720},
      // Square pixels: multiples of 320x200.
      {1920, 1080, 0, Aspect::Square, 1280, 800},
      {3840, 2160, 0, Aspect::Square, 2560, 1600},
      {0, 0, 0, Aspect::Square, 960, 600},
      // --scale wins, whatever the screen.
      {1920, 1080, 5, Aspect::FourByThree, 1600, 1200},
      {800, 600, 2, Aspect::FourByThree, 640, 480},
      {0, 0, 1, Aspect::Square, 320, 200},
  };
  for (const InitialCase& c : cases) {
    ViewRect r = InitialWindowSize(c.UsableWidth, c.UsableHeight, c.Scale, c.Shape);
    SCOPED_TRACE(::testing::Message() << c.UsableWidth << "x" << c.UsableHeight << " scale " << c.Scale);
    EXPECT_EQ(r.Width, c.Width);
    EXPECT_EQ(r.Height, c.Height);
  }
}

struct EvenCase {
  int OutputWidth, OutputHeight;
  Aspect Shape;
  // Output pixels that one screen pixel covers; 0 by 0 says that no whole block fits.
  int BlockWidth, BlockHeight;
};

TEST(EvenPixels, TheTallestBlockWithTheWidthClosestToTheShape) {
  // The height of 200 rows sets the block first, then the width goes for 5/6 of it. 2560x1440 has
  // room for 7 rows each, 7 * 5 / 6 is 5.83, so the width is 6. In 700x1200 there would be room
  // for 6 rows, but just 2 columns fit, and the height drops to 3 to keep the shape.
  const EvenCase cases[] = {
      {1600, 1200, Aspect::FourByThree, 5, 6},   // exact 4:3
      {1920, 1200, Aspect::FourByThree, 5, 6},
      {1920, 1080, Aspect::FourByThree, 4, 5},   // 1080 rows: 4x5 is the nearest
      {3840, 2160, Aspect::FourByThree, 8, 10},
      {2560, 1440, Aspect::FourByThree, 6, 7},
      {960, 720, Aspect::FourByThree, 3, 3},     // 3:3 is nearer 5:6 than 2:3
      {640, 480, Aspect::FourByThree, 2, 2},
      {320, 240, Aspect::FourByThree, 1, 1},
      {320, 200, Aspect::FourByThree, 1, 1},
      // A narrow output: the tallest block whose width still fits.
      {700, 1200, Aspect::FourByThree, 2, 3},
      {1600, 1200, Aspect::Square, 5, 5},
      {1920, 1080, Aspect::Square, 5, 5},
      {700, 1200, Aspect::Square, 2, 2},
      // Nothing fits.
      {319, 240, Aspect::FourByThree, 0, 0},
      {640, 199, Aspect::Square, 0, 0},
      {0, 0, Aspect::FourByThree, 0, 0},
  };
  for (const EvenCase& c : cases) {
    PixelBlock block = EvenBlock(c.OutputWidth, c.OutputHeight, c.Shape);
    SCOPED_TRACE(::testing::Message() << c.OutputWidth << "x" << c.OutputHeight);
    EXPECT_EQ(block.Width, c.BlockWidth);
    EXPECT_EQ(block.Height, c.BlockHeight);
  }
}

TEST(EvenPixels, EveryOutputGetsWholeBlocksCentredAndEveryScreenPixelTheSameSize) {
  for (Aspect shape : {Aspect::FourByThree, Aspect::Square}) {
    // The sweep starts at 320x200 because a smaller output has no whole block and gets the sharp
    // fit, whose sides need not be multiples of the screen's.
    for (int width = 320; width <= 4000; width += 53) {
      for (int height = 200; height <= 2400; height += 41) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        ViewRect r = PictureRect(width, height, PixelMode::Even, shape);
        ASSERT_EQ(r.Width % VgaWidth, 0);
        ASSERT_EQ(r.Height % VgaHeight, 0);
        ASSERT_GE(r.X, 0);
        ASSERT_GE(r.Y, 0);
        ASSERT_LE(r.X + r.Width, width);
        ASSERT_LE(r.Y + r.Height, height);
        ASSERT_LE(std::abs(2 * r.X + r.Width - width), 1);
        ASSERT_LE(std::abs(2 * r.Y + r.Height - height), 1);
        // Every screen column and row covers the same number of output pixels.
        for (int y = 0; y < VgaHeight; ++y) {
          int first = 0, count = 0;
          // The span is asked relative to the picture's top, not the output's, so row y must start
          // at exactly y blocks.
          ScreenRowSpan(y, r.Height, first, count);
          ASSERT_EQ(count, r.Height / VgaHeight);
          ASSERT_EQ(first, y * count);
        }
        PixelBlock block = EvenBlock(width, height, shape);
        if (shape == Aspect::Square) {
          // The width must have room for a block as wide as it is tall, otherwise the height may
          // have to give way. The test is stricter than need be: 1600x1200 does not pass it,
          // though a 5x6 block fits there, and that size is in the table above.
          ASSERT_EQ(block.Width, block.Height);
        } else if (width >= VgaWidth * (height / VgaHeight)) {
          // Wide enough: the tallest block there is, and a width of 5/6 of it.
          ASSERT_EQ(block.Height, height / VgaHeight);
          // In sixths of a pixel, so the width is at most one whole pixel from 5/6 of the height.
          // A 4x5 block gives 24 - 25 = -1.
          ASSERT_LE(std::abs(6 * block.Width - 5 * block.Height), 6);
        }
      }
    }
  }
}

TEST(SharpPixels, FillTheLargestBoxOfThePicturesShape) {
  // 4:3 as before.
  ViewRect four = PictureRect(1920, 1080, PixelMode::Sharp, Aspect::FourByThree);
  EXPECT_EQ(four.X, 240);
  EXPECT_EQ(four.Width, 1440);
  EXPECT_EQ(four.Height, 1080);
  // Square pixels: 16:10.
  ViewRect square = PictureRect(1920, 1080, PixelMode::Sharp, Aspect::Square);
  // 1080 * 16 / 10 is 1728 wide, and half of the 192 columns left over is the 96 of X.
  EXPECT_EQ(square.Width, 1728);
  EXPECT_EQ(square.Height, 1080);
  EXPECT_EQ(square.X, 96);
  ViewRect tall = PictureRect(800, 800, PixelMode::Sharp, Aspect::Square);
  EXPECT_EQ(tall.Width, 800);
  EXPECT_EQ(tall.Height, 500);
  EXPECT_EQ(tall.Y, 150);
  // An output too small for one whole block falls back to the sharp fit.
  ViewRect small = PictureRect(300, 300, PixelMode::Even, Aspect::FourByThree);
  // 300 columns cannot hold 320 blocks even at one pixel each, so both modes must agree on this
  // output.
  ViewRect sharp = LetterboxRect(300, 300);
  EXPECT_EQ(small.Width, sharp.Width);
  EXPECT_EQ(small.Height, sharp.Height);
}

TEST(Colours, SixBitValuesSpreadOverEightBits) {
  // The value moves up two bits and its own top two bits fill the gap: 16 gives 64 + 1 = 65, 62
  // gives 248 + 3 = 251. That way 0 stays 0 and 63 reaches the full 255, which a plain shift would
  // leave at 252.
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
  // Each channel runs differently through the table, so a swap of red, green and blue is seen:
  // entry 1 holds 1, 7 and 62.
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
  // The i / 320 term makes each row start on a different value. Without it the rows would repeat
  // every four, and a copy from the wrong row could pass.
  for (int i = 0; i < VgaBytes; ++i) screen[i] = static_cast<uint8_t>(i * 31 + i / 320);
  uint32_t argb[256];
  for (int i = 0; i < 256; ++i) argb[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
  // Counted in pixels, not bytes, and 13 wider than the screen, so rows written one after another
  // without the gap would land in the wrong place.
  constexpr size_t Pitch = 333;
  // Its top byte is not 0xFF, so it can't be mistaken for any converted colour.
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
  // Must come before the first comparison: it makes the next frame count as changed, even one that
  // happens to match the bytes in the copy.
  FrameForget(*copy);
  std::vector<uint8_t> screen(VgaBytes, 7);
  std::vector<uint8_t> dac(768, 20);
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  EXPECT_FALSE(FrameChanged(*copy, screen.data(), dac.data()));
  // The last byte of the screen, and below the first byte and both ends of the colour table, catch
  // a comparison that stops short or starts late.
  screen[VgaBytes - 1] = 8;
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  // A change is reported once. The call before has taken the new frame into the copy, so the same
  // frame again is no change.
  EXPECT_FALSE(FrameChanged(*copy, screen.data(), dac.data()));
  screen[0] = 9;
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  dac[767] = 21;
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  EXPECT_FALSE(FrameChanged(*copy, screen.data(), dac.data()));
  dac[0] = 0;
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
  // The last change was to a colour alone, yet the copy must hold the latest screen as well as the
  // latest colours.
  EXPECT_EQ(std::memcmp(copy->Screen, screen.data(), VgaBytes), 0);
  EXPECT_EQ(std::memcmp(copy->Dac, dac.data(), 768), 0);
  FrameForget(*copy);
  EXPECT_TRUE(FrameChanged(*copy, screen.data(), dac.data()));
}

TEST(Scaling, RowSpansCoverTheBoxOnceInOrder) {
  // Below 200 output rows some screen rows get none: at height 1, row 0 has the single output row
  // and the others a count of 0 with first at 1. At 240 the counts are uneven: row 0 covers output
  // rows 0 and 1, row 1 just row 2.
  for (int height : {1, 2, 199, 200, 201, 240, 480, 691, 720, 1080, 2160}) {
    int next = 0;
    for (int y = 0; y < VgaHeight; ++y) {
      int first = 0, count = 0;
      ScreenRowSpan(y, height, first, count);
      // Starting where the row before ended rules out both gaps and overlaps; with the final sum
      // equal to the height, each output row belongs to one screen row.
      ASSERT_EQ(first, next) << height << " row " << y;
      ASSERT_GE(count, 0);
      for (int r = first; r < first + count; ++r) {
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
  // Whole multiples of the width take the fast path up to 6x; the rest, 7x and 8x
  // among them, the general one.
  const ViewRect boxes[] = {{0, 0, 320, 200},   {7, 3, 533, 400},    {0, 0, 960, 720},   {100, 50, 321, 241},
                            {2, 1, 160, 100},   {0, 0, 1920, 1200},  {3, 0, 2240, 1680}, {0, 0, 2560, 1600}};
  for (const ViewRect& box : boxes) {
    SCOPED_TRACE(::testing::Message() << box.X << "," << box.Y << " " << box.Width << "x"
                                      << box.Height);
    // The buffer has five columns to the right of the box and two rows below it, besides the
    // offset of the box itself, so a write outside the box hits a pixel that is checked.
    size_t pitch = static_cast<size_t>(box.X + box.Width + 5);
    size_t rowsOut = static_cast<size_t>(box.Y + box.Height + 2);
    std::vector<uint32_t> pixels(pitch * rowsOut, Untouched);
    ScaleScreenArea(screen.data(), colours, ViewRect{0, 0, VgaWidth, VgaHeight}, box, pixels.data(), pitch);
    for (size_t y = 0; y < rowsOut; ++y) {
      for (size_t x = 0; x < pitch; ++x) {
        // Turned into int before the subtraction, because left of or above the box the result is
        // negative and an unsigned one would wrap round.
        int bx = static_cast<int>(x) - box.X, by = static_cast<int>(y) - box.Y;
        uint32_t expected = Untouched;
        if (bx >= 0 && bx < box.Width && by >= 0 && by < box.Height) {
          // Rounds down, so at 533 wide output columns 0 and 1 show screen column 0 and column 2
          // shows 1. In the 160x100 box every second screen pixel is skipped.
          int sx = static_cast<int>(static_cast<int64_t>(bx) * VgaWidth / box.Width);
          int sy = static_cast<int>(static_cast<int64_t>(by) * VgaHeight / box.Height);
          expected = colours[screen[sy * VgaWidth + sx]];
        }
        ASSERT_EQ(pixels[y * pitch + x], expected) << x << "," << y;
      }
    }
  }
}

}  // namespace
