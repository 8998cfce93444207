// The opening scenes and the main scene.
#pragma once

#include <cstdint>

#include "demo/Animation.h"
#include "demo/VillageLayout.h"
#include "screen/Fade.h"
#include "screen/Font.h"
#include "screen/Screen.h"
#include "screen/Scroller.h"

void IntroScene();
void LogoScene();
void MainScene();

// The main scene in its pieces: the set-up before the first frame, and the drawing
// work of one frame (everything between the retrace wait and the exit fade).
void SetUpMainScene();
void DrawMainFrame();

// The main scene's state, program-wide for the whole run.
extern Picture Background, SpriteSheet;
extern Font SceneFont;
extern ScrollText TopText, BottomText;
extern Scroller TopScroller, BottomScroller;
extern Palette ScenePalette;
extern PaletteFade FadeIn, FadeOut;
extern uint16_t MusicVolume;
extern Animation FrontTree, Snowman, Robin, Cat, Hare;
extern Animation PresentOpens, PresentCloses, CellarLampOn, CellarLampOff;
// Which member of pair A (the present) and of pair B (the cellar lamp) the next toggle
// starts.
extern bool PairAToggle, PairBToggle;

// The record of each animation of the village's layout.
Animation& SceneAnimation(VillageAnimation which);
