// Palette fades: one step a frame from a start palette toward a target.
#pragma once

#include <cstdint>

#include "screen/Screen.h"

struct PaletteFade {
  Palette Current;
  Palette Target;
  uint16_t Speed;
  uint16_t Counter;
  uint16_t FirstByte;
  uint16_t LastByte;
  bool Done;
};

void StartFade(PaletteFade& fade, const Palette& start, const Palette& target,
               uint8_t firstColour, uint8_t lastColour, uint8_t speed);
void FadeStep(PaletteFade& fade);
