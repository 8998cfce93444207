#include "platform/OutputStream.h"

#include <cerrno>

namespace {

void Fail(OutputStream& file, OsError error) {
  if (!file.Error) file.Error = error ? error : OsErrorOf(OsErrorKind::DeviceFault);
}

// The C library's own failure (a stream's write or flush).
void FailC(OutputStream& file, int cError) { Fail(file, OsErrorFromC(cError)); }

}  // namespace

bool OutputCreate(OutputStream& file, const std::string& path, std::string& reason) {
  file = OutputStream{};
  file.Path = path;
  OsFile opened = NoOsFile;
  // Never waits: a FIFO that nothing reads yet is an error, not a hang (a reader that
  // waits for us is there, and the open goes through at once). Emptied only below, once
  // it is known to be a plain file that is really written now.
  OsError error = OsCreate(path, OsCreateMode::Keep, opened, true);
  OsFileInfo info;
  if (!error && !OsInfoOfFile(opened, info)) {
    file.Regular = info.Kind == OsFileKind::Regular;
    file.Id = info.Id;
  }
  if (file.Regular) {
    // Readable too, so that what was written can be moved on in place (a WAV past
    // 4 GiB makes room for its longer header): opened again by its name, and kept
    // only when that is still the same file. Without read permission it stays as it is.
    OsFile both = NoOsFile;
    OsFileInfo again;
    if (!OsOpen(path, OsAccess::ReadWrite, both)) {
      if (!OsInfoOfFile(both, again) && again.Kind == OsFileKind::Regular && again.Id == file.Id) {
        OsClose(opened);
        opened = both;
      } else {
        OsClose(both);
      }
    }
  }
  // A pipe or a device waits for its reader, as long as it takes, but a signal ends
  // the wait; a plain file is the C library's own stream.
  if (!error) error = file.Regular ? OsStreamOfFile(opened, "wb", file.Stream) : OsStreamOfOutput(opened, file.Stream);
  if (error) {
    file.Stream = nullptr;
    file.Regular = false;
    reason = error.Kind == OsErrorKind::WouldBlock ? std::string("nothing reads from it") : OsErrorText(error);
    return false;
  }
  if (file.Regular) {
    const OsFile descriptor = opened;
    // A full disk refuses the first byte: find that out now, not minutes into the show.
    size_t done = 0;
    error = OsTruncate(descriptor, 0);
    if (!error) error = OsWrite(descriptor, "", 1, done);
    if (!error) error = OsTruncate(descriptor, 0);
    if (!error) error = OsSeek(descriptor, 0);
    if (error) {
      reason = OsErrorText(error);
      OutputDiscard(file);
      return false;
    }
  }
  return true;
}

bool OutputCheck(const std::string& path, std::string& reason) {
  OsFileInfo info;
  if (!OsInfoOfPath(path, info)) {
    if (info.Kind == OsFileKind::Folder) {
      reason = OsErrorText(OsErrorOf(OsErrorKind::IsAFolder));
      return false;
    }
    // Not opened: opening and closing a FIFO would hand its reader an end of file.
    if (info.Kind == OsFileKind::Pipe) return true;
    // Opened for writing without emptying it: what the user had stays until the run
    // writes there.
    OsFile opened = NoOsFile;
    if (OsError error = OsCreate(path, OsCreateMode::Keep, opened, true)) {
      reason = OsErrorText(error);
      return false;
    }
    OsClose(opened);
    return true;
  }
  // Not there yet (or a link to where nothing is yet): made where it would be, to prove
  // that the folder takes it and the disk a byte, and taken away again.
  std::string target = path;
  if (OsError error = OsResolveLinks(path, target)) {
    reason = OsErrorText(error);
    return false;
  }
  OsFile made = NoOsFile;
  if (OsError error = OsCreate(target, OsCreateMode::New, made)) {
    reason = OsErrorText(error);
    return false;
  }
  size_t done = 0;
  OsError wrote = OsWrite(made, "", 1, done);
  OsClose(made);
  OsRemove(target);
  if (wrote) reason = OsErrorText(wrote);
  return !wrote;
}

bool OutputWrite(OutputStream& file, const void* data, size_t size) {
  if (file.Stream == nullptr) return false;
  if (size > 0 && std::fwrite(data, 1, size, file.Stream) != size) FailC(file, errno);
  return !file.Error;
}

void OutputNoteFailure(OutputStream& file, int cError) { FailC(file, cError); }

void OutputNoteFailure(OutputStream& file, OsError error) { Fail(file, error); }

bool OutputFlush(OutputStream& file) {
  if (file.Stream == nullptr) return false;
  if (std::fflush(file.Stream) != 0) FailC(file, errno);
  if (std::ferror(file.Stream) != 0) Fail(file, OsErrorOf(OsErrorKind::DeviceFault));
  return !file.Error;
}

bool OutputClose(OutputStream& file) {
  if (file.Stream == nullptr) return !file.Error;
  OutputFlush(file);
  if (std::fclose(file.Stream) != 0) FailC(file, errno);
  file.Stream = nullptr;
  return !file.Error;
}

void OutputDiscard(OutputStream& file) {
  if (file.Stream != nullptr) {
    std::fclose(file.Stream);
    file.Stream = nullptr;
  }
  OsFileInfo info;
  if (file.Regular && !OsInfoOfLink(file.Path, info) && info.Kind == OsFileKind::Regular && info.Id == file.Id) {
    OsRemove(file.Path);
  }
  file.Regular = false;
}

std::string OutputReason(const OutputStream& file) {
  if (OutputInterrupted(file)) return "its reader stopped reading, and a signal ended the wait";
  return OsErrorText(file.Error ? file.Error : OsErrorOf(OsErrorKind::DeviceFault));
}

bool OutputInterrupted(const OutputStream& file) { return file.Error.Kind == OsErrorKind::Interrupted; }

int OutputFailureCode(const OutputStream& file) {
  const int signalled = OsInterruptExitCode();
  return OutputInterrupted(file) && signalled != 0 ? signalled : 2;
}

void OutputFailed(OutputStream& file, const char* what) {
  // Read now, since OutputDiscard clears Regular.
  bool removed = file.Regular;
  std::fprintf(stderr, "xmasdemo: cannot write the %s %s: %s%s\n", what, file.Path.c_str(),
               OutputReason(file).c_str(), removed ? "; the part written is removed" : "");
  OutputDiscard(file);
}
