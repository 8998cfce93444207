/*
 * Loads a whole file and walks its RIFF chunks up to the data chunk, whose samples are taken only
 * if a fmt chunk with the wanted format came before it; otherwise the result stays invalid and
 * empty.
 */
#include "support/Wav.h"

#include <algorithm>
#include <cstring>

#include "support/Files.h"

Wav ReadWav(const std::string& path) {
  Wav wav;
  std::vector<uint8_t> b = ReadFileBytes(path);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0) return wav;
  size_t at = 12;
  bool format = false;
  while (at + 8 <= b.size()) {
    size_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | static_cast<size_t>(b[at + 7]) << 24;
    const uint8_t* body = &b[at + 8];
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
      unsigned tag = body[0] | body[1] << 8, channels = body[2] | body[3] << 8;
      unsigned rate = body[4] | body[5] << 8 | body[6] << 16 | static_cast<unsigned>(body[7]) << 24;
      unsigned bits = body[14] | body[15] << 8;
      format = tag == 1 && channels == 2 && rate == 48000 && bits == 16;
    } else if (std::memcmp(&b[at], "data", 4) == 0 && format) {
      // A length that runs past the end of the file is cut to the bytes present.
      size = std::min(size, b.size() - at - 8);
      for (size_t i = 0; i + 1 < size; i += 2)
        wav.Samples.push_back(static_cast<int16_t>(body[i] | body[i + 1] << 8));
      wav.Valid = true;
      return wav;
    }
    // Chunk bodies are padded to an even length: a 5-byte body moves on 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return wav;
}
