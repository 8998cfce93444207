// The demo driver: start-up, then the show's scenes in order.
#include "demo/Driver.h"

#include "demo/Scenes.h"
#include "music/Probe.h"
#include "platform/Trace.h"

uint16_t SoundDevice = 0;
// Fades in all three scenes start from or end at this palette.
const Palette BlackPalette = {};

void DemoStartUp() {
  // Cleared first, because a nonzero port is what counts as a card found.
  DetectedPort = 0;
  DetectSoundBlaster();
  TraceEvent("probe %x %d", static_cast<unsigned>(DetectedPort), static_cast<int>(DetectedIrq));
  SoundDevice = DetectedPort != 0 ? DeviceSoundBlaster : DeviceNoSound;
  TraceEvent("device %u", static_cast<unsigned>(SoundDevice));
  SetGraphicsMode();
}

void DemoDriver() {
  // Must come first: the opening scenes pass SoundDevice to StartModule.
  DemoStartUp();
  IntroScene();
  LogoScene();
  MainScene();
}
