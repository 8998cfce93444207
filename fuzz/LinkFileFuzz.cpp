// The link file lookups on any file: every lookup by name, through the entry operations
// and through OpenDatafile's own walk, and the entry operations for the first three
// entries and the last. A walk goes through every entry the count claims; past 3,400
// entries both 16-bit products (the directory's span and each entry's step) have
// wrapped, and a longer walk reads the same way, only longer. Such counts get the entry
// operations only: walks of 65,535 entries made this a few dozen inputs a second.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "linkfile/FileAccess.h"
#include "linkfile/LinkFile.h"

namespace {

constexpr uint16_t LongestWalk = 3400;
// A walk reads the directory through the handle's one 64 KB buffer: a long one reads as
// a short one does, only for longer, until the 16-bit products wrap from WrapsFrom on.
// The counts in between get the entry operations only, and the wrapping ones one walk
// of each kind (the stepped one and the straight one).
constexpr uint16_t ShortWalk = 64;
constexpr uint16_t WrapsFrom = 65536 / 20 + 1;   // 20 x N passes 65,535

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzFresh();
  const std::string link = FuzzWrite("BRIMWEL.DAT", data, size);
  const uint16_t count = LinkEntryCount(link);
  for (uint32_t entry = 1; entry <= count && entry <= 3; ++entry) {
    const auto number = static_cast<uint16_t>(entry);
    LinkEntryName(link, number);
    LinkEntryOffset(link, number);
    LinkEntrySize(link, number);
  }
  LinkEntryName(link, count);
  LinkEntryName(link, 0);
  if (count > LongestWalk) return 0;
  const bool shortWalk = count <= ShortWalk;
  if (!shortWalk && count < WrapsFrom) return 0;
  const std::string first = count > 0 ? LinkEntryName(link, 1) : std::string();
  // Each lookup walks the whole directory, found or not: each way of a name to match (as
  // stored, in other case, the zeros of an empty field, none) once through each walk.
  FuzzRun([&] { DatafileOffset(link, first); });
  if (shortWalk) FuzzRun([&] { DatafileSize(link, "scroll1.txt"); });
  const std::vector<std::string> names = shortWalk
                                             ? std::vector<std::string>{first, "TALVIKS.PCX", std::string()}
                                             : std::vector<std::string>{"TALVIKS.PCX"};
  for (const std::string& name : names) {
    FuzzRun([&] {
      uint16_t handle = NoHandle;
      OpenDatafile(handle, link, name);
      uint8_t bytes[64];
      ReadFile(handle, bytes, sizeof bytes);
      CloseFile(handle);
    });
  }
  return 0;
}
