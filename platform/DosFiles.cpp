// The DOS file handles over POSIX files. A DOS program sees small handles, 0 to 4 for
// its standard devices and 5 upwards for its files, and error codes instead of errno.
#include "platform/DosFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/BackEnd.h"

namespace {

// Like FILES=20 in CONFIG.SYS: 20 handles, the first 5 taken by the standard devices.
constexpr uint16_t FirstFileHandle = 5;
constexpr uint16_t HandleCount = 20;

struct OpenHandle {
  int Descriptor = -1;
  uint8_t Access = 0;   // 0 read, 1 write, 2 read/write
};

OpenHandle Handles[HandleCount];
std::string DataDirectory;

uint16_t DosCode(int error) { return DosErrorFromHost(error); }

}  // namespace

uint16_t DosErrorFromHost(int error) {
  switch (error) {
    case ENOENT: return DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return DosAccessDenied;
    case EBADF: return DosHandleInvalid;
    case EMFILE:
    case ENFILE: return DosTooManyOpenFiles;
    case ENOMEM: return DosNotEnoughMemory;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ETIMEDOUT: return DosDriveNotReady;
    default: return DosGeneralFailure;
  }
}

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// The entry of directory that matches the DOS name: the exact one when it exists, else
// the first (in byte order) that differs only in the case of its letters. Empty: none.
std::string MatchEntry(const std::string& directory, const std::string& name) {
  std::string exact = directory + "/" + name;
  if (Exists(exact)) return name;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return {};
  std::vector<std::string> matches;
  while (dirent* entry = readdir(listing)) {
    std::string candidate = entry->d_name;
    if (candidate != "." && candidate != ".." && SameIgnoringCase(candidate, name))
      matches.push_back(candidate);
  }
  closedir(listing);
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

// Resolves a DOS name to a host path. A relative name stays inside the data directory:
// ".." may only climb back out of a folder the name itself went into. Returns 0, or 3
// when a folder on the way is missing.
uint16_t Resolve(std::string_view dosName, std::string& path) {
  std::string name(dosName);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name.front() == '/') {
    path = name;
    return 0;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  std::string base = DataDirectory.empty() ? std::string(".") : DataDirectory;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::vector<std::string> taken;
  auto join = [&]() {
    std::string joined = base;
    for (const std::string& part : taken) joined += "/" + part;
    return joined;
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty()) {
      if (last) {
        // "FOLDER\" names no file.
        path = join() + "/";
        return parts.size() == 1 ? DosFileNotFound : DosPathNotFound;
      }
      continue;   // doubled separators, as DOS forgives them
    }
    if (part == ".") {
      if (last) { path = join(); return 0; }
      continue;
    }
    if (part == "..") {
      if (taken.empty()) {
        path = join();
        return DosPathNotFound;
      }
      taken.pop_back();
      if (last) { path = join(); return 0; }
      continue;
    }
    std::string found = MatchEntry(join(), part);
    if (last) {
      taken.push_back(found.empty() ? part : found);
      path = join();
      return 0;
    }
    if (found.empty() || !IsDirectory(join() + "/" + found)) {
      taken.push_back(part);
      path = join();
      return DosPathNotFound;
    }
    taken.push_back(found);
  }
  path = join();
  return 0;
}

// A load may walk a file for long (a link file's directory has up to 65,535 entries,
// each looked up afresh): every so many calls the host fetches its events, so that a
// signal or the window's close button still ends the run at once.
void LetTheHostIn() {
  constexpr uint32_t CallsBetweenEvents = 256;
  static uint32_t calls = 0;
  if (++calls % CallsBetweenEvents == 0) InstalledBackEnd().PumpEvents();
}

OpenHandle* Lookup(uint16_t handle) {
  if (handle < FirstFileHandle || handle >= HandleCount) return nullptr;
  OpenHandle& slot = Handles[handle];
  return slot.Descriptor < 0 ? nullptr : &slot;
}

}  // namespace

void DosSetDataDirectory(std::string_view directory) { DataDirectory = directory; }

const std::string& DosDataDirectory() { return DataDirectory; }

std::string DosHostPath(std::string_view dosName) {
  std::string path;
  Resolve(dosName, path);
  return path;
}

uint16_t DosOpen(const char* name, uint8_t access, uint16_t& handle) {
  LetTheHostIn();
  uint8_t mode = access & 0x07;
  if (mode > 2) return DosAccessCodeInvalid;
  if (name == nullptr || name[0] == '\0') return DosFileNotFound;
  uint16_t free = FirstFileHandle;
  while (free < HandleCount && Handles[free].Descriptor >= 0) ++free;
  if (free == HandleCount) return DosTooManyOpenFiles;

  std::string path;
  if (uint16_t code = Resolve(name, path)) return code;

  int flags = (mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int descriptor = open(path.c_str(), flags);
  if (descriptor < 0) {
    int error = errno;
    if (error == ENOENT) {
      // DOS tells a missing folder on the way from a missing file.
      size_t slash = path.find_last_of('/');
      if (slash != std::string::npos && slash > 0 && !IsDirectory(path.substr(0, slash)))
        return DosPathNotFound;
    }
    return DosCode(error);
  }
  // Only plain files are files here: a folder, a pipe or a device is not opened (a pipe
  // or a terminal could make a read wait for ever).
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return DosAccessDenied;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  Handles[free].Descriptor = descriptor;
  Handles[free].Access = mode;
  handle = free;
  return 0;
}

uint16_t DosRead(uint16_t handle, void* destination, uint16_t count, uint16_t& bytesRead) {
  bytesRead = 0;
  LetTheHostIn();
  OpenHandle* slot = Lookup(handle);
  if (slot == nullptr) return DosHandleInvalid;
  if (slot->Access == 1) return DosAccessDenied;
  auto* bytes = static_cast<uint8_t*>(destination);
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(slot->Descriptor, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      bytesRead = static_cast<uint16_t>(done);
      return DosCode(errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytesRead = static_cast<uint16_t>(done);
  return 0;
}

uint16_t DosClose(uint16_t handle) {
  OpenHandle* slot = Lookup(handle);
  if (slot == nullptr) return DosHandleInvalid;
  int result = close(slot->Descriptor);
  int error = errno;
  slot->Descriptor = -1;
  slot->Access = 0;
  // The handle is gone either way; only a device fault is worth reporting.
  return (result != 0 && error != EINTR) ? DosCode(error) : 0;
}

uint16_t DosSeek(uint16_t handle, uint8_t method, uint16_t high, uint16_t low, uint32_t& position) {
  LetTheHostIn();
  OpenHandle* slot = Lookup(handle);
  if (slot == nullptr) return DosHandleInvalid;
  if (method > 2) return DosFunctionInvalid;
  const uint32_t distance = (static_cast<uint32_t>(high) << 16) | low;
  off_t from = 0;
  if (method == 1) from = lseek(slot->Descriptor, 0, SEEK_CUR);
  if (method == 2) {
    struct stat info;
    if (fstat(slot->Descriptor, &info) != 0) return DosCode(errno);
    // No DOS file is this long; its end has no 32-bit position.
    if (static_cast<uint64_t>(info.st_size) > UINT32_MAX) return DosFunctionInvalid;
    from = info.st_size;
  }
  if (from < 0) return DosCode(errno);
  // The file pointer is a 32-bit register: a move wraps around it. A move before the
  // start thus lands far past the end, where a read finds nothing, as on DOS.
  const uint32_t target = static_cast<uint32_t>(static_cast<uint64_t>(from) + distance);
  off_t reached = lseek(slot->Descriptor, static_cast<off_t>(target), SEEK_SET);
  if (reached < 0) return DosCode(errno);
  position = static_cast<uint32_t>(reached);
  return 0;
}

void DosCloseAll() {
  for (uint16_t handle = FirstFileHandle; handle < HandleCount; ++handle)
    if (Handles[handle].Descriptor >= 0) DosClose(handle);
}
