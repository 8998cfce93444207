/*
 * Makes 320 x 200 pictures behind one fixed 128-byte header. PcxBytes compresses the pixels and
 * widens a 6-bit palette, while PcxBytesRaw appends the caller's data and palette untouched and
 * adds no marker byte between them.
 */
#include "support/PcxFixture.h"

#include <cstddef>

namespace {

std::vector<uint8_t> Header() {
  std::vector<uint8_t> header(128, 0);
  header[0] = 10;   // manufacturer
  header[1] = 5;    // version
  header[2] = 1;    // run-length encoded
  header[3] = 8;    // bits per pixel
  auto put16 = [&](size_t at, int value) {
    header[at] = static_cast<uint8_t>(value & 0xFF);
    header[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  put16(8, 319);    // last column
  put16(10, 199);   // last row
  put16(12, 320);
  put16(14, 200);
  header[65] = 1;   // planes
  put16(66, 320);   // bytes per line
  put16(68, 1);     // colour palette
  return header;
}

}  // namespace

std::vector<uint8_t> PcxBytes(const uint8_t* pixels, const uint8_t* palette) {
  std::vector<uint8_t> out = Header();
  for (int row = 0; row < 200; ++row) {
    const uint8_t* line = pixels + row * 320;
    int x = 0;
    while (x < 320) {
      // The count has six bits, hence the limit of 63. A stretch of 100 pixels of value 7 becomes
      // 255, 7, 229, 7.
      int run = 1;
      while (x + run < 320 && run < 63 && line[x + run] == line[x]) ++run;
      // A lone value of 192 or above would be read as a count, so it gets a count of 1 in front.
      if (run > 1 || line[x] >= 192) out.push_back(static_cast<uint8_t>(192 + run));
      out.push_back(line[x]);
      x += run;
    }
  }
  out.push_back(12);
  // The largest 6-bit value, 63, becomes 252.
  for (int i = 0; i < 768; ++i) out.push_back(static_cast<uint8_t>(palette[i] << 2));
  return out;
}

std::vector<uint8_t> PcxBytesRaw(const std::vector<uint8_t>& runLengthData, const uint8_t* palette8) {
  std::vector<uint8_t> out = Header();
  out.insert(out.end(), runLengthData.begin(), runLengthData.end());
  out.insert(out.end(), palette8, palette8 + 768);
  return out;
}
