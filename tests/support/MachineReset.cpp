/*
 * Returns the process-wide machine state to a known start, launches the headless host, and
 * computes retrace times in whole nanoseconds.
 */
#include "MachineReset.h"

#include <cstring>

#include "platform/BackEnd.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "host/Host.h"

void ResetMachine(uint64_t clock) {
  InstallBackEnd(NullBackEnd);
  NullBackEndSetClock(clock);
  VideoReset();
  std::memset(VgaMemory, 0, VgaBytes);
  KeyboardReset();
  HeapReset();
  SimulateNoCard();
  InterruptsReset();
  PortCountersReset();
  RandomScript(nullptr, 0);
}

void StartHeadless(const HostOptions& options) { HostStartBackEnd(HeadlessHost, options); }

// A frame lasts 1/70 s; its retrace is the last 1.4 ms of it.
uint64_t RetraceEndTime(uint64_t k) { return (k * 1000000000ull + 69) / 70; }

uint64_t RetraceBeginTime(uint64_t k) {
  // Adding 69 before dividing by 70 rounds up; 98000000 / 70 is the 1.4 ms, so k = 0 gives
  // 12885715.
  return ((k + 1) * 1000000000ull - 98000000ull + 69) / 70;
}
