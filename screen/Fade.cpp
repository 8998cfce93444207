#include "screen/Fade.h"

void StartFade(PaletteFade& fade, const Palette&, const Palette&, uint8_t, uint8_t, uint8_t) { fade.Done = true; }
void FadeStep(PaletteFade&) {}
