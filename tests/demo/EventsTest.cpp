// The passing figure's pass across the screen and the random events' conditions.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "demo/Animation.h"
#include "demo/Events.h"
#include "demo/VillageLayout.h"
#include "platform/Pc.h"
#include "screen/Screen.h"

namespace {

constexpr uint8_t WalkColour = 0x31;
constexpr uint8_t StandColour = 0x52;

class WalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapReset();
    // A sheet with the walking frames in one colour and the standing frames in another;
    // each frame has a transparent hole in its middle.
    SheetBlock.assign(PictureBytes, 0);
    uint8_t* pixels = SheetBlock.data() + PaletteBytes;
    for (int y = 0; y < 37; ++y) {
      for (int x = 0; x < 294; ++x) {
        const bool hole = (x % 49) > 20 && (x % 49) < 28 && y > 10 && y < 20;
        pixels[y * ScreenWidth + x] = hole ? 0 : (x < 147 ? WalkColour : StandColour);
      }
    }
    InitAnimation(WalkerWalk, SheetBlock.data(), 223, 75, 3, 3, 0, 0, 49, 37, 0, 0);
    InitAnimation(WalkerStand, SheetBlock.data(), 223, 75, 3, 3, 147, 0, 49, 37, 0, 0);
    WalkerIdle = true;
    WalkerX = 320;
    WalkerPause = 0;
    WalkerStandTime = 0;

    for (int i = 0; i < ScreenBytes; ++i) Screen[i] = static_cast<uint8_t>(1 + i % 7);
    Background.assign(Screen, Screen + ScreenBytes);
    // As the main scene's set-up does: fill the save buffer from the bare background.
    DrawAnimation(WalkerWalk);
    RestoreAnimation(WalkerWalk);
  }

  // Which of the two colours the figure's band shows, if any.
  static bool BandShows(uint8_t colour) {
    for (int y = 75; y < 75 + 37; ++y) {
      for (int x = 0; x < ScreenWidth; ++x) {
        if (Screen[y * ScreenWidth + x] == colour) return true;
      }
    }
    return false;
  }

  std::vector<uint8_t> SheetBlock;
  std::vector<uint8_t> Background;
};

// Every x the figure takes in one pass, from the frame in which it was woken.
std::vector<int> ExpectedPass() {
  std::vector<int> xs;
  for (int x = 320; x >= 225; --x) xs.push_back(x);   // frames 1 to 96
  xs.insert(xs.end(), 101, 224);                       // frames 97 to 197
  for (int x = 222; x >= -50; x -= 2) xs.push_back(x); // frames 198 to 334
  return xs;
}

TEST_F(WalkerTest, APassTakesExactly334FramesThroughEveryPlace) {
  const std::vector<int> expected = ExpectedPass();
  ASSERT_EQ(expected.size(), 334u);
  WalkerIdle = false;
  std::vector<int> xs;
  int frame = 0;
  while (!WalkerIdle && frame < 1000) {
    xs.push_back(WalkerX);
    WalkerStep();
    ++frame;
    const bool standing = frame >= 148 && frame <= 197;
    // What is seen: the standing frames only while standing, walking ones otherwise
    // (nothing at x 320 and after the last step off the left edge).
    if (frame == 1 || frame == 334) {
      EXPECT_EQ(std::vector<uint8_t>(Screen, Screen + ScreenBytes), Background) << "frame " << frame;
    } else {
      EXPECT_EQ(BandShows(StandColour), standing) << "frame " << frame;
      EXPECT_EQ(BandShows(WalkColour), !standing) << "frame " << frame;
    }
    if (frame == 97) {
      EXPECT_EQ(WalkerPause, 50);
      EXPECT_EQ(WalkerStandTime, 50);
    }
  }
  EXPECT_EQ(xs, expected);
  EXPECT_EQ(frame, 334);
  EXPECT_TRUE(WalkerIdle);
  EXPECT_EQ(WalkerX, 320);
  EXPECT_EQ(WalkerPause, 0);
  EXPECT_EQ(WalkerStandTime, 0);
  // After the pass nothing is drawn until the figure is woken again.
  for (int i = 0; i < 10; ++i) WalkerStep();
  EXPECT_EQ(std::vector<uint8_t>(Screen, Screen + ScreenBytes), Background);
  EXPECT_EQ(WalkerX, 320);
}

TEST_F(WalkerTest, ASecondWakeUpDuringAPassChangesNothing) {
  // Woken once, then woken again in every frame of the pass.
  WalkerIdle = false;
  std::vector<int> xs;
  std::vector<std::vector<uint8_t>> screens;
  for (int frame = 0; frame < 334; ++frame) {
    WalkerIdle = false;
    xs.push_back(WalkerX);
    WalkerStep();
    if (frame % 37 == 0) screens.emplace_back(Screen, Screen + ScreenBytes);
  }
  EXPECT_EQ(xs, ExpectedPass());
  EXPECT_TRUE(WalkerIdle);

  // The same pass without the extra wake-ups draws the same screens.
  SetUp();
  WalkerIdle = false;
  size_t shot = 0;
  for (int frame = 0; frame < 334; ++frame) {
    WalkerStep();
    if (frame % 37 == 0) {
      ASSERT_EQ(std::vector<uint8_t>(Screen, Screen + ScreenBytes), screens[shot++]) << frame;
    }
  }
}

TEST_F(WalkerTest, ThePauseRunsWhateverTheIdleFlagSays) {
  WalkerX = 224;
  WalkerPause = 3;
  WalkerStandTime = 50;
  WalkerIdle = true;
  const int16_t frameBefore = WalkerWalk.Frame;
  const int16_t countBefore = WalkerWalk.DelayCount;
  for (int i = 0; i < 3; ++i) WalkerStep();
  EXPECT_EQ(WalkerPause, 0);
  EXPECT_EQ(WalkerStandTime, 50);
  EXPECT_EQ(WalkerX, 224);
  EXPECT_TRUE(BandShows(WalkColour));
  EXPECT_NE(WalkerWalk.Frame * 4 + WalkerWalk.DelayCount, frameBefore * 4 + countBefore);
  // With the pause over and the figure idle, nothing more happens.
  const std::vector<uint8_t> screen(Screen, Screen + ScreenBytes);
  WalkerStep();
  EXPECT_EQ(std::vector<uint8_t>(Screen, Screen + ScreenBytes), screen);
}

class RandomEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapReset();
    SheetBlock.assign(PictureBytes, 0);
    for (int i = 0; i < ScreenBytes; ++i) SheetBlock[PaletteBytes + i] = static_cast<uint8_t>(1 + i % 9);
    Picture sheet = SheetBlock.data();
    const std::pair<Animation*, VillageAnimation> cut[] = {
        {&WindowEyes, VillageAnimation::WindowEyes},   {&WindowShadow, VillageAnimation::WindowShadow},
        {&DoorLamp, VillageAnimation::DoorLamp},       {&ShutterHearts, VillageAnimation::ShutterHearts},
        {&WindowChild, VillageAnimation::WindowChild}, {&Shutters, VillageAnimation::Shutters},
    };
    for (const auto& [anim, which] : cut) {
      const AnimationLayout& l = LayoutOf(which);
      InitAnimation(*anim, sheet, l.X, l.Y, l.Delay, l.Frames, l.SheetX, l.SheetY, l.Width, l.Height, l.Mode,
                    l.Once);
    }
  }
  void TearDown() override { RandomScript(nullptr, 0); }

  static Animation* Events(int k) {
    Animation* events[4] = {&WindowEyes, &WindowShadow, &DoorLamp, &ShutterHearts};
    return events[k];
  }

  std::vector<uint8_t> SheetBlock;
};

struct EventCase {
  const char* Name;
  std::vector<uint16_t> Draws;   // the generator's answers, in the order asked
  bool EventsIdle[4];
  bool WindowChildIdle, ShuttersIdle;
  int Restarted;                 // which event was restarted, -1 none
};

TEST_F(RandomEventsTest, RestartsOnlyAnIdleEventWhoseCoverIsIdle) {
  const std::vector<EventCase> cases = {
      {"r 0 k 0, all idle", {0, 0}, {true, true, true, true}, true, true, 0},
      {"r 1 k 0, all idle", {1, 0}, {true, true, true, true}, true, true, 0},
      {"r 0 k 0 under a playing WindowChild", {0, 0}, {true, true, true, true}, false, true, -1},
      {"r 1 k 1", {1, 1}, {true, true, true, true}, false, false, 1},
      {"r 0 k 2, though its neighbours play", {0, 2}, {true, true, true, true}, false, false, 2},
      {"r 0 k 3", {0, 3}, {true, true, true, true}, true, true, 3},
      {"r 1 k 3 under a playing Shutters", {1, 3}, {true, true, true, true}, true, false, -1},
      {"r 0 k 1 while it plays", {0, 1}, {true, false, true, true}, true, true, -1},
      {"r 0 k 2 while it plays", {0, 2}, {true, true, false, true}, true, true, -1},
      {"r 0 k 0 while it plays", {0, 0}, {false, true, true, true}, true, true, -1},
      {"r 2: nothing", {2}, {true, true, true, true}, true, true, -1},
      {"r 99: nothing", {99}, {true, true, true, true}, true, true, -1},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    for (int k = 0; k < 4; ++k) {
      // A playing event is one frame into its pass.
      Events(k)->Done = c.EventsIdle[k] ? 1 : 0;
      if (!c.EventsIdle[k]) Events(k)->DelayCount = 0;
    }
    WindowChild.Done = c.WindowChildIdle ? 1 : 0;
    Shutters.Done = c.ShuttersIdle ? 1 : 0;
    // One answer more than the frame needs shows whether the frame took too many.
    std::vector<uint16_t> draws = c.Draws;
    draws.push_back(3);
    RandomScript(draws.data(), draws.size());
    RandomEvents();
    for (int k = 0; k < 4; ++k) {
      const bool expectIdle = c.EventsIdle[k] && k != c.Restarted;
      EXPECT_EQ(Events(k)->Done != 0, expectIdle) << "event " << k;
    }
    EXPECT_EQ(WindowChild.Done != 0, c.WindowChildIdle);
    EXPECT_EQ(Shutters.Done != 0, c.ShuttersIdle);
    EXPECT_EQ(Random(4), 3) << "the frame drew a different number of times";
  }
}

TEST_F(RandomEventsTest, TheEventsAreDrawnEveryFrameBeforeTheChance) {
  // All four play from the start: each frame draws each of them once.
  std::vector<uint16_t> draws(30, 50);
  RandomScript(draws.data(), draws.size());
  for (int frame = 1; frame <= 24; ++frame) {
    RandomEvents();
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(Events(k)->Done != 0, frame == 24) << "event " << k << " frame " << frame;
    }
  }
  // Their last frames stay on the screen.
  for (int k = 0; k < 4; ++k) {
    const Animation& e = *Events(k);
    EXPECT_EQ(0, std::memcmp(Screen + e.Y * ScreenWidth + e.X, e.Frames + 3 * e.FrameSize, 9));
  }
}

TEST_F(RandomEventsTest, ARestartedEventPlaysAgainFromItsFirstFrame) {
  std::vector<uint16_t> draws(24, 50);
  draws.push_back(1);
  draws.push_back(1);
  for (int i = 0; i < 30; ++i) draws.push_back(50);
  RandomScript(draws.data(), draws.size());
  for (int frame = 0; frame < 24; ++frame) RandomEvents();
  ASSERT_NE(WindowShadow.Done, 0);
  RandomEvents();   // restarted, drawn from the next frame on
  EXPECT_EQ(WindowShadow.Done, 0);
  EXPECT_EQ(WindowShadow.Frame, 0);
  for (int frame = 0; frame < 23; ++frame) RandomEvents();
  EXPECT_EQ(WindowShadow.Done, 0);
  RandomEvents();
  EXPECT_NE(WindowShadow.Done, 0);
  EXPECT_NE(WindowEyes.Done, 0);
}

}  // namespace
