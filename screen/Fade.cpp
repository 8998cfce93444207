// A fade shows its colours first and moves them after, so each change step appears on
// the following call.
#include "screen/Fade.h"

#include <cstring>

void StartFade(PaletteFade& fade, const Palette& start, const Palette& target,
               uint8_t firstColour, uint8_t lastColour, uint8_t speed) {
  fade.Speed = speed;
  std::memcpy(fade.Current, start, PaletteBytes);
  std::memcpy(fade.Target, target, PaletteBytes);
  fade.Counter = 0;
  fade.FirstByte = static_cast<uint16_t>(firstColour * 3);
  fade.LastByte = static_cast<uint16_t>(lastColour * 3 + 2);
  fade.Done = false;
}

void FadeStep(PaletteFade& fade) {
  if (fade.Done) return;
  uint32_t sent = fade.LastByte + 1u;
  SetPaletteBytes(fade.Current, static_cast<uint16_t>(sent < PaletteBytes ? sent : PaletteBytes));
  // The counter is 16 bits: a speed of 0 comes round only after 65,536 calls.
  fade.Counter = static_cast<uint16_t>(fade.Counter + 1);
  if (fade.Counter != fade.Speed) return;
  fade.Counter = 0;
  bool changed = false;
  for (uint32_t i = fade.FirstByte; i <= fade.LastByte && i < PaletteBytes; ++i) {
    if (fade.Current[i] > fade.Target[i]) {
      --fade.Current[i];
      changed = true;
    } else if (fade.Current[i] < fade.Target[i]) {
      ++fade.Current[i];
      changed = true;
    }
  }
  if (!changed) fade.Done = true;
}
