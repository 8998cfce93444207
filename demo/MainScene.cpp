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
Animation FrontLoop, ChanceA, ChanceB, ChanceD, ChanceF;
Animation PairA1, PairA2, PairB1, PairB2;
bool PairAToggle, PairBToggle;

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

  //                                   x    y  dly frm  shx  shy   w   h mode once
  InitAnimation(FrontLoop,   SpriteSheet, 272,  99,  4,  8,   0,  44, 32, 28, 0, 0);
  InitAnimation(WalkerWalk,  SpriteSheet, 223,  75,  3,  3,   0,   0, 49, 37, 0, 0);
  InitAnimation(WalkerStand, SpriteSheet, 223,  75,  3,  3, 147,   0, 49, 37, 0, 0);
  InitAnimation(ChanceA,     SpriteSheet, 254, 109,  8,  8,   0,  73, 25, 18, 1, 1);
  InitAnimation(EventAnim0,  SpriteSheet,  95,  96,  5,  4,   0,  91,  9,  4, 1, 1);
  InitAnimation(EventAnim1,  SpriteSheet, 124,  95,  5,  4,  36,  91,  9,  4, 1, 1);
  InitAnimation(EventAnim2,  SpriteSheet, 179,  98,  5,  4,  72,  91,  9,  4, 1, 1);
  InitAnimation(EventAnim3,  SpriteSheet, 206,  96,  5,  4, 108,  91,  9,  4, 1, 1);
  InitAnimation(ChanceB,     SpriteSheet,  43,  91, 14, 16,   0,  95, 14,  9, 1, 1);
  InitAnimation(PairA1,      SpriteSheet, 228, 117,  8,  7,  87, 146, 28, 22, 1, 1);
  InitAnimation(PairA2,      SpriteSheet, 228, 117,  8,  8,  84, 168, 28, 22, 1, 1);
  InitAnimation(ChanceC,     SpriteSheet,  92,  94, 15,  6,   0, 104, 15, 20, 1, 1);
  InitAnimation(ChanceD,     SpriteSheet, 178,  96, 15, 18,  90, 104, 11, 18, 1, 1);
  InitAnimation(ChanceE,     SpriteSheet, 196,  92, 15, 14,   0, 124, 29, 22, 1, 1);
  InitAnimation(ChanceF,     SpriteSheet, 113, 115, 10, 12,   0, 190,  7,  9, 1, 1);
  InitAnimation(PairB1,      SpriteSheet, 153, 105,  7,  2, 144,  91,  7,  4, 1, 1);
  InitAnimation(PairB2,      SpriteSheet, 153, 105,  7,  2, 158,  91,  7,  4, 1, 1);

  for (Animation* idle : {&ChanceA, &ChanceB, &ChanceC, &ChanceD, &ChanceE, &ChanceF, &PairA1,
                          &PairA2, &PairB1, &PairB2}) {
    idle->Done = 1;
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
  DrawAnimation(FrontLoop);
  RestoreAnimation(FrontLoop);
  DrawAnimation(WalkerWalk);
  RestoreAnimation(WalkerWalk);

  // Keys typed during the opening scenes do not end the show.
  while (KeyPressed()) ReadKey();
}

void DrawMainFrame() {
  RestoreAnimation(FrontLoop);
  if (Random(4000) == 0) {
    if (WalkerIdle) TraceEvent("walker");
    WalkerIdle = false;
  }
  WalkerStep();
  DrawAnimation(FrontLoop);

  FadeStep(FadeIn);

  ScrollStep(BottomScroller);
  DrawEndCaps(177, BottomColour);
  ScrollStep(TopScroller);
  DrawEndCaps(7, TopColour);

  for (Animation* anim : {&ChanceA, &ChanceB, &PairA2, &PairA1, &ChanceC, &ChanceD, &ChanceE,
                          &ChanceF, &PairB1, &PairB2}) {
    DrawAnimation(*anim);
  }

  // Each chance is its own draw of the generator, always in this order.
  if (Random(1000) == 0) ChanceB.Done = 0;
  if (Random(500) == 0) ChanceA.Done = 0;
  if (Random(4000) == 0) ChanceD.Done = 0;
  if (Random(4000) == 0) ChanceC.Done = 0;
  if (Random(4000) == 0) ChanceE.Done = 0;
  if (Random(1000) == 0) ChanceF.Done = 0;
  if (Random(2000) == 0) TogglePair(PairBToggle, PairB1, PairB2);
  if (Random(700) == 0) TogglePair(PairAToggle, PairA2, PairA1);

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
