// A file the program writes for its user (the trace, the WAV, a snapshot), all or
// nothing: it is created and written to before anything depends on it, so a missing or
// read-only folder or a full disk shows at once; every write is checked; and a file
// that could not be written whole is removed rather than left cut off. A device or a
// pipe (/dev/stdout, /dev/full) is written like a file but never removed; a write to
// it waits while its reader takes its time, and a signal ends that wait.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/os/Os.h"

struct OutputStream {
  std::FILE* Stream = nullptr;
  std::string Path;
  bool Regular = false;      // a plain file, which may be truncated and removed
  OsFileId Id;               // which file was opened, so that only it is removed
  OsError Error;             // the first failure of a write; none while all went well
};

// Creates (or empties) path and proves it takes bytes: a plain file gets one byte
// written through to the file system and truncated away again. The open never waits:
// a FIFO nothing reads from is refused ("nothing reads from it"). False with the reason.
bool OutputCreate(OutputStream& file, const std::string& path, std::string& reason);
// At start, for a file written later, without changing anything that is there: an
// existing file is opened for writing and closed again (a FIFO is not opened at all), a
// new one is made where it would be (through every link), given a byte and removed.
// False with the reason.
bool OutputCheck(const std::string& path, std::string& reason);
// Writes size bytes; false (and the file failed) unless all of them went.
bool OutputWrite(OutputStream& file, const void* data, size_t size);
// Notes a failure of a write made on Stream directly (the C library's errno of that call).
void OutputNoteFailure(OutputStream& file, int cError);
void OutputNoteFailure(OutputStream& file, OsError error);
// Hands what is buffered to the file system; false when anything written so far was lost.
bool OutputFlush(OutputStream& file);
// Closes; false when anything written was lost. The file stays.
bool OutputClose(OutputStream& file);
// Closes and removes the file, when it is a plain file and still the one created.
void OutputDiscard(OutputStream& file);
// Why the file failed, as strerror says it (or that a signal ended a wait for its reader).
std::string OutputReason(const OutputStream& file);
// Whether a signal cut a write short: the reader of a pipe or a device stopped taking
// bytes, and the write's wait for room was ended.
bool OutputInterrupted(const OutputStream& file);
// The code a run ends with when the file failed: that signal's (128 + N) when one cut
// the write short, 2 otherwise.
int OutputFailureCode(const OutputStream& file);
// Says on standard error that the file (what: "trace file", ...) could not be written
// and why, and removes what was written.
void OutputFailed(OutputStream& file, const char* what);
