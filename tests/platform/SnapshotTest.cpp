// Snapshots: an indexed PNG whose pixels are the screen bytes and whose palette is the
// colour table widened from 6 to 8 bits.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/outputs/Snapshot.h"
#include "platform/Pc.h"

namespace {

// Encodes made-up screens with EncodePng and takes the result apart again. Each test hands 64,000
// pixels and 768 colour bytes to CheckPng, which has ReadChunks split the PNG, then compares
// header, palette and inflated rows with that same input. Lengths and sizes in the file are
// big-endian.
uint32_t Big32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct Chunk {
  std::string Type;
  std::vector<uint8_t> Data;
};

// Splits a PNG into chunks, checking the signature and every CRC on the way.
std::vector<Chunk> ReadChunks(const uint8_t* png, size_t size) {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<Chunk> chunks;
  EXPECT_GE(size, 8u);
  EXPECT_EQ(std::memcmp(png, Signature, 8), 0);
  size_t at = 8;
  while (at + 12 <= size) {
    uint32_t length = Big32(png + at);
    EXPECT_LE(at + 12 + length, size);
    // EXPECT_LE records the failure but goes on, so this break keeps a wrong length from reading
    // past the buffer.
    if (at + 12 + length > size) break;
    Chunk chunk;
    chunk.Type.assign(reinterpret_cast<const char*>(png + at + 4), 4);
    chunk.Data.assign(png + at + 8, png + at + 8 + length);
    // A PNG CRC covers the type and the data but not the length, hence the start at +4.
    uint32_t crc = static_cast<uint32_t>(crc32(0L, png + at + 4, 4 + length));
    EXPECT_EQ(crc, Big32(png + at + 8 + length)) << chunk.Type;
    chunks.push_back(chunk);
    at += 12 + length;
  }
  EXPECT_EQ(at, size);
  return chunks;
}

void CheckPng(const uint8_t* screen, const uint8_t* dac) {
  static uint8_t png[PngBufferBytes];
  size_t size = EncodePng(screen, dac, png);
  ASSERT_GT(size, 0u);
  std::vector<Chunk> chunks = ReadChunks(png, size);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].Type, "IHDR");
  EXPECT_EQ(chunks[1].Type, "PLTE");
  EXPECT_EQ(chunks[2].Type, "IDAT");
  EXPECT_EQ(chunks[3].Type, "IEND");

  const std::vector<uint8_t>& header = chunks[0].Data;
  ASSERT_EQ(header.size(), 13u);
  EXPECT_EQ(Big32(&header[0]), 320u);
  EXPECT_EQ(Big32(&header[4]), 200u);
  EXPECT_EQ(header[8], 8);   // bit depth
  EXPECT_EQ(header[9], 3);   // indexed
  EXPECT_EQ(header[12], 0);

  ASSERT_EQ(chunks[1].Data.size(), 768u);
  for (int i = 0; i < 768; ++i) {
    int v = dac[i];
    ASSERT_EQ(chunks[1].Data[i], (v << 2) | (v >> 4)) << "palette byte " << i;
  }

  // One byte more than 200 rows of a filter byte and 320 pixels (64,200), so a stream one byte too
  // long still inflates and then fails the size check.
  std::vector<uint8_t> rows(200 * 321 + 1);
  uLongf rowsSize = rows.size();
  ASSERT_EQ(uncompress(rows.data(), &rowsSize, chunks[2].Data.data(), chunks[2].Data.size()), Z_OK);
  ASSERT_EQ(rowsSize, 200u * 321u);
  for (int y = 0; y < 200; ++y) {
    ASSERT_EQ(rows[y * 321], 0) << "row " << y;
    ASSERT_EQ(std::memcmp(&rows[y * 321 + 1], screen + y * 320, 320), 0) << "row " << y;
  }
}

TEST(Snapshot, PixelsAndPaletteRoundTrip) {
  std::vector<uint8_t> screen(64000), dac(768);
  // Going down a row adds 320 * 7 + 1, which is 193 modulo 256, so all 200 rows begin with
  // different bytes and swapped rows show.
  for (int i = 0; i < 64000; ++i) screen[i] = static_cast<uint8_t>((i * 7 + i / 320) & 0xFF);
  for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);
  CheckPng(screen.data(), dac.data());
}

TEST(Snapshot, NoiseThatDoesNotCompressStillFits) {
  std::vector<uint8_t> screen(64000), dac(768, 63);
  uint32_t x = 1;
  for (uint8_t& pixel : screen) {
    // The product wraps modulo 2^32. The top byte is taken because the low bits of such a
    // generator repeat soon; the first pixel is 65.
    x = x * 1103515245u + 12345u;
    pixel = static_cast<uint8_t>(x >> 24);
  }
  CheckPng(screen.data(), dac.data());
}

TEST(Snapshot, ColourExtremesWiden) {
  std::vector<uint8_t> screen(64000, 1), dac(768, 0);
  // Bytes 3 to 5 are entry 1, the colour of every pixel here.
  dac[3] = 63;   // 63 -> 255
  dac[4] = 32;   // 32 -> 130
  dac[5] = 1;    // 1 -> 4
  CheckPng(screen.data(), dac.data());
}

}  // namespace
