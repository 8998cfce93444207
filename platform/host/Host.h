// What the PC stand-in needs of the host, and the options that choose it. Only the
// code under platform/ sees this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptedKey {
  uint32_t Frame;        // enters the BIOS buffer as the Frame-th retrace wait returns (0: at start)
  uint8_t Character;
  uint8_t ScanCode;
};

struct Snapshot {
  uint32_t Frame;
  std::string File;
};

struct HostOptions {
  bool Headless = false;
  std::vector<ScriptedKey> Keys;
  bool HaveSeed = false;
  uint32_t Seed = 0;
  bool NoSoundCard = false;
  std::string TraceFile;
  std::vector<Snapshot> Snapshots;
  std::string WavFile;
  bool HaveMaxFrames = false;
  uint32_t MaxFrames = 0;
  std::string DataDirectory;
};

const HostOptions& Options();

// A back end: the window (SDL2) or headless (virtual clock).
struct BackEnd {
  // Opens what the back end needs (window, audio). Returns whether a sound output is
  // there: the simulated card answers exactly then.
  bool (*Start)(const HostOptions& options);
  // Releases everything; safe to call twice.
  void (*Stop)();
  // Monotonic time in nanoseconds (virtual in headless mode).
  uint64_t (*Now)();
  // Sleeps until the given time, keeping the host responsive (events pumped).
  void (*SleepUntil)(uint64_t time);
  // Fetches host events (keys into the BIOS buffer, the close button).
  void (*PumpEvents)();
  // A retrace has begun: show the screen through the colour table (6-bit entries).
  void (*Present)(const uint8_t* screen, const uint8_t* dac);
  // A retrace has ended (headless: render 1/70 s of sound in lockstep).
  void (*RetraceEnded)(uint32_t count);
};

extern const BackEnd HeadlessBackEnd;
extern const BackEnd WindowBackEnd;
const BackEnd& ActiveBackEnd();

// Parses the command line, starts the chosen back end and the simulated machine.
// Handles --help, --version and usage errors itself (exit 0 / exit 2).
void HostStartup(int argc, char** argv);

// The keys of --keys (sorted by frame), for both back ends: Start pushes those of
// frame 0, ScriptedKeysDue those whose retrace wait has returned.
void ScriptedKeysStart(const std::vector<ScriptedKey>& keys);
void ScriptedKeysDue(uint32_t frame);
bool ScriptedKeysLeft();

// SIGINT, SIGTERM and SIGHUP only note that the process should end; the back ends
// call HostHaltOnSignal where they pump or sleep, and the end then goes through Halt
// with code 128 + the signal's number. A second such signal ends the process at once.
void HostCatchSignals();
void HostHaltOnSignal();
