// The show's --wav files as the tests read them back: 16-bit stereo PCM at 48 kHz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Wav {
  bool Valid = false;
  std::vector<int16_t> Samples;   // interleaved stereo
  size_t Frames() const { return Samples.size() / 2; }
};

// Valid only for a RIFF WAVE file of that format with its data chunk.
Wav ReadWav(const std::string& path);
