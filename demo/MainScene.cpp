// The main scene: the background with its animations, two scrollers, the passing
// figure and the random events, until a key fades it all out.
#include "demo/Driver.h"
#include "demo/Events.h"
#include "demo/Scenes.h"
#include "music/Music.h"
#include "platform/Pc.h"
#include "platform/Trace.h"
#include "screen/Pcx.h"

Picture Background, SpriteSheet;
Font SceneFont;
ScrollText TopText, BottomText;
Scroller TopScroller, BottomScroller;
Palette ScenePalette;
PaletteFade FadeIn, FadeOut;
uint16_t MusicVolume;
Animation FrontTree, Snowman, Robin, Cat, Hare;
Animation PresentOpens, PresentCloses, CellarLampOn, CellarLampOff;
bool PairAToggle, PairBToggle;

Animation& SceneAnimation(VillageAnimation which) {
  switch (which) {
    case VillageAnimation::FrontTree: return FrontTree;
    case VillageAnimation::WalkerWalk: return WalkerWalk;
    case VillageAnimation::WalkerStand: return WalkerStand;
    case VillageAnimation::Snowman: return Snowman;
    case VillageAnimation::WindowEyes: return WindowEyes;
    case VillageAnimation::WindowShadow: return WindowShadow;
    case VillageAnimation::DoorLamp: return DoorLamp;
    case VillageAnimation::ShutterHearts: return ShutterHearts;
    case VillageAnimation::Robin: return Robin;
    case VillageAnimation::PresentOpens: return PresentOpens;
    case VillageAnimation::PresentCloses: return PresentCloses;
    case VillageAnimation::WindowChild: return WindowChild;
    case VillageAnimation::Cat: return Cat;
    case VillageAnimation::Shutters: return Shutters;
    case VillageAnimation::Hare: return Hare;
    case VillageAnimation::CellarLampOn: return CellarLampOn;
    case VillageAnimation::CellarLampOff: return CellarLampOff;
  }
  // Every value has its case above (the compiler warns of a missing one).
  return FrontTree;
}

namespace {

constexpr uint8_t TopColour = 48;
constexpr uint8_t BottomColour = 64;

// A toggle starts one member and makes the other idle; the flag says which, and flips.
void TogglePair(bool& toggle, Animation& whenSet, Animation& whenClear) {
  Animation& start = toggle ? whenSet : whenClear;
  Animation& stop = toggle ? whenClear : whenSet;
  start.Done = 0;
  stop.Done = 1;
  toggle = !toggle;
}

void DrawEndCaps(int16_t y, uint8_t colour) {
  DrawText(0, y, ";", SceneFont, true, colour);
  DrawText(304, y, "<", SceneFont, true, colour);
}

}  // namespace

void SetUpMainScene() {
  LoadPCX(Background, "HOMVERD.PCX");
  LoadPCX(SpriteSheet, "ANIM1.PCX");
  LoadFont(SceneFont, "THEFONT.ZGF");
  LoadScrollText(TopText, "SCROLL1.TXT");
  LoadScrollText(BottomText, "SCROLL2.TXT");

  // The layout's order is the order of cutting, so the heap is laid out the same on
  // every run.
  for (const AnimationLayout& l : VillageLayout) {
    InitAnimation(SceneAnimation(l.Which), SpriteSheet, l.X, l.Y, l.Delay, l.Frames, l.SheetX,
                  l.SheetY, l.Width, l.Height, l.Mode, l.Once);
  }
  for (const AnimationLayout& l : VillageLayout) {
    if (l.IdleAtStart) SceneAnimation(l.Which).Done = 1;
  }
  PairBToggle = true;
  PairAToggle = false;

  WalkerIdle = true;
  WalkerX = 320;
  WalkerPause = 0;
  WalkerStandTime = 0;

  InitScroller(TopScroller, SceneFont, 7, TopText, 2, TopColour);
  InitScroller(BottomScroller, SceneFont, 177, BottomText, 3, BottomColour);

  CopyPalette(Background, ScenePalette);
  StartFade(FadeIn, BlackPalette, ScenePalette, 0, 79, 1);
  StartFade(FadeOut, ScenePalette, BlackPalette, 0, 79, 2);
  SetPalette(BlackPalette);
  ShowPicture(Background);

  MusicVolume = 150;
  Randomize();

  // The loop restores these two before it first draws them: fill their save buffers
  // from the bare background.
  DrawAnimation(FrontTree);
  RestoreAnimation(FrontTree);
  DrawAnimation(WalkerWalk);
  RestoreAnimation(WalkerWalk);

  // Keys typed during the opening scenes do not end the show.
  while (KeyPressed()) ReadKey();
}

void DrawMainFrame() {
  RestoreAnimation(FrontTree);
  if (Random(4000) == 0) {
    if (WalkerIdle) TraceEvent("walker");
    WalkerIdle = false;
  }
  WalkerStep();
  DrawAnimation(FrontTree);

  FadeStep(FadeIn);

  ScrollStep(BottomScroller);
  DrawEndCaps(177, BottomColour);
  ScrollStep(TopScroller);
  DrawEndCaps(7, TopColour);

  for (VillageAnimation which : VillageDrawOrder) DrawAnimation(SceneAnimation(which));

  // Each chance is its own draw of the generator, always in this order.
  if (Random(1000) == 0) Robin.Done = 0;
  if (Random(500) == 0) Snowman.Done = 0;
  if (Random(4000) == 0) Cat.Done = 0;
  if (Random(4000) == 0) WindowChild.Done = 0;
  if (Random(4000) == 0) Shutters.Done = 0;
  if (Random(1000) == 0) Hare.Done = 0;
  if (Random(2000) == 0) TogglePair(PairBToggle, CellarLampOn, CellarLampOff);
  if (Random(700) == 0) TogglePair(PairAToggle, PresentCloses, PresentOpens);

  RandomEvents();
}

void MainScene() {
  TraceEvent("scene main");
  SetUpMainScene();

  do {
    SetColourZero(0, 0, 0);
    WaitRetrace();
    SetColourZero(0, 0, 0);

    DrawMainFrame();

    // The key stays waiting, so once the picture is in, the fade-out runs every frame.
    if (KeyPressed() && FadeIn.Done) {
      FadeStep(FadeOut);
      if (MusicVolume >= 2) MusicVolume = static_cast<uint16_t>(MusicVolume - 2);
    }
    if (MusicOn) SetMusicVolume(MusicVolume, MusicVolume, MusicVolume, MusicVolume);
  } while (!FadeOut.Done);

  ReadKey();
  SetTextMode();
  if (MusicOn) StopMusic();
  FreeFont(SceneFont);
  FreePicture(Background);
}
