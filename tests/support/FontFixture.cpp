/*
 * Builds a font file in memory: four header bytes, then one byte from the caller's function per
 * pixel, by code, column and row. Codes 65 to 66 at 2 x 3 give 4 + 2 * 2 * 3 = 16 bytes.
 */
#include "support/FontFixture.h"

std::vector<uint8_t> FontFileBytes(int first, int last, int width, int height,
                                   const std::function<uint8_t(int, int, int)>& value) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(first), static_cast<uint8_t>(last),
                                static_cast<uint8_t>(width), static_cast<uint8_t>(height)};
  for (int code = first; code <= last; ++code)
    for (int column = 0; column < width; ++column)
      for (int row = 0; row < height; ++row) bytes.push_back(value(code, column, row));
  return bytes;
}

