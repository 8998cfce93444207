// The DOS file handles over the host's files. A DOS program sees small handles, 0 to 4 for
// its standard devices and 5 upwards for its files, and error codes instead of errno.
#include "platform/DosFiles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/BackEnd.h"
#include "platform/CaseFold.h"
#include "platform/Machine.h"
#include "platform/os/Os.h"

namespace {

// Like FILES=20 in CONFIG.SYS: 20 handles, the first 5 taken by the standard devices.
constexpr uint16_t FirstFileHandle = 5;
constexpr uint16_t HandleCount = 20;

// Each handle reads through a buffer of its own, as large as the largest read: a link
// file's directory is walked in reads of a few bytes with seeks between them, and those
// then cost the host nothing. The file pointer is the handle's own; the host's is never
// used.
constexpr size_t ReadBufferBytes = 65536;

struct OpenHandle {
  OsFile File = NoOsFile;
  uint8_t Access = 0;   // 0 read, 1 write, 2 read/write
  uint32_t Position = 0;
  uint64_t BufferStart = 0;    // the file position of Buffer[0]
  size_t BufferLength = 0;     // how much of Buffer holds the file from there
  uint64_t End = UINT64_MAX;   // where a read found nothing more, once one has
  std::vector<uint8_t> Buffer;
};

OpenHandle Handles[HandleCount];
std::string DataDirectory;
DosHostCalls Calls;

uint16_t DosCode(OsError error) { return DosErrorFromHost(error); }

// A load that takes long (a link file's directory of 65,535 entries, a folder of many
// thousand files) still lets the host act on a signal or the window's close button:
// while the program works through files, the back end's events are pumped every so many
// calls, and at least this often however slow each call is. Only a call that went to
// the host can be slow (a seek, or a read the handle's buffer serves, cannot), so the
// clock is read on the call after one that did.
constexpr uint32_t CallsBetweenPolls = 256;
constexpr int64_t PollNanos = 10000000;
uint32_t CallsSincePoll = 0;
int64_t LastPoll = -PollNanos;
bool HostCalled = true;   // since the clock was last read

void PollHost() {
  const bool callsDue = ++CallsSincePoll >= CallsBetweenPolls;
  if (!callsDue && !HostCalled) return;
  HostCalled = false;
  const int64_t nanos = static_cast<int64_t>(OsCoarseMonotonicNow());
  if ((!callsDue && nanos - LastPoll < PollNanos) || Halting()) return;
  CallsSincePoll = 0;
  LastPoll = nanos;
  InstalledBackEnd().PumpEvents();
}

}  // namespace

uint16_t DosErrorFromHost(OsError error) {
  switch (error.Kind) {
    case OsErrorKind::NotFound: return DosFileNotFound;
    case OsErrorKind::NotAFolder:
    case OsErrorKind::NameTooLong:
    case OsErrorKind::LinkLoop: return DosPathNotFound;
    case OsErrorKind::AccessDenied:
    case OsErrorKind::IsAFolder:
    case OsErrorKind::ReadOnly:
    case OsErrorKind::Busy: return DosAccessDenied;
    case OsErrorKind::BadHandle: return DosHandleInvalid;
    case OsErrorKind::TooManyOpen: return DosTooManyOpenFiles;
    case OsErrorKind::NoMemory: return DosNotEnoughMemory;
    case OsErrorKind::DeviceFault: return DosDriveNotReady;
    default: return DosGeneralFailure;
  }
}

namespace {

bool IsDirectory(const std::string& path) {
  OsFileInfo info;
  return !OsInfoOfPath(path, info) && info.Kind == OsFileKind::Folder;
}

bool Exists(const std::string& path) {
  OsFileInfo info;
  return !OsInfoOfLink(path, info);
}

std::string Folded(std::string name) {
  for (char& c : name) c = UpperCaseAscii(c);
  return name;
}

// A folder's entries by their names with a to z folded, each the first of its kind in
// byte order. A listing is taken again unless the folder's times show that nothing was
// added, removed or renamed since; and a listing taken while the folder's modification
// time was still recent is used only once, since a change within the same tick of the
// file system's clock (2 s on FAT) would leave that time as it was.
constexpr int64_t SettledNanos = 2000000000;
constexpr size_t ListingsKept = 4;
constexpr size_t ListingPollEntries = 1024;

struct Listing {
  std::string Directory;
  OsFileId Id;
  int64_t Modified = 0;
  int64_t Changed = 0;
  bool Settled = false;
  std::unordered_map<std::string, std::string> ByFoldedName;
};
std::vector<Listing> Listings;   // the most recently listed last

const Listing* ListingOf(const std::string& directory) {
  OsFileInfo info;
  if (OsInfoOfPath(directory, info)) return nullptr;
  auto kept = std::find_if(Listings.begin(), Listings.end(),
                           [&](const Listing& listing) { return listing.Directory == directory; });
  if (kept != Listings.end()) {
    if (kept->Settled && kept->Id == info.Id && kept->Modified == info.Modified && kept->Changed == info.Changed)
      return &*kept;
    Listings.erase(kept);
  }
  const int64_t now = OsWallNow();
  Listing listing;
  listing.Directory = directory;
  listing.Id = info.Id;
  listing.Modified = info.Modified;
  listing.Changed = info.Changed;
  listing.Settled = now - info.Modified > SettledNanos;
  size_t seen = 0;
  ++Calls.Listings;
  OsError failed = OsListFolder(directory, [&](std::string_view name) {
    if (++seen % ListingPollEntries == 0) PollHost();
    std::string candidate(name);
    auto [place, added] = listing.ByFoldedName.try_emplace(Folded(candidate), candidate);
    if (!added && candidate < place->second) place->second = candidate;
  });
  if (failed) return nullptr;
  if (Listings.size() == ListingsKept) Listings.erase(Listings.begin());
  Listings.push_back(std::move(listing));
  return &Listings.back();
}

// The entry of directory that matches the DOS name: the exact one when it exists, else
// the first (in byte order) that differs only in the case of its letters. Empty: none.
std::string MatchEntry(const std::string& directory, const std::string& name) {
  std::string exact = directory + "/" + name;
  if (Exists(exact)) return name;
  const Listing* listing = ListingOf(directory);
  if (listing == nullptr) return {};
  auto found = listing->ByFoldedName.find(Folded(name));
  return found == listing->ByFoldedName.end() ? std::string() : found->second;
}

// Resolves a DOS name to a host path. A relative name stays inside the data directory:
// ".." may only climb back out of a folder the name itself went into. Returns 0, or 3
// when a folder on the way is missing. exactLast: the last part is taken as it is,
// unmatched (it names the file; an open tells whether that exists).
uint16_t Resolve(std::string_view dosName, std::string& path, bool exactLast = false) {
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
    if (last && exactLast) {
      taken.push_back(part);
      path = join();
      return 0;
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

OpenHandle* Lookup(uint16_t handle) {
  if (handle < FirstFileHandle || handle >= HandleCount) return nullptr;
  OpenHandle& slot = Handles[handle];
  return slot.File == NoOsFile ? nullptr : &slot;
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
  PollHost();
  HostCalled = true;   // the name's lookup and the open
  uint8_t mode = access & 0x07;
  if (mode > 2) return DosAccessCodeInvalid;
  if (name == nullptr || name[0] == '\0') return DosFileNotFound;
  uint16_t free = FirstFileHandle;
  while (free < HandleCount && Handles[free].File != NoOsFile) ++free;
  if (free == HandleCount) return DosTooManyOpenFiles;

  // The name as it is, where it names a file, is what the lookup would choose: open that
  // first, and look for another case of it only when the open fails.
  std::string path;
  if (uint16_t code = Resolve(name, path, true)) return code;
  const OsAccess hostAccess = mode == 0 ? OsAccess::Read : mode == 1 ? OsAccess::Write : OsAccess::ReadWrite;
  OsFile file = NoOsFile;
  OsFileInfo info;
  OsError error = OsOpen(path, hostAccess, file, info);
  ++Calls.Opens;
  if (error) {
    std::string matched;
    if (uint16_t code = Resolve(name, matched)) return code;
    if (matched != path) {
      path = matched;
      error = OsOpen(path, hostAccess, file, info);
      ++Calls.Opens;
    }
  }
  if (error) {
    if (error.Kind == OsErrorKind::NotFound) {
      // DOS tells a missing folder on the way from a missing file.
      size_t slash = path.find_last_of('/');
      if (slash != std::string::npos && slash > 0 && !IsDirectory(path.substr(0, slash)))
        return DosPathNotFound;
    }
    return DosCode(error);
  }
  // Only plain files are files here: a folder, a pipe or a device is not opened (a pipe
  // or a terminal could make a read wait for ever).
  if (info.Kind != OsFileKind::Regular) {
    OsClose(file);
    return DosAccessDenied;
  }
  OpenHandle& slot = Handles[free];
  slot.File = file;
  slot.Access = mode;
  slot.Position = 0;
  slot.BufferStart = 0;
  slot.BufferLength = 0;
  slot.End = UINT64_MAX;
  handle = free;
  return 0;
}

uint16_t DosRead(uint16_t handle, void* destination, uint16_t count, uint16_t& bytesRead) {
  bytesRead = 0;
  PollHost();
  OpenHandle* slot = Lookup(handle);
  if (slot == nullptr) return DosHandleInvalid;
  if (slot->Access == 1) return DosAccessDenied;
  auto* bytes = static_cast<uint8_t*>(destination);
  size_t done = 0;
  uint16_t code = 0;
  while (done < count) {
    const uint64_t at = uint64_t{slot->Position} + done;
    if (at >= slot->BufferStart && at - slot->BufferStart < slot->BufferLength) {
      const size_t offset = static_cast<size_t>(at - slot->BufferStart);
      const size_t part = std::min(slot->BufferLength - offset, count - done);
      std::memcpy(bytes + done, slot->Buffer.data() + offset, part);
      done += part;
      continue;
    }
    // A directory whose count is larger than its file asks for many reads past the end.
    if (at >= slot->End) break;
    slot->Buffer.resize(ReadBufferBytes);
    ++Calls.Reads;
    HostCalled = true;
    size_t got = 0;
    if (OsError error = OsReadAt(slot->File, slot->Buffer.data(), ReadBufferBytes, at, got)) {
      code = DosCode(error);
      break;
    }
    // At the end of the file the buffer keeps what it held.
    if (got == 0) {
      slot->End = std::min(slot->End, at);
      break;
    }
    slot->BufferStart = at;
    slot->BufferLength = got;
  }
  // The DOS file pointer is 32 bits and wraps.
  slot->Position = static_cast<uint32_t>(slot->Position + done);
  bytesRead = static_cast<uint16_t>(done);
  return code;
}

uint16_t DosClose(uint16_t handle) {
  OpenHandle* slot = Lookup(handle);
  if (slot == nullptr) return DosHandleInvalid;
  HostCalled = true;
  OsError error = OsClose(slot->File);
  slot->File = NoOsFile;
  slot->Access = 0;
  slot->BufferLength = 0;
  // The handle is gone either way; only a device fault is worth reporting.
  return error ? DosCode(error) : 0;
}

uint16_t DosSeek(uint16_t handle, uint8_t method, uint16_t high, uint16_t low, uint32_t& position) {
  PollHost();
  OpenHandle* slot = Lookup(handle);
  if (slot == nullptr) return DosHandleInvalid;
  if (method > 2) return DosFunctionInvalid;
  const uint32_t distance = (static_cast<uint32_t>(high) << 16) | low;
  uint64_t from = 0;
  if (method == 1) from = slot->Position;
  if (method == 2) {
    OsFileInfo info;
    HostCalled = true;
    if (OsError error = OsInfoOfFile(slot->File, info)) return DosCode(error);
    // No DOS file is this long; its end has no 32-bit position.
    if (info.Size > UINT32_MAX) return DosFunctionInvalid;
    from = info.Size;
  }
  // The file pointer is a 32-bit register: a move wraps around it. A move before the
  // start thus lands far past the end, where a read finds nothing, as on DOS.
  slot->Position = static_cast<uint32_t>(from + distance);
  position = slot->Position;
  return 0;
}

void DosCloseAll() {
  for (uint16_t handle = FirstFileHandle; handle < HandleCount; ++handle)
    if (Handles[handle].File != NoOsFile) DosClose(handle);
}

DosHostCalls DosHostCallCount() { return Calls; }
