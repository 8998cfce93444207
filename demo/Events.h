// Scene events: the passing figure and the random events of the main scene.
#pragma once

#include <cstdint>

#include "demo/Animation.h"

extern Animation WalkerWalk, WalkerStand;
extern Animation EventAnim0, EventAnim1, EventAnim2, EventAnim3;
extern Animation ChanceC, ChanceE;

extern bool WalkerIdle;
extern int16_t WalkerX;
extern int16_t WalkerPause;
extern int16_t WalkerStandTime;

void WalkerStep();
void RandomEvents();
