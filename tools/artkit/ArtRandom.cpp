/*
 * Advances a caller's State on every draw, so one seed and one order of calls repeat the same
 * numbers.
 */
#include "tools/artkit/ArtRandom.h"

uint32_t NextRandom(ArtRandom& random) {
  // A State of zero stays zero through the shifts, so the seed must be nonzero.
  uint32_t s = random.State;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  random.State = s;
  return s;
}

int RandomBelow(ArtRandom& random, int n) {
  return static_cast<int>(NextRandom(random) % static_cast<uint32_t>(n));
}

uint32_t NextRandom(TitleRandom& random) {
  random.State = random.State * 1664525u + 1013904223u;
  return random.State >> 8;
}

int RandomBelow(TitleRandom& random, int n) {
  return static_cast<int>(NextRandom(random) % static_cast<uint32_t>(n));
}

double RandomFraction(TitleRandom& random) {
  return static_cast<double>(NextRandom(random) % 1000000u) / 1000000.0;
}
