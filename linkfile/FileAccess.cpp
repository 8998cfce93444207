// The file layer: every read of the program goes through these, and each hands back
// the DOS error code rather than deciding what a failure means.
#include "linkfile/FileAccess.h"

#include <cstring>

#include "platform/DosFiles.h"

namespace {

// Read access, deny none (so a file may be open under several handles at once), not
// inherited. The program only reads, and installed data is read-only.
constexpr uint8_t ReadDenyNone = 0xC0;
// A DOS name with its closing zero byte fits 255 characters.
constexpr size_t LongestName = 254;

}  // namespace

int16_t OpenFile(uint16_t& handle, std::string_view name) {
  handle = NoHandle;
  if (name.size() > LongestName) return DosPathNotFound;
  char zeroEnded[LongestName + 1];
  std::memcpy(zeroEnded, name.data(), name.size());
  zeroEnded[name.size()] = '\0';
  uint16_t opened = NoHandle;
  uint16_t code = DosOpen(zeroEnded, ReadDenyNone, opened);
  if (code != 0) return static_cast<int16_t>(code);
  handle = opened;
  return 0;
}

int16_t ReadFile(uint16_t handle, void* destination, uint16_t count) {
  uint16_t got = 0;
  return static_cast<int16_t>(DosRead(handle, destination, count, got));
}

int16_t CloseFile(uint16_t handle) { return static_cast<int16_t>(DosClose(handle)); }

namespace {

void Seek(uint16_t handle, uint8_t method, int32_t distance) {
  auto bits = static_cast<uint32_t>(distance);
  uint32_t position = 0;
  DosSeek(handle, method, static_cast<uint16_t>(bits >> 16), static_cast<uint16_t>(bits & 0xFFFF),
          position);
}

}  // namespace

void SeekFile(uint16_t handle, int32_t position) { Seek(handle, 0, position); }

void SeekFileRelative(uint16_t handle, int32_t distance) { Seek(handle, 1, distance); }

int32_t FileSize(std::string_view name) {
  uint16_t handle = NoHandle;
  if (OpenFile(handle, name) != 0) return -1;
  uint32_t end = 0;
  uint16_t code = DosSeek(handle, 2, 0, 0, end);
  CloseFile(handle);
  // A size past the signed 32-bit range is no size this program can use.
  if (code != 0 || end > 0x7FFFFFFFu) return -2147483647;
  return static_cast<int32_t>(end);
}

std::string_view ErrorText(int16_t code) {
  switch (code) {
    case DosOk: return "Ok";
    case DosFileNotFound: return "File not found";
    case DosPathNotFound: return "Path not found";
    case DosAccessDenied: return "Access denied";
    case DosHandleInvalid: return "Invalid handle";
    case DosNotEnoughMemory: return "Not enough memory";
    case DosEnvironmentInvalid: return "Invalid environment";
    case DosFormatInvalid: return "Invalid format";
    case DosNoMoreFiles: return "No more files";
    case DosDriveNotReady: return "Drive not ready";
    default: return "Unknown error";
  }
}
