// Link files are read from their end: the last two bytes count the 20-byte entries
// that precede them, and each entry tells how far before the end its datafile starts.
// Nothing is cached; every call finds its way afresh from the name and the size.
#include "linkfile/LinkFile.h"

#include <cstring>

#include "linkfile/FileAccess.h"
#include "platform/CaseFold.h"
#include "platform/LinkLayout.h"
#include "platform/LoadFailure.h"

std::string LinkFileName;

namespace {

// The layout's sizes in the 16-bit arithmetic the DOS program did its steps in.
constexpr uint16_t EntryBytes = LinkEntryBytes;
constexpr uint16_t NameBytes = LinkNameBytes;
constexpr int32_t OffsetAt = LinkOffsetAt;
constexpr int32_t SizeAt = LinkSizeAt;
constexpr int32_t NotFound = -1;

// The name of a 12-byte field: its bytes up to the first zero.
std::string FieldName(const uint8_t* field) {
  size_t length = 0;
  while (length < NameBytes && field[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

int32_t LittleEndian32(const uint8_t* bytes) { return static_cast<int32_t>(ReadLittle32(bytes)); }

// 32-bit positions wrap as the 32-bit registers did.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The directory's first byte. 20 x N is a 16-bit product.
int32_t DirectoryStart(int32_t fileSize, uint16_t count) {
  auto span = static_cast<uint16_t>(EntryBytes * count);
  return Wrap(static_cast<int64_t>(fileSize) - 2 - span);
}

// Where entry number `entry` (from 1) begins; 20 x (i - 1) is a 16-bit product too.
int32_t EntryStart(std::string_view linkFile, uint16_t entry) {
  int32_t size = FileSize(linkFile);
  uint16_t count = LinkEntryCount(linkFile);
  auto step = static_cast<uint16_t>(EntryBytes * static_cast<uint16_t>(entry - 1));
  return Wrap(static_cast<int64_t>(DirectoryStart(size, count)) + step);
}

// Opens, reads `count` bytes at `position` and closes, looking at none of the results:
// bytes that could not be read stay 0.
void ReadAt(std::string_view linkFile, int32_t position, uint8_t* destination, uint16_t count) {
  std::memset(destination, 0, count);
  uint16_t handle = NoHandle;
  OpenFile(handle, linkFile);
  SeekFile(handle, position);
  ReadFile(handle, destination, count);
  CloseFile(handle);
}

// A missing datafile is a failure, and the exit code says so.
[[noreturn]] void NotInLinkFile(const std::string& wanted, std::string_view linkFile) {
  FailLoad("Datafile " + wanted + " not found in linkfile ", linkFile);
}

// The last entry of that name wins. Each name is read where LinkEntryName reads it, with
// the same 16-bit steps, and bytes that cannot be read count as zeros as there; but the
// size, the count and the names all come through one handle, so that a directory of
// 65,535 entries is not 65,535 opens.
int32_t FindEntry(std::string_view linkFile, std::string_view name) {
  std::string wanted = UpperString(name);
  int32_t found = NotFound;
  const int32_t size = FileSize(linkFile);
  uint16_t handle = NoHandle;
  OpenFile(handle, linkFile);
  uint8_t countBytes[2] = {0, 0};
  SeekFile(handle, Wrap(static_cast<int64_t>(size) - 2));
  ReadFile(handle, countBytes, 2);
  const auto count = ReadLittle16(countBytes);
  const int32_t directory = DirectoryStart(size, count);
  for (uint32_t entry = 1; entry <= count; ++entry) {
    auto step = static_cast<uint16_t>(EntryBytes * static_cast<uint16_t>(entry - 1));
    uint8_t field[NameBytes] = {};
    SeekFile(handle, Wrap(static_cast<int64_t>(directory) + step));
    ReadFile(handle, field, NameBytes);
    if (FieldName(field) == wanted) found = static_cast<int32_t>(entry);
  }
  CloseFile(handle);
  if (found == NotFound) NotInLinkFile(wanted, linkFile);
  return found;
}

}  // namespace

int16_t OpenDatafile(uint16_t& handle, std::string_view linkFile, std::string_view name) {
  std::string wanted = UpperString(name);
  int32_t found = NotFound;
  int32_t size = FileSize(linkFile);
  int16_t code = OpenFile(handle, linkFile);
  if (code != 0) FailLoad("Error when opening linkfile: ", ErrorText(code));
  uint8_t countBytes[2] = {0, 0};
  SeekFile(handle, Wrap(static_cast<int64_t>(size) - 2));
  ReadFile(handle, countBytes, 2);
  auto count = ReadLittle16(countBytes);
  int32_t directory = DirectoryStart(size, count);
  SeekFile(handle, directory);
  for (uint32_t entry = 1; entry <= count; ++entry) {
    uint8_t field[NameBytes] = {};
    ReadFile(handle, field, NameBytes);
    if (FieldName(field) == wanted) found = static_cast<int32_t>(entry);
    SeekFileRelative(handle, EntryBytes - NameBytes);
  }
  if (found == NotFound) {
    CloseFile(handle);
    NotInLinkFile(wanted, linkFile);
  }
  auto step = static_cast<uint16_t>(EntryBytes * static_cast<uint16_t>(found - 1));
  uint8_t offsetBytes[4] = {0, 0, 0, 0};
  SeekFile(handle, Wrap(static_cast<int64_t>(directory) + step + OffsetAt));
  ReadFile(handle, offsetBytes, 4);
  SeekFile(handle, Wrap(static_cast<int64_t>(size) - LittleEndian32(offsetBytes)));
  return 0;
}

int32_t DatafileSize(std::string_view linkFile, std::string_view name) {
  return LinkEntrySize(linkFile, static_cast<uint16_t>(FindEntry(linkFile, name)));
}

int32_t DatafileOffset(std::string_view linkFile, std::string_view name) {
  return LinkEntryOffset(linkFile, static_cast<uint16_t>(FindEntry(linkFile, name)));
}

uint16_t LinkEntryCount(std::string_view linkFile) {
  uint8_t bytes[2];
  ReadAt(linkFile, Wrap(static_cast<int64_t>(FileSize(linkFile)) - 2), bytes, 2);
  return ReadLittle16(bytes);
}

std::string LinkEntryName(std::string_view linkFile, uint16_t entry) {
  uint8_t field[NameBytes];
  ReadAt(linkFile, EntryStart(linkFile, entry), field, NameBytes);
  return FieldName(field);
}

int32_t LinkEntryOffset(std::string_view linkFile, uint16_t entry) {
  uint8_t bytes[4];
  ReadAt(linkFile, Wrap(static_cast<int64_t>(EntryStart(linkFile, entry)) + OffsetAt), bytes, 4);
  return LittleEndian32(bytes);
}

int32_t LinkEntrySize(std::string_view linkFile, uint16_t entry) {
  uint8_t bytes[4];
  ReadAt(linkFile, Wrap(static_cast<int64_t>(EntryStart(linkFile, entry)) + SizeAt), bytes, 4);
  return LittleEndian32(bytes);
}

Datafile CurrentDatafile(std::string_view name) { return Datafile{LinkFileName, std::string(name)}; }

int32_t DatafileBytes(const Datafile& file) {
  return file.LinkFile.empty() ? FileSize(file.Name) : DatafileSize(file.LinkFile, file.Name);
}

uint16_t OpenForLoad(const Datafile& file, std::string_view failurePrefix) {
  uint16_t handle = NoHandle;
  if (!file.LinkFile.empty()) {
    OpenDatafile(handle, file.LinkFile, file.Name);
    return handle;
  }
  const int16_t code = OpenFile(handle, file.Name);
  if (code != 0) FailLoad(failurePrefix, ErrorText(code));
  return handle;
}

uint32_t DatafileStart(const Datafile& file) {
  if (file.LinkFile.empty()) return 0;
  const int64_t size = FileSize(file.LinkFile);
  return static_cast<uint32_t>(Wrap(size - DatafileOffset(file.LinkFile, file.Name)));
}

std::string UpperString(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCaseAscii(c);
  return upper;
}
