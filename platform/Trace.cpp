// The trace file: "<retraces completed> <event>" a line, written whole or not at all.
#include "platform/Trace.h"

#include <cerrno>
#include <cstdio>

#include "platform/Machine.h"
#include "platform/OutputStream.h"
#include "platform/Pc.h"

namespace {
OutputStream TraceFile;
}

bool TraceOpen(const char* path, std::string* reason) {
  TraceClose();
  std::string why;
  bool opened = OutputCreate(TraceFile, path, why);
  if (reason != nullptr) *reason = why;
  return opened;
}

bool TraceClose() {
  if (TraceFile.Stream == nullptr) return true;
  if (OutputClose(TraceFile)) return true;
  OutputFailed(TraceFile, "trace file");
  return false;
}

int TraceFailureCode() { return OutputFailureCode(TraceFile); }

void TraceFlush() {
  if (TraceFile.Stream == nullptr || OutputFlush(TraceFile)) return;
  // A trace with a hole in it would mislead whoever reads it: the run ends here (as
  // the signal asks, when one ended a wait for the trace's reader).
  const int code = OutputFailureCode(TraceFile);
  OutputFailed(TraceFile, "trace file");
  if (Halting()) {
    HaltFailed(code);
  } else {
    Halt(code);
  }
}

bool TraceOn() { return TraceFile.Stream != nullptr; }

void TraceEvent(const char* format, ...) {
  if (TraceFile.Stream == nullptr) return;
  std::FILE* out = TraceFile.Stream;
  bool written = std::fprintf(out, "%u ", static_cast<unsigned>(RetraceCount())) >= 0;
  va_list arguments;
  va_start(arguments, format);
  written = std::vfprintf(out, format, arguments) >= 0 && written;
  va_end(arguments);
  written = std::fputc('\n', out) != EOF && written;
  if (!written) OutputNoteFailure(TraceFile, errno);
}
