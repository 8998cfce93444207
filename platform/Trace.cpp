// The trace file: "<retraces completed> <event>" a line.
#include "platform/Trace.h"

#include <cstdio>

#include "platform/Machine.h"
#include "platform/Pc.h"

namespace {
FILE* TraceFile = nullptr;
}

bool TraceOpen(const char* path) {
  TraceClose();
  TraceFile = std::fopen(path, "w");
  return TraceFile != nullptr;
}

void TraceClose() {
  if (TraceFile) std::fclose(TraceFile);
  TraceFile = nullptr;
}

void TraceFlush() {
  if (TraceFile) std::fflush(TraceFile);
}

bool TraceOn() { return TraceFile != nullptr; }

void TraceEvent(const char* format, ...) {
  if (!TraceFile) return;
  std::fprintf(TraceFile, "%u ", static_cast<unsigned>(RetraceCount()));
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(TraceFile, format, arguments);
  va_end(arguments);
  std::fputc('\n', TraceFile);
}
