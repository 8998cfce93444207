// Snapshots: the screen as an 8-bit indexed PNG, its palette the colour table.
#include "host/outputs/Snapshot.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/OutputStream.h"
#include "platform/Pc.h"
#include "platform/backends/ScreenView.h"
#include "platform/os/Os.h"

namespace {

// PNG stores its integers high byte first; shifting gives that order whatever the machine's own. A
// width of 320 becomes 00 00 01 40.
void PutBig32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// Writes length, type, data and CRC; returns the bytes written.
size_t PutChunk(uint8_t* out, const char* type, const uint8_t* data, uint32_t length) {
  PutBig32(out, length);
  std::memcpy(out + 4, type, 4);
  // IEND comes with a null pointer and length 0, and memcpy must not be given null even for no
  // bytes.
  if (length) std::memcpy(out + 8, data, length);
  // The CRC covers the type and the data but not the length field, so it starts at out + 4.
  uLong crc = crc32(0L, out + 4, 4 + length);
  PutBig32(out + 8 + length, static_cast<uint32_t>(crc));
  return 12 + length;
}

}  // namespace

// The screen with each pixel a blockWidth x blockHeight block, as an indexed PNG.
bool EncodeScaledPng(const uint8_t* screen, const uint8_t* dac, int blockWidth, int blockHeight,
                     std::vector<uint8_t>& out) {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const size_t width = static_cast<size_t>(VgaWidth * blockWidth);
  const size_t height = static_cast<size_t>(VgaHeight * blockHeight);
  // PNG puts a filter byte before each row, hence width + 1: unscaled, 200 rows of 321 bytes,
  // 64,200 in all.
  std::vector<uint8_t> rows(height * (width + 1));
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = &rows[y * (width + 1)];
    row[0] = 0;   // filter: none
    // Integer division repeats screen rows: with blocks 6 high, output rows 0 to 5 read screen row
    // 0 and row 6 reads row 1.
    const uint8_t* source = screen + (y / static_cast<size_t>(blockHeight)) * VgaWidth;
    if (blockWidth == 1) {
      std::memcpy(row + 1, source, width);
    } else {
      for (size_t x = 0; x < width; ++x) row[1 + x] = source[x / static_cast<size_t>(blockWidth)];
    }
  }
  // zlib's worst case for this input. compress2 takes packedSize as the room available and sets it
  // to the bytes really written, which the sizes below rely on.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK) return false;

  // Signature, IHDR (12 + 13), PLTE (12 + 768), the IDAT framing with its data, and IEND. PutChunk
  // checks no bounds, so a chunk added below must be counted here too.
  out.assign(8 + 25 + 780 + 12 + packedSize + 12, 0);
  size_t size = 0;
  std::memcpy(out.data(), Signature, 8);
  size += 8;
  uint8_t header[13];
  PutBig32(header, static_cast<uint32_t>(width));
  PutBig32(header + 4, static_cast<uint32_t>(height));
  header[8] = 8;    // bits per index
  header[9] = 3;    // indexed colour
  header[10] = 0;   // deflate
  header[11] = 0;   // adaptive filtering
  header[12] = 0;   // no interlace
  size += PutChunk(out.data() + size, "IHDR", header, 13);

  uint8_t palette[768];
  // The table has 6 bits a component, PLTE takes 8.
  for (int i = 0; i < 768; ++i) palette[i] = ExpandColour(dac[i]);
  size += PutChunk(out.data() + size, "PLTE", palette, 768);
  size += PutChunk(out.data() + size, "IDAT", packed.data(), static_cast<uint32_t>(packedSize));
  size += PutChunk(out.data() + size, "IEND", nullptr, 0);
  out.resize(size);
  return true;
}

// The size is checked before the copy, so on a return of 0 nothing has been written to out.
size_t EncodePng(const uint8_t* screen, const uint8_t* dac, uint8_t* out) {
  std::vector<uint8_t> png;
  if (!EncodeScaledPng(screen, dac, 1, 1, png) || png.size() > PngBufferBytes) return 0;
  std::memcpy(out, png.data(), png.size());
  return png.size();
}

bool WritePng(const char* path, const uint8_t* screen, const uint8_t* dac, std::string& reason) {
  std::vector<uint8_t> png;
  if (!EncodeScaledPng(screen, dac, 1, 1, png)) {
    reason = "the picture could not be compressed";
    return false;
  }
  OutputStream file;
  if (!OutputCreate(file, path, reason)) return false;
  // Closing counts as part of writing: the file is kept only if both succeed.
  if (OutputWrite(file, png.data(), png.size()) && OutputClose(file)) return true;
  // The reason is read from the stream before the stream is discarded.
  reason = OutputReason(file);
  OutputDiscard(file);
  return false;
}

namespace {

bool WriteBytes(FILE* file, const std::vector<uint8_t>& bytes) {
  // The result is held so that fclose runs even after a short write; testing the write first in
  // one && expression would leave the file open.
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

std::string WriteScreenshot(const std::string& folder, const uint8_t* screen, const uint8_t* dac,
                            int blockWidth, int blockHeight, std::string& error) {
  std::vector<uint8_t> png;
  // Encoding comes before any name is taken, so a failure here leaves no file behind.
  if (!EncodeScaledPng(screen, dac, blockWidth, blockHeight, png)) {
    error = "the picture could not be packed";
    return "";
  }
  for (int number = 1; number <= 9999; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "xmasdemo-%04d.png", number);
    std::string path = folder + "/" + name;
    // A name of its own: an earlier screenshot is never written over.
    OsFile descriptor = NoOsFile;
    if (OsError failure = OsCreate(path, OsCreateMode::New, descriptor)) {
      // Only a taken name moves on to the next number; another failure, such as a folder that
      // can't be written, ends the search at once. With 0001 and 0003 present, the picture becomes
      // 0002.
      if (failure.Kind == OsErrorKind::Exists) continue;
      error = OsErrorText(failure);
      return "";
    }
    FILE* file = nullptr;
    if (OsError failure = OsStreamOfFile(descriptor, "wb", file)) {
      error = OsErrorText(failure);
      // The create above has already made the file, so it is removed lest an empty one keep the
      // number.
      OsRemove(path);
      return "";
    }
    // Cleared so that an error left by some earlier call is not reported as this write's.
    errno = 0;
    if (!WriteBytes(file, png)) {
      error = OsErrorText(OsErrorFromC(errno));
      // WriteBytes has closed the stream by now, whether or not it succeeded, so only the partial
      // file is left to remove.
      OsRemove(path);
      return "";
    }
    return path;
  }
  error = "xmasdemo-0001.png to xmasdemo-9999.png are all taken";
  return "";
}
