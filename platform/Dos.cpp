// DOS's console output, the clock and the end of the process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/Trace.h"
#include "platform/host/Host.h"

namespace {
bool Ending = false;
}

void DosWriteLine(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fwrite("\r\n", 1, 2, stdout);
  std::fflush(stdout);
}

void DosWriteLine(const char* text) { DosWriteLine(text, std::strlen(text)); }

bool Halting() { return Ending; }

void Halt(int code) {
  if (Ending) {
    // Something on the way out wanted to end the process again: leave at once.
    std::fflush(stdout);
    _exit(code);
  }
  Ending = true;
  StopPlayer();   // no sound outlives the program
  DosCloseAll();
  ActiveBackEnd().Stop();
  TraceEvent("exit %d", code);
  TraceClose();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}

DosTime DosGetTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  DosTime time{};
  time.Hour = static_cast<uint8_t>(local.tm_hour);
  time.Minute = static_cast<uint8_t>(local.tm_min);
  time.Second = static_cast<uint8_t>(local.tm_sec);
  time.Hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
  return time;
}
