// Scene events: the passing figure and the random events of the main scene.
#pragma once

#include <cstdint>

#include "demo/Animation.h"

extern Animation WalkerWalk, WalkerStand;
// The four small events, and the two larger animations that two of them lie under.
extern Animation WindowEyes, WindowShadow, DoorLamp, ShutterHearts;
extern Animation WindowChild, Shutters;

extern bool WalkerIdle;
extern int16_t WalkerX;
extern int16_t WalkerPause;
extern int16_t WalkerStandTime;

void WalkerStep();
void RandomEvents();
