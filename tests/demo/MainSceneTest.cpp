// The main scene in-process: its set-up, and single frames with the generator's draws
// scripted, for the toggles, the chance restarts and the animations' first plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "demo/Driver.h"
#include "demo/Events.h"
#include "demo/Scenes.h"
#include "demo/ShowData.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "host/Host.h"
#include "support/Files.h"
#include "support/MachineReset.h"

namespace {

// One frame's answers of the generator, in the order the frame asks; 1 (or 50 for the
// events' chance) means "not this time".
struct FrameDraws {
  uint16_t Wake = 1, Robin = 1, Snowman = 1, Cat = 1, WindowChild = 1, Shutters = 1, Hare = 1;
  uint16_t CellarLamp = 1, Present = 1, Event = 50, EventKind = 0;
};

class MainSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    if (Directory().empty()) {
      Directory() = MakeTempDirectory("mainscene");
      WriteMainSceneFiles(Directory(), Data);
    }
    DosSetDataDirectory(Directory());
    LinkFileName.clear();
  }
  void TearDown() override {
    RandomScript(nullptr, 0);
    DosSetDataDirectory("");
  }
  static std::string& Directory() {
    static std::string directory;
    return directory;
  }

  // Runs the frame's drawing work with exactly these draws; fails if it asked for more
  // or fewer.
  static void RunFrame(const FrameDraws& d = {}) {
    Draws = {d.Wake, d.Robin, d.Snowman, d.Cat, d.WindowChild, d.Shutters, d.Hare, d.CellarLamp, d.Present, d.Event};
    if (d.Event <= 1) Draws.push_back(d.EventKind);
    Draws.push_back(Sentinel);
    RandomScript(Draws.data(), Draws.size());
    DrawMainFrame();
    ASSERT_EQ(Random(Sentinel + 1), Sentinel) << "the frame drew the generator a different number of times";
    RandomScript(nullptr, 0);
  }

  static std::vector<uint8_t> ScreenRect(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels;
    for (int r = 0; r < height; ++r) {
      pixels.insert(pixels.end(), Screen + (y + r) * ScreenWidth + x, Screen + (y + r) * ScreenWidth + x + width);
    }
    return pixels;
  }
  static std::vector<uint8_t> BackgroundRect(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels;
    for (int r = 0; r < height; ++r) {
      const uint8_t* row = Background + PaletteBytes + (y + r) * ScreenWidth + x;
      pixels.insert(pixels.end(), row, row + width);
    }
    return pixels;
  }

  static constexpr uint16_t Sentinel = 12345;
  static inline std::vector<uint16_t> Draws;
  const ShowData Data{};
};

TEST_F(MainSceneTest, TheSetUpLeavesTheSceneReadyAndDark) {
  BiosKeyboardPush(' ', ScanCode::Space);
  BiosKeyboardPush(0, ScanCode::F1);
  BiosKeyboardPush('x', 0x2D);
  SetUpMainScene();
  EXPECT_FALSE(KeyPressed()) << "the opening scenes' keys are discarded";

  for (const Animation* idle : {&Snowman, &Robin, &WindowChild, &Cat, &Shutters, &Hare, &PresentOpens,
                                &PresentCloses, &CellarLampOn, &CellarLampOff}) {
    EXPECT_EQ(idle->Done, 1);
    EXPECT_EQ(idle->Frame, 0);
  }
  for (const Animation* playing : {&FrontTree, &WalkerWalk, &WalkerStand, &WindowEyes, &WindowShadow,
                                   &DoorLamp, &ShutterHearts}) {
    EXPECT_EQ(playing->Done, 0);
  }
  // The save buffers were filled by one draw each, which counts towards the delay.
  EXPECT_EQ(FrontTree.DelayCount, 1);
  EXPECT_EQ(WalkerWalk.DelayCount, 1);
  EXPECT_EQ(WalkerStand.DelayCount, 0);
  EXPECT_TRUE(PairBToggle);
  EXPECT_FALSE(PairAToggle);
  EXPECT_TRUE(WalkerIdle);
  EXPECT_EQ(WalkerX, 320);
  EXPECT_EQ(WalkerPause, 0);
  EXPECT_EQ(WalkerStandTime, 0);
  EXPECT_EQ(MusicVolume, 150);

  // The background stands on the screen untouched, and every colour is black.
  const MadePicture background = BackgroundPicture(Data);
  EXPECT_EQ(std::vector<uint8_t>(Screen, Screen + ScreenBytes), background.Pixels);
  EXPECT_EQ(std::vector<uint8_t>(DacTable(), DacTable() + 768), std::vector<uint8_t>(768, 0));
  EXPECT_EQ(0, std::memcmp(ScenePalette, background.Palette.data(), 768));
}

TEST_F(MainSceneTest, TheFadeInBrightensColoursZeroTo79ByOneUnitAFrame) {
  SetUpMainScene();
  // A fade shows its colours before it moves them: the first frame is still black, the
  // second shows 1 wherever the picture has light, the third 2; colours 80 on stay black.
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    RunFrame();
    const uint8_t* shown = DacTable();
    int lit = 0;
    for (int i = 0; i < 768; ++i) {
      const int expected = i < 240 ? std::min<int>(ScenePalette[i], frame - 1) : 0;
      ASSERT_EQ(shown[i], expected) << "byte " << i;
      lit += shown[i] != 0 ? 1 : 0;
    }
    EXPECT_EQ(lit > 0, frame > 1);
  }
}

TEST_F(MainSceneTest, TheShuttersLastFramesComeFromTheNextBand) {
  SetUpMainScene();
  const MadePicture sheet = SheetPicture();
  for (int f = 0; f < 14; ++f) {
    const int sheetX = f < 11 ? f * 29 : (f - 11) * 29;
    const int sheetY = f < 11 ? 124 : 146;
    for (int r = 0; r < 22; ++r) {
      ASSERT_EQ(0, std::memcmp(Shutters.Frames + f * Shutters.FrameSize + r * 29,
                               sheet.Pixels.data() + (sheetY + r) * 320 + sheetX, 29))
          << "frame " << f << " row " << r;
    }
  }
}

TEST_F(MainSceneTest, TheTogglesStartTheMemberTheToggleBeforeMadeIdle) {
  // Both members of the present's pair show each frame for 9 draws.
  SetUpMainScene();
  FrameDraws pairA;
  pairA.Present = 0;
  FrameDraws pairB;
  pairB.CellarLamp = 0;

  RunFrame(pairA);
  EXPECT_EQ(PresentOpens.Done, 0) << "the first toggle of the present's pair starts its first member";
  EXPECT_EQ(PresentCloses.Done, 1);
  RunFrame(pairB);
  EXPECT_EQ(CellarLampOn.Done, 0) << "the first toggle of the cellar lamp's pair starts its first member";
  EXPECT_EQ(CellarLampOff.Done, 1);

  // PresentOpens plays for a while, then the toggle freezes it half-way.
  // 21 draws so far: two whole frames and three draws of the third.
  for (int i = 0; i < 20; ++i) RunFrame();
  EXPECT_EQ(PresentOpens.Frame, 2);
  EXPECT_EQ(PresentOpens.DelayCount, 3);
  // The toggle's frame draws it once more before the toggle.
  RunFrame(pairA);
  EXPECT_EQ(PresentOpens.Frame, 2);
  EXPECT_EQ(PresentOpens.DelayCount, 4);
  EXPECT_EQ(PresentOpens.Done, 1);
  EXPECT_EQ(PresentCloses.Done, 0);
  for (int i = 0; i < 5; ++i) RunFrame();
  EXPECT_EQ(PresentOpens.Frame, 2) << "frozen where the toggle stopped it";
  EXPECT_EQ(PresentOpens.DelayCount, 4);
  EXPECT_EQ(PresentCloses.Frame, 0);
  EXPECT_EQ(PresentCloses.DelayCount, 5);

  // The next toggle restarts PresentOpens where it stopped, though PresentCloses still plays.
  RunFrame(pairA);
  EXPECT_EQ(PresentOpens.Done, 0);
  EXPECT_EQ(PresentCloses.Done, 1);
  RunFrame();
  EXPECT_EQ(PresentOpens.Frame, 2);
  EXPECT_EQ(PresentOpens.DelayCount, 5);

  RunFrame(pairB);
  EXPECT_EQ(CellarLampOn.Done, 1);
  EXPECT_EQ(CellarLampOff.Done, 0);
  RunFrame(pairB);
  EXPECT_EQ(CellarLampOn.Done, 0);
  EXPECT_EQ(CellarLampOff.Done, 1);
}

struct ChanceCase {
  const char* Name;
  uint16_t FrameDraws::*Draw;
  Animation* Anim;
};

TEST_F(MainSceneTest, EachChanceRestartsItsAnimationOnlyWhenItIsIdle) {
  const std::vector<ChanceCase> cases = {
      {"Snowman", &FrameDraws::Snowman, &Snowman}, {"Robin", &FrameDraws::Robin, &Robin},
      {"WindowChild", &FrameDraws::WindowChild, &WindowChild}, {"Cat", &FrameDraws::Cat, &Cat},
      {"Shutters", &FrameDraws::Shutters, &Shutters}, {"Hare", &FrameDraws::Hare, &Hare},
  };
  for (const ChanceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetMachine();
    SetUpMainScene();
    FrameDraws hit;
    hit.*c.Draw = 0;
    RunFrame(hit);
    for (const ChanceCase& other : cases) {
      EXPECT_EQ(other.Anim->Done, other.Anim == c.Anim ? 0 : 1) << other.Name;
    }
    // Restarted after this frame's draws: drawn from the next frame on. Each of them
    // shows its first frame for at least nine draws.
    EXPECT_EQ(c.Anim->Frame, 0);
    EXPECT_EQ(c.Anim->DelayCount, 0);
    RunFrame();
    RunFrame();
    EXPECT_EQ(c.Anim->Frame, 0);
    EXPECT_EQ(c.Anim->DelayCount, 2);
    // A second hit while it plays changes nothing.
    RunFrame(hit);
    EXPECT_EQ(c.Anim->Done, 0);
    EXPECT_EQ(c.Anim->Frame, 0);
    EXPECT_EQ(c.Anim->DelayCount, 3);
  }
}

TEST_F(MainSceneTest, IdleAnimationsDrawNothingAndTheEventsPlayOnceAtTheStart) {
  SetUpMainScene();
  for (int frame = 1; frame <= 24; ++frame) {
    RunFrame();
    for (const Animation* e : {&WindowEyes, &WindowShadow, &DoorLamp, &ShutterHearts}) {
      ASSERT_EQ(e->Done, frame == 24 ? 1 : 0) << "frame " << frame;
    }
  }
  // Robin's and Hare's places show nothing but the background.
  EXPECT_EQ(ScreenRect(43, 91, 14, 9), BackgroundRect(43, 91, 14, 9));
  EXPECT_EQ(ScreenRect(113, 115, 7, 9), BackgroundRect(113, 115, 7, 9));
  for (const Animation* idle : {&Snowman, &Robin, &WindowChild, &Cat, &Shutters, &Hare, &PresentOpens,
                                &PresentCloses, &CellarLampOn, &CellarLampOff}) {
    EXPECT_EQ(idle->Frame, 0);
    EXPECT_EQ(idle->DelayCount, 0);
  }
  // The events' last frames stay; an event restarted draws again from its first frame.
  FrameDraws event;
  event.Event = 1;
  event.EventKind = 2;
  RunFrame(event);
  EXPECT_EQ(DoorLamp.Done, 0);
  RunFrame();
  EXPECT_EQ(ScreenRect(179, 98, 9, 4), std::vector<uint8_t>(DoorLamp.Frames, DoorLamp.Frames + 36));
}

TEST_F(MainSceneTest, TheWakeUpStartsAPassOnlyFromIdle) {
  SetUpMainScene();
  FrameDraws wake;
  wake.Wake = 0;
  RunFrame(wake);
  EXPECT_FALSE(WalkerIdle);
  EXPECT_EQ(WalkerX, 319) << "the first step of the pass is taken in the frame it was woken";
  for (int i = 0; i < 100; ++i) RunFrame(i % 3 == 0 ? wake : FrameDraws{});
  EXPECT_EQ(WalkerX, 224);
  EXPECT_EQ(WalkerPause, 46);
}

TEST_F(MainSceneTest, TheFrontTreeStandsInFrontOfThePassingFigure) {
  SetUpMainScene();
  FrameDraws wake;
  wake.Wake = 0;
  RunFrame(wake);
  // Walk the figure in until it overlaps FrontTree (x 272 .. 303, y 99 .. 126).
  for (int i = 0; i < 60; ++i) RunFrame();
  ASSERT_LT(WalkerWalk.X + WalkerWalk.Width, 320);
  // Where FrontTree's current frame has a pixel, the screen shows FrontTree's pixel.
  const int16_t shown = FrontTree.Frame == 0 && FrontTree.DelayCount == 0
                            ? FrontTree.LastFrame
                            : static_cast<int16_t>(FrontTree.DelayCount == 0 ? FrontTree.Frame - 1 : FrontTree.Frame);
  const uint8_t* frame = FrontTree.Frames + shown * FrontTree.FrameSize;
  int checked = 0;
  for (int r = 0; r < 28; ++r) {
    for (int c = 0; c < 32; ++c) {
      const uint8_t pixel = frame[r * 32 + c];
      if (pixel != 0 && 99 + r < 75 + 37 && 272 + c >= WalkerWalk.X) {
        ASSERT_EQ(Screen[(99 + r) * 320 + 272 + c], pixel);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace

namespace {

TEST_F(MainSceneTest, TheFrontTreeLeavesNothingOfItsEarlierFrames) {
  SetUpMainScene();
  const MadePicture background = BackgroundPicture(Data);
  // The figure stays idle, so only FrontTree's current frame lies over the background
  // in its rectangle; its frames' holes differ, so a missed restore leaves a trace.
  for (int i = 0; i < 3 * (FrontTree.Delay + 1); ++i) {
    const int16_t shown = FrontTree.Frame;
    RunFrame();
    const uint8_t* frame = FrontTree.Frames + shown * FrontTree.FrameSize;
    for (int r = 0; r < FrontTree.Height; ++r) {
      for (int c = 0; c < FrontTree.Width; ++c) {
        const int offset = (FrontTree.Y + r) * ScreenWidth + FrontTree.X + c;
        const uint8_t pixel = frame[r * FrontTree.Width + c];
        ASSERT_EQ(Screen[offset], pixel != 0 ? pixel : background.Pixels[offset])
            << "frame " << i << ", row " << r << ", column " << c;
      }
    }
  }
}

TEST_F(MainSceneTest, ColourZeroIsSetTwiceAFrameAndOneKeyIsTaken) {
  // The key comes in frame 100, after the fade-in's 64 frames; the fade-out takes 128
  // frames from there. A second key during the fade-out is left for later.
  HostOptions keys;
  keys.Keys = {{100, ' ', ScanCode::Space}, {150, ' ', ScanCode::Space}};
  StartHeadless(keys);
  PortCountersReset();
  MainScene();
  const uint32_t frames = 100 + 128 - 1;
  EXPECT_EQ(RetraceCount(), frames);
  EXPECT_TRUE(KeyPressed()) << "exactly one key is taken at the end";
  EXPECT_EQ(BiosVideoMode(), 0x03);
  // Every load of the colour table selects entry 0 first: the set-up's black palette,
  // two colour-zero loads a frame, the fade-in's 64 steps and the fade-out's 128.
  EXPECT_EQ(PortWrites(DacWriteIndexPort), 1 + 2 * frames + 64 + 128);
  EXPECT_EQ(PortWrites(DacDataPort), 768 + 2 * 3 * frames + (64 + 128) * 80 * 3);
}

}  // namespace

namespace {

TEST_F(MainSceneTest, EveryAnimationOfTheLayoutIsCutIntoARecordOfItsOwn) {
  SetUpMainScene();
  const MadePicture sheet = SheetPicture();
  std::set<const Animation*> records;
  int idle = 0;
  size_t largestBlock = 0;
  for (const AnimationLayout& layout : VillageLayout) {
    SCOPED_TRACE(layout.Name);
    const Animation& a = SceneAnimation(layout.Which);
    EXPECT_TRUE(records.insert(&a).second) << "two names share one record";
    EXPECT_EQ(a.X, layout.X);
    EXPECT_EQ(a.Y, layout.Y);
    EXPECT_EQ(a.Delay, layout.Delay);
    EXPECT_EQ(a.LastFrame, layout.Frames - 1);
    EXPECT_EQ(a.Width, layout.Width);
    EXPECT_EQ(a.Height, layout.Height);
    EXPECT_EQ(a.Mode, layout.Mode);
    EXPECT_EQ(a.Once, layout.Once);
    EXPECT_EQ(a.Done != 0, layout.IdleAtStart);
    idle += a.Done;
    largestBlock = std::max<size_t>(largestBlock, static_cast<size_t>(a.FrameSize) * (a.LastFrame + 1));
    // The first frame is the sheet's rectangle at the layout's sheet position.
    for (int r = 0; r < layout.Height; ++r) {
      for (int c = 0; c < layout.Width; ++c) {
        ASSERT_EQ(a.Frames[r * layout.Width + c],
                  sheet.Pixels[(layout.SheetY + r) * ScreenWidth + layout.SheetX + c])
            << "row " << r << ", column " << c;
      }
    }
  }
  EXPECT_EQ(records.size(), 17u);
  EXPECT_EQ(idle, 10);
  // The shutters' fourteen frames of 29 x 22 are the largest block.
  EXPECT_EQ(largestBlock, 8932u);
}

TEST_F(MainSceneTest, TheScrollersRunInTheirBandsUnderOpaqueEndCaps) {
  SetUpMainScene();
  EXPECT_EQ(TopScroller.Text, TopText);
  EXPECT_EQ(BottomScroller.Text, BottomText);

  for (int frame = 0; frame < 40; ++frame) {
    const std::vector<uint8_t> before(Screen, Screen + ScreenBytes);
    RunFrame();
    // Between the caps each band moves left by its speed: 2 at the top, 3 at the bottom.
    struct Moving {
      int Y, Speed;
    };
    for (const Moving band : {Moving{7, 2}, Moving{177, 3}}) {
      for (int r = 0; r < 16; ++r) {
        for (int x = 16; x < 304 - band.Speed; ++x) {
          const int at = (band.Y + r) * ScreenWidth + x;
          ASSERT_EQ(Screen[at], before[at + band.Speed]) << "band " << band.Y << " row " << r << " x " << x;
        }
      }
    }
    if (frame >= 3) continue;
    struct Band {
      int Y;
      uint8_t Colour;
    };
    for (const Band band : {Band{7, 48}, Band{177, 64}}) {
      SCOPED_TRACE(band.Y);
      const uint8_t* left = SceneFont.Glyphs + (';' - SceneFont.FirstChar) * 256;
      const uint8_t* right = SceneFont.Glyphs + ('<' - SceneFont.FirstChar) * 256;
      for (int k = 0; k < 16; ++k) {
        for (int r = 0; r < 16; ++r) {
          ASSERT_EQ(Screen[(band.Y + r) * ScreenWidth + k], static_cast<uint8_t>(band.Colour + left[k * 16 + r]));
          ASSERT_EQ(Screen[(band.Y + r) * ScreenWidth + 304 + k],
                    static_cast<uint8_t>(band.Colour + right[k * 16 + r]));
        }
      }
    }
  }
}

TEST_F(MainSceneTest, TheEndReleasesTheFontAndTheBackground) {
  HostOptions keys;
  keys.Keys = {{70, ' ', ScanCode::Space}};
  StartHeadless(keys);
  MainScene();
  // First fit: each released block is the first place a block of its size can go.
  const uint8_t* background = Background;
  const uint8_t* glyphs = SceneFont.Glyphs;
  EXPECT_EQ(HeapAlloc(PictureBytes), background);
  EXPECT_EQ(HeapAlloc(GlyphBlockBytes(SceneFont)), glyphs);
}

}  // namespace
