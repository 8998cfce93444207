// 320 x 200 x 256 PCX pictures: a 128-byte header we skip, run-length pixel data, and
// the palette in the last 768 bytes of the datafile.
#include "screen/Pcx.h"

#include <cstring>
#include <string>

#include "linkfile/FileAccess.h"
#include "linkfile/LinkFile.h"
#include "platform/LoadFailure.h"
#include "platform/Pc.h"

namespace {

constexpr uint32_t HeaderBytes = 128;
constexpr uint32_t PaletteTail = 768;
// What is not run-length data: the header and the palette.
constexpr uint32_t FrameBytes = HeaderBytes + PaletteTail;
constexpr uint32_t SmallestDatafile = FrameBytes + 1;
constexpr uint32_t UnsizedWorkBytes = 0xFFFF - FrameBytes;   // 64,639
constexpr uint8_t RunMark = 192;

constexpr std::string_view FailurePrefix = "Load PCX: ";

[[noreturn]] void Fail(std::string_view why) { FailLoad(FailurePrefix, why); }

// ReadFile takes at most 65,535 bytes at a time.
void ReadAll(uint16_t handle, uint8_t* destination, uint32_t count) {
  while (count > 0) {
    uint16_t part = count > 0xFFFF ? uint16_t{0xFFFF} : static_cast<uint16_t>(count);
    ReadFile(handle, destination, part);
    destination += part;
    count -= part;
  }
}

// Decodes until 64,000 pixels are out or the data ends; what the data never reached
// keeps the 0 it was cleared to.
void Decode(const uint8_t* work, uint32_t workBytes, uint8_t* pixels) {
  uint32_t p = 0;
  uint32_t d = 0;
  while (p < ScreenBytes && d < workBytes) {
    uint8_t b = work[d++];
    if (b <= RunMark) {
      pixels[p++] = b;
      continue;
    }
    if (d >= workBytes) break;
    uint8_t value = work[d++];
    uint32_t run = b - RunMark;
    if (run > ScreenBytes - p) run = ScreenBytes - p;
    std::memset(pixels + p, value, run);
    p += run;
  }
}

}  // namespace

void LoadPCX(Picture& picture, std::string_view name) {
  picture = static_cast<uint8_t*>(HeapAlloc(PictureBytes));
  if (picture == nullptr) Fail("Out of memory");
  std::memset(picture, 0, PictureBytes);

  const Datafile file = CurrentDatafile(name);
  const int32_t size = DatafileBytes(file);
  if (file.LinkFile.empty() && size < 0) {
    // A file with no size reads as 65,535 bytes: its work block is asked for before
    // the open finds out why, so memory runs out first when there is too little.
    if (HeapAlloc(UnsizedWorkBytes) == nullptr) Fail("Out of memory");
    CloseFile(OpenForLoad(file, FailurePrefix));
    Fail(ErrorText(DosFormatInvalid));
  }
  // Too small to hold a header, any pixel data and a palette.
  if (size < static_cast<int32_t>(SmallestDatafile)) Fail(ErrorText(DosFormatInvalid));
  auto total = static_cast<uint32_t>(size);
  uint32_t workBytes = total - FrameBytes;
  auto* work = static_cast<uint8_t*>(HeapAlloc(workBytes));
  if (work == nullptr) Fail("Out of memory");
  std::memset(work, 0, workBytes);

  const uint16_t handle = OpenForLoad(file, FailurePrefix);
  uint8_t header[HeaderBytes];
  ReadFile(handle, header, HeaderBytes);
  ReadAll(handle, work, workBytes);

  // 32-bit arithmetic: a start that lies before the file wraps, as the registers did.
  const auto palettePosition = static_cast<uint32_t>(uint64_t{DatafileStart(file)} + (total - PaletteTail));
  SeekFile(handle, static_cast<int32_t>(palettePosition));
  ReadFile(handle, picture, PaletteBytes);
  for (int i = 0; i < PaletteBytes; ++i) picture[i] = static_cast<uint8_t>(picture[i] >> 2);
  CloseFile(handle);

  Decode(work, workBytes, picture + PaletteBytes);
  HeapFree(work);
}

void FreePicture(Picture& picture) { HeapFree(picture); }
