/*
 * Moves whole files between disk and byte vectors, reporting failure by a false return and a
 * message that starts with the path. Reading gathers blocks until the end of the file, an error or
 * the limit. Writing fills a temporary file in the destination's own folder, sets its mode, syncs
 * and closes it, and renames it over the destination last, so the old contents stay until the new
 * ones are complete.
 */
#include "tools/artkit/WholeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   uint64_t limit) {
  struct stat info;
  // A path stat cannot reach falls through, so that fopen fails and errno gives the reason.
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = path + (S_ISDIR(info.st_mode) ? ": is a directory" : ": is not a plain file");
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
    // Tested after the block is added, so bytes can end up to 65536 past limit while the result is
    // still true.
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

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string temporary = path + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    error = path + ": cannot create: " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = path + ": write failed: " + std::strerror(errno);
      close(descriptor);
      unlink(name.data());
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  // mkstemp makes the file private; give it the mode a plain create would have.
  mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put straight back; 022 gives 0666 & ~022 =
  // 0644.
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  if (fsync(descriptor) != 0 || close(descriptor) != 0) {
    error = path + ": write failed: " + std::strerror(errno);
    unlink(name.data());
    return false;
  }
  if (std::rename(name.data(), path.c_str()) != 0) {
    error = path + ": cannot rename into place: " + std::strerror(errno);
    unlink(name.data());
    return false;
  }
  return true;
}
