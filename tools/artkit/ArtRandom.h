// The tools' own random generators, so that a picture never changes with the library.
// Each picture keeps the generator it was first drawn with: changing one would move
// every star and flake.
#pragma once

#include <cstdint>

// xorshift32 (the village and its sprites).
struct ArtRandom {
  uint32_t State;
};
uint32_t NextRandom(ArtRandom& random);
int RandomBelow(ArtRandom& random, int n);

// A linear congruential generator whose top 24 bits are used (the title card and the logo).
struct TitleRandom {
  uint32_t State;
};
uint32_t NextRandom(TitleRandom& random);
int RandomBelow(TitleRandom& random, int n);
// A fraction in [0, 1) in steps of a millionth.
double RandomFraction(TitleRandom& random);
