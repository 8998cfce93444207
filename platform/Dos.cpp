// DOS's console output, the clock and the end of the process.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/BackEnd.h"
#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/Trace.h"
#include "platform/os/Os.h"

namespace {

bool Ending = false;
int EndCode = 0;

// Few parts of the machine hold something that must end with the process (the music);
// they say so here, and Halt need not know them.
constexpr int MaxHaltHandlers = 8;
void (*HaltHandlers[MaxHaltHandlers])();
int HaltHandlerCount = 0;
void (*HaltExit)(int) = nullptr;

}  // namespace

void AtHalt(void (*handler)()) {
  for (int i = 0; i < HaltHandlerCount; ++i) {
    if (HaltHandlers[i] == handler) return;
  }
  if (HaltHandlerCount == MaxHaltHandlers) std::abort();   // a wiring mistake, not input
  HaltHandlers[HaltHandlerCount++] = handler;
}

void SetHaltExit(void (*exitFunction)(int)) { HaltExit = exitFunction; }

void DosWriteLine(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fwrite("\r\n", 1, 2, stdout);
  std::fflush(stdout);
}

void DosWriteLine(const char* text) { DosWriteLine(text, std::strlen(text)); }

bool Halting() { return Ending; }

void HaltFailed(int code) {
  if (Ending && EndCode == 0) EndCode = code;
}

// Every end of the program comes through here, the show's own, a fatal load failure,
// the window's close button and a signal alike, so none of them leaves sound playing,
// a device open or the trace without its last line. The guard makes a second Halt on
// the way out (a device that fails while it closes) leave at once instead of looping.
void Halt(int code) {
  if (Ending) {
    std::fflush(stdout);
    OsExitAtOnce(code);
  }
  Ending = true;
  EndCode = code;
  for (int i = 0; i < HaltHandlerCount; ++i) HaltHandlers[i]();   // no sound outlives the program
  DosCloseAll();
  InstalledBackEnd().Stop();
  TraceEvent("exit %d", EndCode);
  if (!TraceClose()) HaltFailed(TraceFailureCode());
  code = EndCode;
  std::fflush(stdout);
  std::fflush(stderr);
  if (HaltExit != nullptr) {
    Ending = false;
    HaltExit(code);
  }
  std::exit(code);
}

DosTime DosGetTime() {
  const OsLocalTime local = OsLocalTimeNow();
  DosTime time{};
  time.Hour = static_cast<uint8_t>(local.Hour);
  time.Minute = static_cast<uint8_t>(local.Minute);
  time.Second = static_cast<uint8_t>(local.Second);
  time.Hundredths = static_cast<uint8_t>(local.Nanosecond / 10000000);
  return time;
}
