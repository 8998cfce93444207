/*
 * Moves whole files between disk and byte vectors, reporting trouble as false plus a message.
 * Reading checks the file's kind and then goes through C stdio. Writing is one chain through the
 * Os layer (create, write, flush, close, rename) in which the first failure decides the message
 * and drops the temporary.
 */
#include "tools/artkit/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/Os.h"

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   uint64_t limit) {
  OsFileInfo info;
  // A failed look-up is not refused here: fopen is still tried, and errno words the message.
  if (!OsInfoOfPath(path, info) && info.Kind != OsFileKind::Regular) {
    error = path + (info.Kind == OsFileKind::Folder ? ": is a directory" : ": is not a plain file");
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  std::vector<uint8_t> buffer(65536);
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
    // Tested after the append, so bytes can end up to one 65536-byte buffer past limit, and the
    // result is still true.
    if (bytes.size() > limit) break;
  }
  bool bad = std::ferror(file) != 0;
  std::fclose(file);
  if (bad) {
    error = path + ": read error";
    return false;
  }
  return true;
}

// Written beside the target and renamed over it once whole, so that a tool stopped
// half-way never leaves a half-written data file for the next build to trust.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  OsFile file = NoOsFile;
  std::string temporary;
  if (OsError failed = OsCreateBeside(path, ".tmp", file, temporary)) {
    error = path + ": cannot create: " + OsErrorText(failed);
    return false;
  }
  size_t done = 0;
  OsError failed = OsWrite(file, bytes.data(), bytes.size(), done);
  if (!failed) failed = OsFlushToDisk(file);
  // Closed even after a failed write; its own error counts only when nothing failed before it.
  OsError closed = OsClose(file);
  if (!failed) failed = closed;
  if (failed) {
    error = path + ": write failed: " + OsErrorText(failed);
    OsRemove(temporary);
    return false;
  }
  if (OsError moved = OsRename(temporary, path)) {
    error = path + ": cannot rename into place: " + OsErrorText(moved);
    OsRemove(temporary);
    return false;
  }
  return true;
}
