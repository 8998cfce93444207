// Sprite animation: cutting frames from a sheet, drawing with and without
// transparency, clipping at the screen's edges, timing, and the save and restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/ForkRun.h"
#include "demo/Animation.h"
#include "platform/Pc.h"
#include "screen/Screen.h"

namespace {

// A sheet whose every pixel tells where it came from (never 0, so transparency does
// not hide any of it).
uint8_t SheetPixel(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 31) % 250 + 1); }

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapReset();
    SheetBlock.assign(PictureBytes, 0);
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < ScreenWidth; ++x) {
        SheetBlock[PaletteBytes + y * ScreenWidth + x] = SheetPixel(x, y);
      }
    }
    FillScreen(0xEE);
  }

  Picture Sheet() { return SheetBlock.data(); }

  static void FillScreen(uint8_t value) { std::memset(Screen, value, ScreenBytes); }
  static std::vector<uint8_t> ScreenCopy() { return {Screen, Screen + ScreenBytes}; }

  // Sets every byte of the animation's frames to one value per frame (frame f: base + f).
  static void PaintFrames(Animation& anim, uint8_t base) {
    for (int f = 0; f <= anim.LastFrame; ++f) {
      std::memset(anim.Frames + f * anim.FrameSize, base + f, anim.FrameSize);
    }
  }

  std::vector<uint8_t> SheetBlock;
};

struct BandCase {
  const char* Name;
  int16_t SheetX, SheetY, Width, Height, Frames;
  // Where the rule puts each frame: x, y in the sheet.
  std::vector<std::pair<int, int>> Origins;
};

std::vector<std::pair<int, int>> Band(int y, int width, int first, int count) {
  std::vector<std::pair<int, int>> origins;
  for (int i = 0; i < count; ++i) origins.emplace_back((first + i) * width, y);
  return origins;
}

std::vector<std::pair<int, int>> Join(std::vector<std::pair<int, int>> a,
                                      const std::vector<std::pair<int, int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(AnimationTest, FramesAreCutBandByBandAndWrapBeforeTheLastColumn) {
  const std::vector<BandCase> cases = {
      // Eleven 29-pixel frames fill a band; the twelfth goes to the next band.
      {"29 wide", 0, 124, 29, 22, 14, Join(Band(124, 29, 0, 11), Band(146, 29, 0, 3))},
      // Fifteen 20-pixel frames fit (x 0..280); the sixteenth wraps though x 300 is free.
      {"20 wide", 0, 10, 20, 5, 17, Join(Band(10, 20, 0, 15), Band(15, 20, 0, 2))},
      // After a wrap the cursor starts at column 0, not at the first frame's x.
      // The band holds 87 .. 283 (283 + 28 = 311 still fits); then column 0.
      {"from x 87", 87, 146, 28, 22, 10,
       {{87, 146}, {115, 146}, {143, 146}, {171, 146}, {199, 146}, {227, 146}, {255, 146},
        {283, 146}, {0, 168}, {28, 168}}},
      {"one frame", 300, 190, 19, 10, 1, {{300, 190}}},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HeapReset();
    Animation anim{};
    InitAnimation(anim, Sheet(), 0, 0, 0, c.Frames, c.SheetX, c.SheetY, c.Width, c.Height, 1, 0);
    ASSERT_EQ(anim.LastFrame, c.Frames - 1);
    ASSERT_EQ(anim.FrameSize, c.Width * c.Height);
    ASSERT_EQ(c.Origins.size(), static_cast<size_t>(c.Frames));
    for (int f = 0; f < c.Frames; ++f) {
      const auto [ox, oy] = c.Origins[f];
      for (int r = 0; r < c.Height; ++r) {
        for (int col = 0; col < c.Width; ++col) {
          ASSERT_EQ(anim.Frames[f * anim.FrameSize + r * c.Width + col], SheetPixel(ox + col, oy + r))
              << "frame " << f << " row " << r << " column " << col;
        }
      }
    }
    EXPECT_EQ(anim.Frame, 0);
    EXPECT_EQ(anim.DelayCount, 0);
    EXPECT_EQ(anim.Done, 0);
  }
}

TEST_F(AnimationTest, InitStoresItsArguments) {
  Animation anim{};
  InitAnimation(anim, Sheet(), -12, 75, 3, 3, 147, 0, 49, 37, 0, 0);
  EXPECT_EQ(anim.X, -12);
  EXPECT_EQ(anim.Y, 75);
  EXPECT_EQ(anim.Delay, 3);
  EXPECT_EQ(anim.LastFrame, 2);
  EXPECT_EQ(anim.FrameSize, 49 * 37);
  EXPECT_EQ(anim.Width, 49);
  EXPECT_EQ(anim.Height, 37);
  EXPECT_EQ(anim.Mode, 0);
  EXPECT_EQ(anim.Once, 0);
  EXPECT_NE(anim.SaveBuffer, nullptr);
  EXPECT_NE(anim.Frames, nullptr);
}

// What one draw of a 49-wide transparent animation at row 50 leaves in each screen
// column, for the positions at and just beyond the edges.
struct ClipCase {
  int16_t X;
  bool Advances;                   // the timing moved on
  std::vector<int> ColumnsWritten; // screen columns that took a frame pixel
  int FirstFrameColumn;            // the frame column that landed in the first of them
};

std::vector<int> Columns(int first, int count) {
  std::vector<int> columns;
  for (int i = 0; i < count; ++i) columns.push_back(first + i);
  return columns;
}

TEST_F(AnimationTest, TransparentDrawClipsAtBothEdges) {
  const std::vector<ClipCase> cases = {
      {319, true, {319}, 0},
      {320, false, {}, 0},
      {-48, true, {0}, 48},
      {-49, true, {}, 0},
      {-50, false, {}, 0},
      {100, true, Columns(100, 49), 0},
      {271, true, Columns(271, 49), 0},
      {272, true, Columns(272, 48), 0},
      {-1, true, Columns(0, 48), 1},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.X);
    HeapReset();
    FillScreen(0xEE);
    Animation anim{};
    InitAnimation(anim, Sheet(), c.X, 50, 0, 2, 0, 0, 49, 3, 0, 0);
    // Frame columns carry their own index + 1, so the landed pixel names its column.
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 49; ++col) anim.Frames[r * 49 + col] = static_cast<uint8_t>(col + 1);
    }
    DrawAnimation(anim);
    EXPECT_EQ(anim.Frame, c.Advances ? 1 : 0);
    for (int row = 0; row < ScreenHeight; ++row) {
      for (int x = 0; x < ScreenWidth; ++x) {
        const uint8_t pixel = Screen[row * ScreenWidth + x];
        const bool inBand = row >= 50 && row < 53;
        const auto at = std::find(c.ColumnsWritten.begin(), c.ColumnsWritten.end(), x);
        if (inBand && at != c.ColumnsWritten.end()) {
          const int frameColumn = c.FirstFrameColumn + static_cast<int>(at - c.ColumnsWritten.begin());
          ASSERT_EQ(pixel, frameColumn + 1) << "x " << x << " row " << row;
        } else {
          ASSERT_EQ(pixel, 0xEE) << "x " << x << " row " << row;
        }
      }
    }
  }
}

TEST_F(AnimationTest, TransparentDrawSavesTheUnclippedSpan) {
  // At x -49 nothing is drawn, but the span from the row above's end is saved.
  for (int i = 0; i < ScreenBytes; ++i) Screen[i] = static_cast<uint8_t>(i % 253);
  Animation anim{};
  InitAnimation(anim, Sheet(), -49, 60, 0, 1, 0, 0, 49, 2, 0, 0);
  std::memset(anim.SaveBuffer, 0, anim.FrameSize);
  const std::vector<uint8_t> before = ScreenCopy();
  DrawAnimation(anim);
  EXPECT_EQ(ScreenCopy(), before);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 49; ++c) {
      const int offset = (60 + r) * ScreenWidth - 49 + c;
      ASSERT_EQ(anim.SaveBuffer[r * 49 + c], static_cast<uint8_t>(offset % 253));
    }
  }
  // At x 320 nothing is saved at all.
  std::memset(anim.SaveBuffer, 0x5A, anim.FrameSize);
  anim.X = 320;
  DrawAnimation(anim);
  for (int i = 0; i < anim.FrameSize; ++i) ASSERT_EQ(anim.SaveBuffer[i], 0x5A);
}

TEST_F(AnimationTest, ColourZeroIsTransparentOnlyInTheTransparentMode) {
  for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(static_cast<int>(mode));
    HeapReset();
    FillScreen(0xEE);
    Animation anim{};
    InitAnimation(anim, Sheet(), 10, 20, 0, 1, 0, 0, 4, 1, mode, 0);
    const uint8_t frame[4] = {5, 0, 7, 0};
    std::memcpy(anim.Frames, frame, 4);
    DrawAnimation(anim);
    const uint8_t* row = Screen + 20 * ScreenWidth + 10;
    EXPECT_EQ(row[0], 5);
    EXPECT_EQ(row[1], mode == 1 ? 0 : 0xEE);
    EXPECT_EQ(row[2], 7);
    EXPECT_EQ(row[3], mode == 1 ? 0 : 0xEE);
    EXPECT_EQ(row[-1], 0xEE);
    EXPECT_EQ(row[4], 0xEE);
  }
}

TEST_F(AnimationTest, RestoreRightAfterDrawLeavesTheScreenAsItWas) {
  for (int16_t x : {int16_t{100}, int16_t{0}, int16_t{271}, int16_t{300}, int16_t{319},
                    int16_t{-20}, int16_t{-48}, int16_t{-49}}) {
    SCOPED_TRACE(x);
    HeapReset();
    for (int i = 0; i < ScreenBytes; ++i) Screen[i] = static_cast<uint8_t>((i * 13) % 256);
    const std::vector<uint8_t> before = ScreenCopy();
    Animation anim{};
    InitAnimation(anim, Sheet(), x, 75, 3, 3, 0, 0, 49, 37, 0, 0);
    DrawAnimation(anim);
    if (x > -49) {
      EXPECT_NE(ScreenCopy(), before) << "the draw should have shown something";
    }
    RestoreAnimation(anim);
    EXPECT_EQ(ScreenCopy(), before);
  }
}

TEST_F(AnimationTest, EachFrameStaysForDelayPlusOneDraws) {
  // Only a play-once value of exactly 1 finishes; any other value loops.
  for (uint8_t once : {uint8_t{0}, uint8_t{2}}) {
    for (int16_t delay : {int16_t{0}, int16_t{4}}) {
      SCOPED_TRACE(testing::Message() << "delay " << delay << ", once " << int{once});
      HeapReset();
      Animation anim{};
      InitAnimation(anim, Sheet(), 30, 30, delay, 3, 0, 0, 5, 5, 1, once);
      PaintFrames(anim, 10);
      std::vector<int> shown;
      for (int draw = 0; draw < 3 * (delay + 1) * 2; ++draw) {
        DrawAnimation(anim);
        shown.push_back(Screen[30 * ScreenWidth + 30]);
      }
      std::vector<int> expected;
      for (int pass = 0; pass < 2; ++pass) {
        for (int f = 0; f < 3; ++f) expected.insert(expected.end(), delay + 1, 10 + f);
      }
      EXPECT_EQ(shown, expected);
      EXPECT_EQ(anim.Done, 0) << "a looping animation never finishes";
    }
  }
}

TEST_F(AnimationTest, PlayOnceFinishesOnTheLastDrawOfItsLastFrame) {
  Animation anim{};
  InitAnimation(anim, Sheet(), 95, 96, 5, 4, 0, 91, 9, 4, 1, 1);
  PaintFrames(anim, 20);
  for (int draw = 1; draw <= 24; ++draw) {
    ASSERT_EQ(anim.Done, 0) << "finished early, before draw " << draw;
    DrawAnimation(anim);
    EXPECT_EQ(Screen[96 * ScreenWidth + 95], 20 + (draw - 1) / 6) << "draw " << draw;
  }
  EXPECT_EQ(anim.Done, 1);
  EXPECT_EQ(anim.Frame, 0);
  EXPECT_EQ(anim.DelayCount, 0);
  // The 25th draw does nothing: the last frame stays, the timing stands still.
  FillScreen(0xEE);
  DrawAnimation(anim);
  EXPECT_EQ(ScreenCopy(), std::vector<uint8_t>(ScreenBytes, 0xEE));
  EXPECT_EQ(anim.Frame, 0);
  EXPECT_EQ(anim.DelayCount, 0);
  // A restart plays it again from its first frame.
  anim.Done = 0;
  DrawAnimation(anim);
  EXPECT_EQ(Screen[96 * ScreenWidth + 95], 20);
}

TEST_F(AnimationTest, AnIdleAnimationFreezesAndContinuesWhereItStopped) {
  Animation anim{};
  InitAnimation(anim, Sheet(), 0, 0, 1, 4, 0, 0, 3, 3, 1, 1);
  PaintFrames(anim, 40);
  for (int i = 0; i < 3; ++i) DrawAnimation(anim);   // frame 1, one draw done
  anim.Done = 1;
  for (int i = 0; i < 5; ++i) DrawAnimation(anim);
  EXPECT_EQ(anim.Frame, 1);
  EXPECT_EQ(anim.DelayCount, 1);
  anim.Done = 0;
  DrawAnimation(anim);
  EXPECT_EQ(Screen[0], 41);
  EXPECT_EQ(anim.Frame, 2);
}

TEST_F(AnimationTest, DrawsNearTheScreenEndsStayInsideTheScreen) {
  // Positions that break the caller's limits: whatever would fall outside the screen's
  // 64,000 bytes is skipped (the sanitizer build checks that nothing else is touched).
  struct Place { int16_t X, Y; uint8_t Mode; };
  for (const Place p : {Place{-30, 0, 0}, Place{300, 190, 0}, Place{300, 199, 1}, Place{0, -5, 1},
                        Place{-10, -3, 0}, Place{280, 180, 0}, Place{10, 250, 0}}) {
    SCOPED_TRACE(testing::Message() << p.X << "," << p.Y << " mode " << int{p.Mode});
    HeapReset();
    for (int i = 0; i < ScreenBytes; ++i) Screen[i] = static_cast<uint8_t>(i % 199);
    const std::vector<uint8_t> before = ScreenCopy();
    Animation anim{};
    InitAnimation(anim, Sheet(), p.X, p.Y, 0, 2, 0, 0, 49, 37, p.Mode, 0);
    DrawAnimation(anim);
    if (p.Mode != 1) {
      RestoreAnimation(anim);
      EXPECT_EQ(ScreenCopy(), before);
    }
    // The first visible byte of the opaque span is the frame's.
    if (p.Mode == 1 && p.Y == 199) {
      EXPECT_EQ(Screen[199 * ScreenWidth + 300], anim.Frames[0]);
    }
  }
}

struct FailCase {
  const char* Name;
  int16_t Frames, Width, Height;
  enum { Nothing, Everything, AllButFramesAndHalfASave } Take;   // heap taken before the call
};

TEST_F(AnimationTest, AllocationFailureEndsTheProgramWithItsLine) {
  const std::vector<FailCase> cases = {
      {"heap exhausted", 3, 49, 37, FailCase::Everything},
      {"frame block beyond 64 KiB", 14, 100, 50, FailCase::Nothing},
      {"frame block beyond 32 bits", 32767, 32767, 32767, FailCase::Nothing},
      {"heap too small for the save buffer", 1, 40, 40, FailCase::AllButFramesAndHalfASave},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Picture sheet = Sheet();
    const ChildResult result = RunInChild([&] {
      HeapReset();
      if (c.Take == FailCase::Everything) {
        while (HeapAlloc(4096) != nullptr) {
        }
        while (HeapAlloc(16) != nullptr) {
        }
      } else if (c.Take == FailCase::AllButFramesAndHalfASave) {
        // Leave room for the frames but not for the save buffer as well.
        const size_t leave = HeapBytesFree() - 1600 - 800;
        ASSERT_NE(HeapAlloc(leave), nullptr);
      }
      Animation anim{};
      InitAnimation(anim, sheet, 0, 0, 0, c.Frames, 0, 0, c.Width, c.Height, 0, 0);
    });
    EXPECT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, "InitAnimation: Out of memory\r\n");
  }
}

}  // namespace
