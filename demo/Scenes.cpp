// The opening scenes: the intro picture with its own music, then the logo.
#include "demo/Scenes.h"

#include "demo/Driver.h"
#include "linkfile/LinkFile.h"
#include "music/Music.h"
#include "platform/Trace.h"
#include "screen/Fade.h"
#include "screen/Pcx.h"
#include "screen/Screen.h"

namespace {
// Each opening scene's state lives only while it runs, but the fades are big; keeping
// them here spares the small stack.
Picture ScenePicture;
Palette OpeningPalette;
PaletteFade OpeningFadeIn;
PaletteFade OpeningFadeOut;
}  // namespace

void IntroScene() {
  TraceEvent("scene intro");
  LinkFileName = "INTRO.DAT";
  LoadPCX(ScenePicture, "INTRO.PCX");
  StartModule(SoundDevice, "INTRO.DAT");
  CopyPalette(ScenePicture, OpeningPalette);
  SetPalette(BlackPalette);
  StartFade(OpeningFadeIn, BlackPalette, OpeningPalette, 0, 15, 2);
  StartFade(OpeningFadeOut, OpeningPalette, BlackPalette, 0, 15, 2);
  ShowPicture(ScenePicture);

  // The key is looked at first and left waiting, so an early key ends the wait only
  // once the picture is fully in.
  bool keyWaiting;
  do {
    WaitRetrace();
    FadeStep(OpeningFadeIn);
    keyWaiting = KeyPressed();
  } while (!(keyWaiting && OpeningFadeIn.Done));
  ReadKey();

  for (int n = 127; n >= 0; --n) {
    WaitRetrace();
    FadeStep(OpeningFadeOut);
    if (MusicOn) {
      const auto volume = static_cast<uint16_t>(2 * n);
      SetMusicVolume(volume, volume, volume, volume);
    }
  }
  if (MusicOn) StopMusic();
  FreePicture(ScenePicture);
}

void LogoScene() {
  TraceEvent("scene logo");
  LinkFileName = "BRIMWEL.DAT";
  StartModule(SoundDevice, "BRIMWEL.DAT");
  if (MusicOn) SetMusicVolume(150, 150, 150, 150);
  LoadPCX(ScenePicture, "TALVIKS.PCX");
  SetPalette(BlackPalette);
  CopyPalette(ScenePicture, OpeningPalette);
  StartFade(OpeningFadeIn, BlackPalette, OpeningPalette, 0, 79, 1);
  StartFade(OpeningFadeOut, OpeningPalette, BlackPalette, 0, 79, 1);
  ShowPicture(ScenePicture);

  for (int counter = 0; counter <= 160; ++counter) {
    WaitRetrace();
    FadeStep(OpeningFadeIn);
  }
  do {
    WaitRetrace();
    FadeStep(OpeningFadeOut);
  } while (!OpeningFadeOut.Done);
  FreePicture(ScenePicture);
}
