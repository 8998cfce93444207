// Snapshots: the screen as an 8-bit indexed PNG, its palette the colour table.
#include "platform/host/Snapshot.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "platform/OutputStream.h"
#include "platform/Pc.h"

namespace {

// PNG stores its integers high byte first, whatever the machine's order: 13 becomes 0, 0, 0, 13.
void PutBig32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// Writes length, type, data and CRC; returns the bytes written.
size_t PutChunk(uint8_t* out, const char* type, const uint8_t* data, uint32_t length) {
  // The length counts the data alone, without the type or the CRC.
  PutBig32(out, length);
  std::memcpy(out + 4, type, 4);
  // IEND comes with a null pointer and no data, which must not reach memcpy.
  if (length) std::memcpy(out + 8, data, length);
  // The CRC covers type and data but not the length before them.
  uLong crc = crc32(0L, out + 4, 4 + length);
  PutBig32(out + 8 + length, static_cast<uint32_t>(crc));
  // Four bytes each for length, type and CRC: IHDR's 13 bytes of data make 25.
  return 12 + length;
}

}  // namespace

// Returns the PNG's size, or 0 when compression fails, with out then partly written. The work
// buffers are static, so calls must not overlap.
size_t EncodePng(const uint8_t* screen, const uint8_t* dac, uint8_t* out) {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  size_t size = 0;
  std::memcpy(out, Signature, 8);
  size += 8;

  uint8_t header[13];
  PutBig32(header, VgaWidth);
  PutBig32(header + 4, VgaHeight);
  header[8] = 8;    // bits per index
  header[9] = 3;    // indexed colour
  header[10] = 0;   // deflate
  header[11] = 0;   // adaptive filtering
  header[12] = 0;   // no interlace
  size += PutChunk(out + size, "IHDR", header, 13);

  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) {
    uint8_t v = dac[i] & 0x3F;
    // Repeating the top two bits at the bottom stretches 0..63 over the full 0..255: 63 gives 255,
    // 32 gives 130.
    palette[i] = static_cast<uint8_t>((v << 2) | (v >> 4));
  }
  size += PutChunk(out + size, "PLTE", palette, 768);

  // Each row has one byte more than its pixels, for the filter type PNG wants in front.
  static uint8_t rows[VgaHeight * (VgaWidth + 1)];
  for (int y = 0; y < VgaHeight; ++y) {
    rows[y * (VgaWidth + 1)] = 0;   // filter: none
    std::memcpy(&rows[y * (VgaWidth + 1) + 1], screen + y * VgaWidth, VgaWidth);
  }
  static uint8_t packed[PngBytesMax];
  // Goes in as the room in packed and comes back as the bytes used.
  uLongf packedSize = sizeof packed;
  if (compress2(packed, &packedSize, rows, sizeof rows, 9) != Z_OK) return 0;
  size += PutChunk(out + size, "IDAT", packed, static_cast<uint32_t>(packedSize));
  size += PutChunk(out + size, "IEND", nullptr, 0);
  return size;
}

bool WritePng(const char* path, const uint8_t* screen, const uint8_t* dac, std::string& reason) {
  static uint8_t png[PngBufferBytes];
  // Encoded before the file is created, so a failure here leaves the path untouched.
  size_t size = EncodePng(screen, dac, png);
  if (size == 0) {
    reason = "the picture could not be compressed";
    return false;
  }
  OutputStream file;
  if (!OutputCreate(file, path, reason)) return false;
  if (OutputWrite(file, png, size) && OutputClose(file)) return true;
  reason = OutputReason(file);
  OutputDiscard(file);
  return false;
}
