// What the framebuffer path redraws: the changed areas of a frame, as few rectangles
// as pay, and the output pixels that show them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/Pc.h"
#include "platform/backends/ScreenView.h"
#include "support/MachineReset.h"

namespace {

struct Paint {
  int X, Y, Width, Height;   // screen pixels set to a new colour
};

struct ChangeCase {
  const char* Name;
  std::vector<Paint> Paints;
  std::vector<ViewRect> Areas;   // what FrameChanges should say
};

// A copy that has kept one plain frame, and that frame, to change and compare again.
struct KeptFrame {
  KeptFrame(uint8_t pixel, uint8_t colour) : Screen(VgaBytes, pixel), Dac(768, colour) {
    FrameForget(*Copy);
    FirstChanged = Compare();
    FirstAll = Change.All;
  }
  bool Compare() { return FrameChanges(*Copy, Screen.data(), Dac.data(), Change); }

  std::unique_ptr<FrameCopy> Copy = std::make_unique<FrameCopy>();
  std::vector<uint8_t> Screen;
  std::vector<uint8_t> Dac;
  FrameChange Change{};
  bool FirstChanged = false;
  bool FirstAll = false;
};

class ChangedAreas : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedAreas, CoverWhatChangedInAsFewRectanglesAsPay) {
  const ChangeCase& c = GetParam();
  KeptFrame kept(7, 20);
  ASSERT_TRUE(kept.FirstChanged);
  EXPECT_TRUE(kept.FirstAll);   // nothing kept yet
  std::vector<uint8_t>& screen = kept.Screen;
  const FrameChange& change = kept.Change;

  std::vector<bool> changed(VgaBytes, false);
  for (const Paint& p : c.Paints) {
    for (int y = p.Y; y < p.Y + p.Height; ++y) {
      for (int x = p.X; x < p.X + p.Width; ++x) {
        screen[y * VgaWidth + x] = 9;
        changed[y * VgaWidth + x] = true;
      }
    }
  }
  bool any = kept.Compare();
  ASSERT_EQ(any, !c.Areas.empty());
  EXPECT_FALSE(change.All);
  ASSERT_EQ(change.Count, static_cast<int>(c.Areas.size()));
  for (int i = 0; i < change.Count; ++i) {
    const ViewRect& got = change.Areas[i];
    const ViewRect& want = c.Areas[i];
    EXPECT_EQ(got.X, want.X) << i;
    EXPECT_EQ(got.Y, want.Y) << i;
    EXPECT_EQ(got.Width, want.Width) << i;
    EXPECT_EQ(got.Height, want.Height) << i;
  }
  // Every changed pixel lies in one of them.
  for (int i = 0; i < VgaBytes; ++i) {
    if (!changed[i]) continue;
    int x = i % VgaWidth, y = i / VgaWidth;
    bool inside = false;
    for (int a = 0; a < change.Count; ++a) {
      const ViewRect& r = change.Areas[a];
      inside = inside || (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height);
    }
    ASSERT_TRUE(inside) << x << "," << y;
  }
  // What was kept is the new frame: the same again changes nothing.
  EXPECT_EQ(std::memcmp(kept.Copy->Screen, screen.data(), VgaBytes), 0);
  EXPECT_FALSE(kept.Compare());
  EXPECT_EQ(change.Count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedAreas,
    ::testing::Values(
        ChangeCase{"Nothing", {}, {}},
        ChangeCase{"OnePixel", {{17, 33, 1, 1}}, {{17, 33, 1, 1}}},
        ChangeCase{"TheCorners", {{0, 0, 1, 1}, {319, 199, 1, 1}}, {{0, 0, 1, 1}, {319, 199, 1, 1}}},
        // The two scrollers of the village: bands far apart, two rectangles.
        ChangeCase{"TwoBands", {{18, 9, 286, 13}, {26, 179, 278, 13}},
                   {{18, 9, 286, 13}, {26, 179, 278, 13}}},
        // Two sprites a row apart: one rectangle round both is cheaper than two.
        ChangeCase{"NearbySprites", {{100, 50, 16, 16}, {110, 67, 16, 16}}, {{100, 50, 26, 33}}},
        // Side by side on the same rows, far apart: one row span each row, so one.
        ChangeCase{"SideBySide", {{0, 100, 8, 4}, {300, 100, 8, 4}}, {{0, 100, 308, 4}}},
        // A small change below a wide band, many rows down: apart.
        ChangeCase{"FarBelow", {{0, 0, 320, 2}, {5, 150, 3, 3}}, {{0, 0, 320, 2}, {5, 150, 3, 3}}},
        // Every other row changed: one rectangle, not a hundred.
        ChangeCase{"EveryOtherRow",
                   [] {
                     std::vector<Paint> rows;
                     for (int y = 0; y < VgaHeight; y += 2) rows.push_back({40, y, 200, 1});
                     return rows;
                   }(),
                   {{40, 0, 200, 199}}}),
    NameOfCase());

TEST(FrameChangesTest, ManyScatteredChangesStayWithinTheLimit) {
  KeptFrame kept(0, 0);
  // A dot every 8 rows, alternating sides: worth a rectangle each, more than fit.
  for (int y = 0; y < VgaHeight; y += 8) kept.Screen[y * VgaWidth + (y % 16 == 0 ? 3 : 316)] = 1;
  ASSERT_TRUE(kept.Compare());
  EXPECT_EQ(kept.Change.Count, MaxChangedAreas);
  const ViewRect& last = kept.Change.Areas[MaxChangedAreas - 1];
  EXPECT_EQ(last.Y + last.Height, 193);   // the last dot, at row 192, is in the last one
}

TEST(FrameChangesTest, NewColoursChangeEverything) {
  KeptFrame kept(0, 0);
  kept.Dac[100] = 5;
  ASSERT_TRUE(kept.Compare());
  EXPECT_TRUE(kept.Change.All);
  ASSERT_EQ(kept.Change.Count, 1);
  EXPECT_EQ(kept.Change.Areas[0].Width, VgaWidth);
  EXPECT_EQ(kept.Change.Areas[0].Height, VgaHeight);
}

// The whole picture by the rule itself, pixel by pixel: the reference for the areas.
void ScaleWholeScreen(const uint8_t* screen, const uint32_t* colours, ViewRect box, uint32_t* pixels,
                      size_t pitch) {
  for (int y = 0; y < box.Height; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * VgaHeight / box.Height);
    for (int x = 0; x < box.Width; ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(x) * VgaWidth / box.Width);
      pixels[static_cast<size_t>(box.Y + y) * pitch + static_cast<size_t>(box.X + x)] =
          colours[screen[sy * VgaWidth + sx]];
    }
  }
}

TEST(ScaleScreenAreaTest, WritesExactlyTheOutputThatShowsTheArea) {
  std::vector<uint8_t> screen(VgaBytes);
  for (int i = 0; i < VgaBytes; ++i) screen[i] = static_cast<uint8_t>(i * 31 + i / 320 * 3);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
  constexpr uint32_t Untouched = 0x00ABCDEF;
  const ViewRect boxes[] = {{0, 0, 320, 200}, {0, 0, 960, 720},   {240, 0, 1440, 1080}, {7, 3, 533, 400},
                            {0, 0, 1280, 800}, {1, 1, 321, 241}, {0, 0, 1920, 1440},  {5, 2, 2240, 1400}};
  const ViewRect areas[] = {{0, 0, 320, 200}, {18, 9, 286, 13}, {319, 199, 1, 1},
                            {0, 0, 1, 1}, {100, 50, 26, 33}};
  for (const ViewRect& box : boxes) {
    size_t pitch = static_cast<size_t>(box.X + box.Width + 3);
    size_t rows = static_cast<size_t>(box.Y + box.Height + 2);
    // The whole picture, as the reference.
    std::vector<uint32_t> whole(pitch * rows, Untouched);
    ScaleWholeScreen(screen.data(), colours, box, whole.data(), pitch);
    for (const ViewRect& area : areas) {
      SCOPED_TRACE(::testing::Message() << "box " << box.Width << "x" << box.Height << " area "
                                        << area.X << "," << area.Y << " " << area.Width << "x"
                                        << area.Height);
      std::vector<uint32_t> part(pitch * rows, Untouched);
      ScaleScreenArea(screen.data(), colours, area, box, part.data(), pitch);
      ViewRect out = OutputArea(area, box);
      for (size_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < pitch; ++x) {
          int ix = static_cast<int>(x), iy = static_cast<int>(y);
          bool inside = ix >= out.X && ix < out.X + out.Width && iy >= out.Y && iy < out.Y + out.Height;
          ASSERT_EQ(part[y * pitch + x], inside ? whole[y * pitch + x] : Untouched) << x << "," << y;
        }
      }
      // And the output area holds just the pixels that show the area's screen pixels.
      for (int y = out.Y; y < out.Y + out.Height; ++y) {
        int sy = static_cast<int>(static_cast<int64_t>(y - box.Y) * VgaHeight / box.Height);
        ASSERT_GE(sy, area.Y);
        ASSERT_LT(sy, area.Y + area.Height);
      }
      for (int x = out.X; x < out.X + out.Width; ++x) {
        int sx = static_cast<int>(static_cast<int64_t>(x - box.X) * VgaWidth / box.Width);
        ASSERT_GE(sx, area.X);
        ASSERT_LT(sx, area.X + area.Width);
      }
    }
  }
}

TEST(ScaleScreenAreaTest, ColumnSpansCoverTheBoxOnceInOrder) {
  for (int width : {320, 321, 533, 960, 1024, 1440, 1920, 3840}) {
    int next = 0;
    for (int x = 0; x < VgaWidth; ++x) {
      int first = 0, count = 0;
      ScreenColumnSpan(x, width, first, count);
      ASSERT_EQ(first, next) << width << " column " << x;
      for (int c = first; c < first + count; ++c) {
        ASSERT_EQ(static_cast<int64_t>(c) * VgaWidth / width, x) << width << " column " << x;
      }
      next = first + count;
    }
    EXPECT_EQ(next, width);
  }
}

}  // namespace
