// The host: the back ends that carry the PC stand-in, and the start-up that chooses
// one from the command line. Only the host, its back ends and the composition root (app/) see
// this header; the show does not.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/BackEnd.h"
#include "host/Options.h"
#include "host/ScriptedKeys.h"
#include "host/Signals.h"

// A back end as the host starts it: Start opens its devices and returns whether a
// sound output is there (the simulated card answers exactly then); from then on the
// machine is driven through Machine.
struct HostBackEnd {
  const char* Name;
  bool (*Start)(const HostOptions& options);
  const BackEnd* Machine;
};

// Headless: a virtual clock, scripted keys, the sound rendered in lockstep.
extern const HostBackEnd HeadlessHost;
// The window: SDL2 video, input and audio.
extern const HostBackEnd WindowHost;
// The browser (the web build): a canvas, Web Audio and the page's keys.
extern const HostBackEnd BrowserHost;

// The options of this run (empty before HostStartup).
const HostOptions& Options();

// Parses the command line, starts the chosen back end (--headless, else shown) and
// the simulated machine. Handles --help, --version and usage errors itself (exit 0 / 2).
void HostStartup(int argc, char** argv, const HostBackEnd& shown);

// The headless clock, for tests.
void HeadlessClockSet(uint64_t nanoseconds);
