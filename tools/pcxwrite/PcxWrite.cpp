#include "tools/pcxwrite/PcxWrite.h"

#include <vector>

#include "tools/artkit/WholeFile.h"

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// One scan line, runs never crossing into the next line so that every reader agrees.
// Values of 192 and up always go out as a run: readers differ on a bare 192.
void EncodeRow(std::vector<uint8_t>& out, const uint8_t* row) {
  int x = 0;
  while (x < PcxWidth) {
    uint8_t v = row[x];
    int run = 1;
    while (x + run < PcxWidth && run < 63 && row[x + run] == v) {
      ++run;
    }
    if (run == 1 && v < 192) {
      out.push_back(v);
    } else if (run == 2 && v < 192) {
      out.push_back(v);
      out.push_back(v);
    } else {
      out.push_back(static_cast<uint8_t>(192 + run));
      out.push_back(v);
    }
    x += run;
  }
}

}  // namespace

bool WritePcx(const std::string& path, const uint8_t* pixels, const uint8_t* palette,
              std::string& error) {
  for (int i = 0; i < 768; ++i) {
    if (palette[i] > 63) {
      error = "palette entry " + std::to_string(i / 3) + " has a value above 63";
      return false;
    }
  }
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;  // identification
  out[1] = 5;   // version: 256-colour palette follows the data
  out[2] = 1;   // run-length encoded
  out[3] = 8;   // bits per pixel
  Put16(out, 4, 0);
  Put16(out, 6, 0);
  Put16(out, 8, PcxWidth - 1);
  Put16(out, 10, PcxHeight - 1);
  Put16(out, 12, 72);
  Put16(out, 14, 72);
  out[65] = 1;  // planes
  Put16(out, 66, PcxWidth);
  Put16(out, 68, 1);  // colour palette
  Put16(out, 70, PcxWidth);
  Put16(out, 72, PcxHeight);
  for (int y = 0; y < PcxHeight; ++y) {
    EncodeRow(out, pixels + y * PcxWidth);
  }
  out.push_back(12);
  for (int i = 0; i < 768; ++i) {
    // 0..63 spread over 0..255 so that 63 is full white; >> 2 gives the value back.
    int v = palette[i];
    out.push_back(static_cast<uint8_t>((v << 2) | (v >> 4)));
  }
  // The loader keeps the size in 16 bits.
  if (out.size() > 65535) {
    error = path + ": picture needs " + std::to_string(out.size()) +
            " bytes, more than the 65,535 a picture may have";
    return false;
  }
  return WriteWholeFile(path, out, error);
}
