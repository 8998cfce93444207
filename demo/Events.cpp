// The passing figure and the small random events of the main scene.
#include "demo/Events.h"

#include "platform/Pc.h"

Animation WalkerWalk, WalkerStand;
Animation WindowEyes, WindowShadow, DoorLamp, ShutterHearts;
Animation WindowChild, Shutters;

bool WalkerIdle;
int16_t WalkerX;
int16_t WalkerPause;
int16_t WalkerStandTime;

namespace {
constexpr int16_t WalkerStopX = 224;
constexpr int16_t WalkerWait = 50;
}  // namespace

void WalkerStep() {
  // The pause plays the walking frames in place, whatever the idle flag says.
  if (WalkerPause > 0) {
    --WalkerPause;
    RestoreAnimation(WalkerWalk);
    DrawAnimation(WalkerWalk);
    return;
  }
  if (WalkerIdle) return;

  // Both animations share one place, so WalkerWalk's save buffer serves them both.
  RestoreAnimation(WalkerWalk);
  WalkerWalk.X = WalkerX;
  WalkerStand.X = WalkerX;

  if (WalkerX == WalkerStopX && WalkerStandTime == 0) {
    WalkerStandTime = WalkerWait;
    WalkerPause = WalkerWait;
    DrawAnimation(WalkerWalk);
    return;
  }

  if (WalkerStandTime > 0) {
    DrawAnimation(WalkerStand);
    --WalkerStandTime;
  } else {
    DrawAnimation(WalkerWalk);
  }

  if (WalkerStandTime == 0) {
    --WalkerX;
    if (WalkerX < WalkerStopX) --WalkerX;
  }
  if (WalkerX < -50) {
    WalkerIdle = true;
    WalkerX = 320;
  }
}

void RandomEvents() {
  DrawAnimation(WindowEyes);
  DrawAnimation(WindowShadow);
  DrawAnimation(DoorLamp);
  DrawAnimation(ShutterHearts);

  if (Random(100) > 1) return;
  // The two outer events lie in the windows of larger animations and wait until those
  // are idle.
  switch (Random(4)) {
    case 0:
      if (WindowEyes.Done != 0 && WindowChild.Done != 0) WindowEyes.Done = 0;
      break;
    case 1:
      if (WindowShadow.Done != 0) WindowShadow.Done = 0;
      break;
    case 2:
      if (DoorLamp.Done != 0) DoorLamp.Done = 0;
      break;
    case 3:
      if (ShutterHearts.Done != 0 && Shutters.Done != 0) ShutterHearts.Done = 0;
      break;
    default:
      break;
  }
}
