// What drives the PC stand-in: a clock, events, a picture and a sound side. The
// machine owns this table and calls through it; each back end fills one in, and the
// host installs the one it chose before the show starts. Like a source port's sound
// and video modules, it is a table of plain functions, so a new back end is one file
// that provides them. The show never sees this header.
#pragma once

#include <cstdint>

struct BackEnd {
  // Releases the back end's devices (window, audio, files). Halt calls it once, after
  // the music has stopped; it must also be safe to call twice.
  void (*Stop)();
  // Monotonic time in nanoseconds: the beam's 70 Hz runs on it.
  uint64_t (*Now)();
  // Sleeps until Now() has reached time, staying responsive to the host (events,
  // signals). A back end may return early; the caller then asks the time again.
  void (*SleepUntil)(uint64_t time);
  // Fetches the host's events: keys into the BIOS buffer, the close button.
  void (*PumpEvents)();
  // A retrace has begun: show the screen (64,000 bytes) through the colour table
  // (768 bytes, 6-bit entries).
  void (*Present)(const uint8_t* screen, const uint8_t* dac);
  // A retrace has ended; count is the number of retraces ended so far.
  void (*RetraceEnded)(uint32_t count);
  // Whether a key may still arrive. A program that waits for a key when none can come
  // would wait for ever, so DOS ends it instead.
  bool (*KeysMayArrive)();
};

// The back end the machine is driven by from now on. Until one is installed, and in
// the unit tests, it is NullBackEnd.
void InstallBackEnd(const BackEnd& backEnd);
const BackEnd& InstalledBackEnd();

// The null back end, to aid testing and porting: a clock that jumps to whatever time
// is slept to, no events, no keys, no picture and no sound.
extern const BackEnd NullBackEnd;
// Sets the null back end's clock (tests).
void NullBackEndSetClock(uint64_t nanoseconds);
