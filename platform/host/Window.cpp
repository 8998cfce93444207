// The window back end: SDL2 video, keys and audio.
#include "platform/host/Host.h"

namespace {

bool WindowStart(const HostOptions&) { return false; }
void WindowStop() {}
uint64_t WindowNow() { return 0; }
void WindowSleepUntil(uint64_t) {}
void WindowPumpEvents() {}
void WindowPresent(const uint8_t*, const uint8_t*) {}
void WindowRetraceEnded(uint32_t) {}

}  // namespace

const BackEnd WindowBackEnd = {WindowStart, WindowStop, WindowNow, WindowSleepUntil,
                               WindowPumpEvents, WindowPresent, WindowRetraceEnded};
