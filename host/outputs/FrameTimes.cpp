/*
 * Writes a text line for each frame noted to one stream, open from FrameTimesOpen to
 * FrameTimesClose; with no stream open, noting and closing do nothing.
 */
#include "host/outputs/FrameTimes.h"

#include <cstdio>

#include "platform/Machine.h"
#include "platform/OutputStream.h"
#include "platform/Pc.h"

namespace {
OutputStream FrameTimes;
}

void FrameTimesOpen(const std::string& path) {
  std::string reason;
  if (!OutputCreate(FrameTimes, path, reason)) {
    std::fprintf(stderr, "xmasdemo: cannot write the frame times file %s: %s\n", path.c_str(), reason.c_str());
    Halt(2);
  }
}

bool FrameTimesOpened() { return FrameTimes.Stream != nullptr; }

void FrameTimesNote(uint32_t retrace, uint64_t nanos) {
  if (FrameTimes.Stream == nullptr) return;
  char line[48];
  // At most 10 digits, a space, 17 digits and a newline, 29 characters, so the line is never cut
  // short; retrace 70 at 16,683,400 ns gives "70 16683".
  int length = std::snprintf(line, sizeof line, "%u %llu\n", static_cast<unsigned>(retrace),
                             static_cast<unsigned long long>(nanos / 1000));
  // Flushed once a second, so that a run killed from outside leaves most of its times.
  if (!OutputWrite(FrameTimes, line, static_cast<size_t>(length)) ||
      (retrace % RetracesPerSecond == 0 && !OutputFlush(FrameTimes))) {
    const int code = OutputFailureCode(FrameTimes);
    OutputFailed(FrameTimes, "frame times file");
    Halt(code);
  }
}

void FrameTimesClose() {
  // Lines noted since the last flush may still be buffered, so a failed close counts like a failed
  // write.
  if (FrameTimes.Stream != nullptr && !OutputClose(FrameTimes)) {
    const int code = OutputFailureCode(FrameTimes);
    OutputFailed(FrameTimes, "frame times file");
    HaltFailed(code);
  }
}
