/*
 * Carries a stdio stream from creation through checked writes to a close or a discard, keeping the
 * first error in the OutputStream itself. Once Error is set, later writes, flushes and closes
 * return false even if their own calls succeed. Buffered bytes can still fail at the close, so its
 * result decides whether the file is whole.
 */
#include "platform/OutputStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// An errno of 0 becomes EIO, so a failure never reads as success.
void Fail(OutputStream& file, int error) {
  if (file.Error == 0) file.Error = error != 0 ? error : EIO;
}

}  // namespace

bool OutputCreate(OutputStream& file, const std::string& path, std::string& reason) {
  file = OutputStream{};
  file.Path = path;
  file.Stream = std::fopen(path.c_str(), "wb");
  if (file.Stream == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat info;
  if (fstat(fileno(file.Stream), &info) == 0) {
    file.Regular = S_ISREG(info.st_mode);
    file.Device = info.st_dev;
    file.Inode = info.st_ino;
  }
  if (file.Regular) {
    // A full disk refuses the first byte: find that out now, not minutes into the show.
    int descriptor = fileno(file.Stream);
    // write bypasses stdio's buffer, so the file system answers at once. ftruncate leaves the
    // offset at 1; without lseek the data would start after a zero byte.
    if (write(descriptor, "", 1) != 1 || ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0) {
      // Kept because the calls in OutputDiscard may change errno.
      int error = errno;
      reason = std::strerror(error);
      OutputDiscard(file);
      errno = error;
      return false;
    }
  }
  return true;
}

bool OutputCheck(const std::string& path, std::string& reason) {
  OutputStream file;
  if (!OutputCreate(file, path, reason)) return false;
  bool closed = OutputClose(file);
  if (!closed) reason = OutputReason(file);
  // Closing leaves Regular, Device and Inode set, so the file can still be removed here.
  OutputDiscard(file);
  return closed;
}

bool OutputWrite(OutputStream& file, const void* data, size_t size) {
  if (file.Stream == nullptr) return false;
  if (size > 0 && std::fwrite(data, 1, size, file.Stream) != size) Fail(file, errno);
  return file.Error == 0;
}

void OutputNoteFailure(OutputStream& file, int error) { Fail(file, error); }

bool OutputFlush(OutputStream& file) {
  if (file.Stream == nullptr) return false;
  if (std::fflush(file.Stream) != 0) Fail(file, errno);
  if (std::ferror(file.Stream) != 0) Fail(file, EIO);
  return file.Error == 0;
}

bool OutputClose(OutputStream& file) {
  if (file.Stream == nullptr) return file.Error == 0;
  OutputFlush(file);
  if (std::fclose(file.Stream) != 0) Fail(file, errno);
  file.Stream = nullptr;
  return file.Error == 0;
}

void OutputDiscard(OutputStream& file) {
  if (file.Stream != nullptr) {
    std::fclose(file.Stream);
    file.Stream = nullptr;
  }
  struct stat info;
  // A file put at this path since then has another inode and stays.
  if (file.Regular && lstat(file.Path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_dev == file.Device && info.st_ino == file.Inode) {
    std::remove(file.Path.c_str());
  }
  file.Regular = false;
}

std::string OutputReason(const OutputStream& file) { return std::strerror(file.Error != 0 ? file.Error : EIO); }

void OutputFailed(OutputStream& file, const char* what) {
  // Read now, since OutputDiscard clears Regular.
  bool removed = file.Regular;
  std::fprintf(stderr, "xmasdemo: cannot write the %s %s: %s%s\n", what, file.Path.c_str(),
               OutputReason(file).c_str(), removed ? "; the part written is removed" : "");
  OutputDiscard(file);
}
