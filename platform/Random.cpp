// The program's one random generator: a 64-bit linear congruential state whose top
// bits are drawn, exactly uniform through rejection.
#include <cstdio>

#include "platform/Pc.h"
#include "platform/Trace.h"
#include "platform/Machine.h"

namespace {

uint64_t State = 0x853c49e6748fea9bULL;
const uint16_t* Script = nullptr;
bool SeedFixed = false;
uint32_t FixedSeed = 0;
size_t ScriptLeft = 0;

uint16_t Draw16() {
  State = State * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<uint16_t>(State >> 48);
}

}  // namespace

uint16_t Random(uint16_t n) {
  uint16_t result = 0;
  if (Script && ScriptLeft > 0) {
    result = *Script++;
    --ScriptLeft;
    if (n == 0 ? result != 0 : result >= n) {
      std::fprintf(stderr, "xmasdemo: scripted random value %u is not below %u\n",
                   static_cast<unsigned>(result), static_cast<unsigned>(n));
      Halt(3);
    }
  } else if (n > 0) {
    // The largest multiple of n below 65536: values at or above it are drawn again.
    uint32_t limit = 65536u - 65536u % n;
    uint32_t value = Draw16();
    while (value >= limit) value = Draw16();
    result = static_cast<uint16_t>(value % n);
  }
  TraceEvent("random %u %u", static_cast<unsigned>(n), static_cast<unsigned>(result));
  return result;
}

void RandomSeed(uint32_t seed) {
  State = (static_cast<uint64_t>(seed) << 16) ^ 0x853c49e6748fea9bULL;
  Draw16();
}

void Randomize() {
  if (SeedFixed) {
    RandomSeed(FixedSeed);
    return;
  }
  DosTime time = DosGetTime();
  RandomSeed(((time.Hour * 60u + time.Minute) * 60u + time.Second) * 100u + time.Hundredths);
}

void RandomScript(const uint16_t* values, size_t count) {
  Script = values;
  ScriptLeft = values ? count : 0;
}

void RandomFixSeed(uint32_t seed) {
  SeedFixed = true;
  FixedSeed = seed;
}

void RandomUnfixSeed() { SeedFixed = false; }
