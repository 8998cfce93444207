// Where the full screen's marks go: in the black border beside the picture (or below
// it), whole, never on the picture; nowhere when no border has room.
#include <gtest/gtest.h>

#include <string>

#include "host/Options.h"
#include "platform/backends/ScreenView.h"
#include "platform/backends/WindowMarks.h"

namespace {

bool Inside(const ViewRect& inner, const ViewRect& outer) {
  return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.Width <= outer.X + outer.Width &&
         inner.Y + inner.Height <= outer.Y + outer.Height;
}

bool Overlap(const ViewRect& a, const ViewRect& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

TEST(WindowMarks, GoInTheBorderBesideThePictureOrBelowItAndNeverOnIt) {
  struct Case {
    const char* Name;
    int Width, Height;
    PixelMode Pixels;
    Aspect Shape;
    const char* Mark;
    bool Beside;   // else below
  };
  const Case cases[] = {
      {"WideScreen", 1920, 1080, PixelMode::Sharp, Aspect::FourByThree, "saved xmasdemo-0001.png", true},
      {"WideScreenPaused", 1920, 1080, PixelMode::Sharp, Aspect::FourByThree, "paused", true},
      {"SixteenTenSmall", 1280, 800, PixelMode::Sharp, Aspect::FourByThree, "volume 60%", true},
      {"FourThreeEvenPixels", 1024, 768, PixelMode::Even, Aspect::FourByThree, "saved xmasdemo-0012.png", false},
      {"FourThreeSquarePixels", 1024, 768, PixelMode::Sharp, Aspect::Square, "paused", false},
      {"UltraWide", 3440, 1440, PixelMode::Sharp, Aspect::FourByThree, "muted", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ViewRect picture = PictureRect(c.Width, c.Height, c.Pixels, c.Shape);
    std::string mark = c.Mark;
    MarkPlace place = PlaceMark(c.Width, c.Height, picture, mark.size());
    ASSERT_GT(place.Scale, 0);
    EXPECT_TRUE(Inside(place.Box, ViewRect{0, 0, c.Width, c.Height}));
    EXPECT_FALSE(Overlap(place.Box, picture));
    if (c.Beside) {
      EXPECT_GE(place.Box.X, picture.X + picture.Width);
    } else {
      EXPECT_GE(place.Box.Y, picture.Y + picture.Height);
    }
    std::vector<ViewRect> lit = MarkRectangles(mark, place);
    ASSERT_FALSE(lit.empty());
    for (const ViewRect& r : lit) {
      ASSERT_TRUE(Inside(r, place.Box)) << r.X << "," << r.Y;
      ASSERT_FALSE(Overlap(r, picture)) << r.X << "," << r.Y;
    }
  }
}

TEST(WindowMarks, NoBorderNoMark) {
  // A 4:3 screen filled by the 4:3 picture; a border too thin for one character.
  for (int width : {1024, 1030}) {
    ViewRect picture = PictureRect(width, 768, PixelMode::Sharp, Aspect::FourByThree);
    MarkPlace place = PlaceMark(width, 768, picture, 6);
    EXPECT_EQ(place.Scale, 0) << width;
    EXPECT_TRUE(MarkRectangles("paused", place).empty());
  }
  ViewRect picture = PictureRect(1920, 1080, PixelMode::Sharp, Aspect::FourByThree);
  EXPECT_EQ(PlaceMark(1920, 1080, picture, 0).Scale, 0);
}

TEST(WindowMarks, TheFontDrawsEachCharacterOfTheMarksInItsOwnCell) {
  ViewRect picture = PictureRect(1920, 1080, PixelMode::Sharp, Aspect::FourByThree);
  // Every character the marks use has pixels, each in its own cell of 6 x 7 units.
  const std::string used = "pausedvxmnogl0123456789.-%tchr";   // also "no screenshot"
  for (char c : used) {
    std::string one(1, c);
    MarkPlace place = PlaceMark(1920, 1080, picture, 1);
    std::vector<ViewRect> lit = MarkRectangles(one, place);
    EXPECT_FALSE(lit.empty()) << c;
    for (const ViewRect& r : lit) EXPECT_LT(r.X + r.Width, place.Box.X + 6 * place.Scale) << c;
  }
  // A space, and a character the font lacks, are blank.
  MarkPlace place = PlaceMark(1920, 1080, picture, 2);
  EXPECT_TRUE(MarkRectangles(" ?", place).empty());
}

}  // namespace
