// The installed back end, and the null one that stands in until the host chooses.
#include "platform/BackEnd.h"

namespace {

uint64_t NullClock = 0;

void NullStop() {}
uint64_t NullNow() { return NullClock; }
void NullSleepUntil(uint64_t time) {
  if (time > NullClock) NullClock = time;
}
void NullPumpEvents() {}
void NullPresent(const uint8_t*, const uint8_t*) {}
void NullRetraceEnded(uint32_t) {}
bool NullKeysMayArrive() { return false; }

}  // namespace

const BackEnd NullBackEnd = {NullStop,    NullNow,          NullSleepUntil,   NullPumpEvents,
                             NullPresent, NullRetraceEnded, NullKeysMayArrive};

namespace {
const BackEnd* Installed = &NullBackEnd;
}

void InstallBackEnd(const BackEnd& backEnd) { Installed = &backEnd; }
const BackEnd& InstalledBackEnd() { return *Installed; }

void NullBackEndSetClock(uint64_t nanoseconds) { NullClock = nanoseconds; }
