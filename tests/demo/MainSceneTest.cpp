// The main scene in-process: its set-up, and single frames with the generator's draws
// scripted, for the toggles, the chance restarts and the animations' first plays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "demo/Driver.h"
#include "demo/Events.h"
#include "demo/Scenes.h"
#include "demo/ShowData.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/host/Host.h"
#include "support/Files.h"
#include "support/MachineReset.h"

namespace {

// One frame's answers of the generator, in the order the frame asks; 1 (or 50 for the
// events' chance) means "not this time".
struct FrameDraws {
  uint16_t Wake = 1, Robin = 1, Snowman = 1, Cat = 1, WindowChild = 1, Shutters = 1, Hare = 1;
  uint16_t PairB = 1, PairA = 1, Event = 50, EventKind = 0;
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
    Draws = {d.Wake, d.Robin, d.Snowman, d.Cat, d.WindowChild, d.Shutters, d.Hare, d.PairB, d.PairA, d.Event};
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
  const ShowData Data;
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
  EXPECT_EQ(FadeIn.Speed, 1);
  EXPECT_EQ(FadeOut.Speed, 2);
  EXPECT_EQ(FadeIn.LastByte, 79 * 3 + 2);
  EXPECT_EQ(FadeOut.LastByte, 79 * 3 + 2);
}

TEST_F(MainSceneTest, ChanceEsLastFramesComeFromTheNextBand) {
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
  SetUpMainScene();
  FrameDraws pairA;
  pairA.PairA = 0;
  FrameDraws pairB;
  pairB.PairB = 0;

  RunFrame(pairA);
  EXPECT_EQ(PresentOpens.Done, 0) << "the first toggle of pair A starts its first member";
  EXPECT_EQ(PresentCloses.Done, 1);
  RunFrame(pairB);
  EXPECT_EQ(CellarLampOn.Done, 0) << "the first toggle of pair B starts its first member";
  EXPECT_EQ(CellarLampOff.Done, 1);

  // PresentOpens plays for a while, then the toggle freezes it half-way.
  for (int i = 0; i < 20; ++i) RunFrame();
  EXPECT_EQ(PresentOpens.Frame * 9 + PresentOpens.DelayCount, 21);
  // The toggle's frame draws it once more before the toggle.
  RunFrame(pairA);
  const int16_t frozenFrame = PresentOpens.Frame;
  const int16_t frozenCount = PresentOpens.DelayCount;
  EXPECT_EQ(frozenFrame * 9 + frozenCount, 22);
  EXPECT_EQ(PresentOpens.Done, 1);
  EXPECT_EQ(PresentCloses.Done, 0);
  for (int i = 0; i < 5; ++i) RunFrame();
  EXPECT_EQ(PresentOpens.Frame, frozenFrame);
  EXPECT_EQ(PresentOpens.DelayCount, frozenCount);
  EXPECT_EQ(PresentCloses.Frame * 9 + PresentCloses.DelayCount, 5);

  // The next toggle restarts PresentOpens where it stopped, though PresentCloses still plays.
  RunFrame(pairA);
  EXPECT_EQ(PresentOpens.Done, 0);
  EXPECT_EQ(PresentCloses.Done, 1);
  RunFrame();
  EXPECT_EQ(PresentOpens.Frame * 9 + PresentOpens.DelayCount, frozenFrame * 9 + frozenCount + 1);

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
    // Restarted after this frame's draws: drawn from the next frame on.
    EXPECT_EQ(c.Anim->Frame, 0);
    EXPECT_EQ(c.Anim->DelayCount, 0);
    RunFrame();
    RunFrame();
    EXPECT_EQ(c.Anim->Frame * (c.Anim->Delay + 1) + c.Anim->DelayCount, 2);
    // A second hit while it plays changes nothing.
    RunFrame(hit);
    EXPECT_EQ(c.Anim->Done, 0);
    EXPECT_EQ(c.Anim->Frame * (c.Anim->Delay + 1) + c.Anim->DelayCount, 3);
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

TEST_F(MainSceneTest, FrontLoopStandsInFrontOfThePassingFigure) {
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

TEST_F(MainSceneTest, FrontLoopLeavesNothingOfItsEarlierFrames) {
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

TEST_F(MainSceneTest, TheSeventeenAnimationsAreCutAsTheSceneLaysThemOut) {
  struct Row {
    const char* Name;
    const Animation* Anim;
    int16_t X, Y, Delay, Frames, SheetX, SheetY, Width, Height;
    uint8_t Mode, Once, IdleAtStart;
  };
  const std::vector<Row> rows = {
      {"FrontTree", &FrontTree, 272, 99, 4, 8, 0, 44, 32, 28, 0, 0, 0},
      {"WalkerWalk", &WalkerWalk, 223, 75, 3, 3, 0, 0, 49, 37, 0, 0, 0},
      {"WalkerStand", &WalkerStand, 223, 75, 3, 3, 147, 0, 49, 37, 0, 0, 0},
      {"Snowman", &Snowman, 254, 109, 8, 8, 0, 73, 25, 18, 1, 1, 1},
      {"WindowEyes", &WindowEyes, 95, 96, 5, 4, 0, 91, 9, 4, 1, 1, 0},
      {"WindowShadow", &WindowShadow, 124, 95, 5, 4, 36, 91, 9, 4, 1, 1, 0},
      {"DoorLamp", &DoorLamp, 179, 98, 5, 4, 72, 91, 9, 4, 1, 1, 0},
      {"ShutterHearts", &ShutterHearts, 206, 96, 5, 4, 108, 91, 9, 4, 1, 1, 0},
      {"Robin", &Robin, 43, 91, 14, 16, 0, 95, 14, 9, 1, 1, 1},
      {"PresentOpens", &PresentOpens, 228, 117, 8, 7, 87, 146, 28, 22, 1, 1, 1},
      {"PresentCloses", &PresentCloses, 228, 117, 8, 8, 84, 168, 28, 22, 1, 1, 1},
      {"WindowChild", &WindowChild, 92, 94, 15, 6, 0, 104, 15, 20, 1, 1, 1},
      {"Cat", &Cat, 178, 96, 15, 18, 90, 104, 11, 18, 1, 1, 1},
      {"Shutters", &Shutters, 196, 92, 15, 14, 0, 124, 29, 22, 1, 1, 1},
      {"Hare", &Hare, 113, 115, 10, 12, 0, 190, 7, 9, 1, 1, 1},
      {"CellarLampOn", &CellarLampOn, 153, 105, 7, 2, 144, 91, 7, 4, 1, 1, 1},
      {"CellarLampOff", &CellarLampOff, 153, 105, 7, 2, 158, 91, 7, 4, 1, 1, 1},
  };
  SetUpMainScene();
  const MadePicture sheet = SheetPicture();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Animation& a = *row.Anim;
    EXPECT_EQ(a.X, row.X);
    EXPECT_EQ(a.Y, row.Y);
    EXPECT_EQ(a.Delay, row.Delay);
    EXPECT_EQ(a.LastFrame, row.Frames - 1);
    EXPECT_EQ(a.Width, row.Width);
    EXPECT_EQ(a.Height, row.Height);
    EXPECT_EQ(a.Mode, row.Mode);
    EXPECT_EQ(a.Once, row.Once);
    EXPECT_EQ(a.Done, row.IdleAtStart);
    // The first frame is the sheet's rectangle at the row's sheet position.
    for (int r = 0; r < row.Height; ++r) {
      for (int c = 0; c < row.Width; ++c) {
        ASSERT_EQ(a.Frames[r * row.Width + c], sheet.Pixels[(row.SheetY + r) * ScreenWidth + row.SheetX + c])
            << "row " << r << ", column " << c;
      }
    }
  }
}

TEST_F(MainSceneTest, TheScrollersRunInTheirBandsUnderOpaqueEndCaps) {
  SetUpMainScene();
  EXPECT_EQ(TopScroller.BandOffset, 7 * ScreenWidth);
  EXPECT_EQ(TopScroller.Speed, 2);
  EXPECT_EQ(TopScroller.Colour, 48);
  EXPECT_EQ(TopScroller.Text, TopText);
  EXPECT_EQ(BottomScroller.BandOffset, 177 * ScreenWidth);
  EXPECT_EQ(BottomScroller.Speed, 3);
  EXPECT_EQ(BottomScroller.Colour, 64);
  EXPECT_EQ(BottomScroller.Text, BottomText);
  EXPECT_EQ(TopScroller.GlyphData, SceneFont.Glyphs);
  EXPECT_EQ(BottomScroller.GlyphData, SceneFont.Glyphs);

  for (int frame = 0; frame < 3; ++frame) {
    RunFrame();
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
