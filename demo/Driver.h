// The demo driver: the program-wide values every scene relies on, and the sequence.
#pragma once

#include <cstdint>

#include "screen/Screen.h"

constexpr uint16_t DeviceSoundBlaster = 2;
constexpr uint16_t DeviceNoSound = 4;

extern uint16_t SoundDevice;
extern const Palette BlackPalette;

// Start-up alone: the probe, the sound device choice, the graphics mode.
void DemoStartUp();
// Start-up, the scenes in order; returns when the show has ended.
void DemoDriver();
