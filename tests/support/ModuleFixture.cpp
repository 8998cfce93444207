/*
 * Turns the description of a song into the bytes of a module and works out where each part lies.
 * LayoutOf fixes the pattern count and sample offsets; WriteModule sizes a zero-filled buffer from
 * them and writes header, notes and samples into place, so whatever is not written stays zero. The
 * same description yields the same bytes, noise included.
 */
#include "ModuleFixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>
#include <cstdlib>

namespace {

constexpr size_t HeaderBytes = 1084;
constexpr size_t PatternBytes = 1024;

// High byte first, as modules store their words: 1024 becomes 04 00.
void PutWord(std::vector<uint8_t>& bytes, size_t at, size_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 8 & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

// Positions behind the song length count too, because readers take the pattern count from the
// whole table. Two empty lists give 0, so one pattern is still written.
uint8_t HighestPosition(const ModuleDescription& module) {
  uint8_t highest = 0;
  for (uint8_t p : module.Order) highest = std::max(highest, p);
  for (uint8_t p : module.UnusedOrder) highest = std::max(highest, p);
  return highest;
}

}  // namespace

ModuleDescription SmallModule() {
  ModuleDescription module;
  module.Order = {0, 1};
  module.Samples.push_back({2048, Waveform::Square, 32, 100, 64, true});
  module.Samples.push_back({1024, Waveform::Sine, 64, 100, 64, true});
  module.Notes.push_back({0, 0, 0, 1, PeriodC3, 0, 0});
  return module;
}

ModuleDescription ShortSong() {
  ModuleDescription module = SmallModule();
  // Effect 0xC with parameter 0 sets the volume to zero, and 0xD breaks to the next position. Rows
  // 0 to 15 of pattern 0 and row 0 of pattern 1 are played.
  module.Notes = {{0, 0, 0, 1, PeriodC3, 0, 0}, {0, 8, 0, 0, 0, 0xC, 0}, {0, 15, 1, 0, 0, 0xD, 0},
                  {1, 0, 1, 0, 0, 0xD, 0}};
  return module;
}

std::vector<int8_t> SynthesizeSample(const ModuleSample& sample) {
  std::vector<int8_t> data(sample.Length);
  // The generator starts afresh for each sample, so its noise does not depend on the samples
  // before it.
  uint32_t noise = 0x12345678u;
  // Raising short periods to 2 also keeps the modulo below from dividing by zero.
  size_t period = std::max<size_t>(sample.Period, 2);
  for (size_t i = 0; i < data.size(); i++) {
    double phase = static_cast<double>(i % period) / static_cast<double>(period);
    double value = 0;
    switch (sample.Shape) {
      case Waveform::Square: value = phase < 0.5 ? 1.0 : -1.0; break;
      case Waveform::Sine: value = std::sin(2 * std::numbers::pi * phase); break;
      case Waveform::Saw: value = 2 * phase - 1; break;
      case Waveform::Noise:
        noise = noise * 1664525u + 1013904223u;
        // The top byte, 0 to 255, is spread over -1 to 1: 255 / 127.5 - 1 = 1.
        value = static_cast<double>(noise >> 24) / 127.5 - 1.0;
        break;
    }
    data[i] = static_cast<int8_t>(std::lround(value * sample.Amplitude));
  }
  return data;
}

ModuleLayout LayoutOf(const ModuleDescription& module) {
  ModuleLayout layout;
  // Patterns are numbered from 0. SmallModule has 2, so its samples begin at 1084 + 2048 = 3132
  // and 3132 + 2048 = 5180, and the total is 6204.
  layout.Patterns = static_cast<size_t>(HighestPosition(module)) + 1;
  layout.PatternsEnd = HeaderBytes + layout.Patterns * PatternBytes;
  size_t at = layout.PatternsEnd;
  for (const ModuleSample& sample : module.Samples) {
    layout.SampleStart.push_back(at);
    // Only whole words are stored, so an odd last byte is dropped.
    at += sample.Length / 2 * 2;
  }
  layout.Total = at;
  return layout;
}

std::vector<uint8_t> WriteModule(const ModuleDescription& module) {
  ModuleLayout layout = LayoutOf(module);
  std::vector<uint8_t> bytes(layout.Total, 0);
  std::memcpy(bytes.data(), module.Title.data(), std::min<size_t>(module.Title.size(), 20));
  for (size_t i = 0; i < module.Samples.size() && i < 31; i++) {
    const ModuleSample& sample = module.Samples[i];
    size_t record = 20 + 30 * i;
    std::string name = "sample " + std::to_string(i + 1);
    std::memcpy(&bytes[record], name.data(), name.size());
    size_t words = sample.Length / 2;
    PutWord(bytes, record + 22, words);
    bytes[record + 24] = 0;   // finetune
    bytes[record + 25] = sample.Volume;
    PutWord(bytes, record + 26, 0);
    // Loop lengths are in words, and a length of 1 means that the sample does not loop.
    PutWord(bytes, record + 28, sample.Loop && words > 1 ? words : 1);
  }
  bytes[950] = static_cast<uint8_t>(module.Order.size());
  bytes[951] = module.Restart;
  for (size_t i = 0; i < module.Order.size() && i < 128; i++) bytes[952 + i] = module.Order[i];
  for (size_t i = 0; i < module.UnusedOrder.size() && module.Order.size() + i < 128; i++)
    bytes[952 + module.Order.size() + i] = module.UnusedOrder[i];
  std::memcpy(&bytes[1080], module.Signature.data(), std::min<size_t>(module.Signature.size(), 4));

  for (const ModuleNote& note : module.Notes) {
    // A note outside the written patterns, rows or channels is dropped silently, which keeps the
    // writes below inside the pattern data.
    if (note.Pattern >= layout.Patterns || note.Row > 63 || note.Channel > 3) continue;
    // Pattern 1, row 4, channel 2 lies at 1084 + 1024 + 64 + 8 = 2180.
    size_t at = HeaderBytes + note.Pattern * PatternBytes + note.Row * 16u + note.Channel * 4u;
    // The sample number is split over two bytes, around the 12-bit period. Sample 1, period 214,
    // effect 0xC and parameter 32 give 00 D6 1C 20.
    bytes[at] = static_cast<uint8_t>((note.Sample & 0xF0) | (note.Period >> 8 & 0x0F));
    bytes[at + 1] = static_cast<uint8_t>(note.Period & 0xFF);
    bytes[at + 2] = static_cast<uint8_t>((note.Sample & 0x0F) << 4 | (note.Effect & 0x0F));
    bytes[at + 3] = note.Parameter;
  }
  for (size_t i = 0; i < module.Samples.size() && i < 31; i++) {
    // An empty instrument at the end starts at the very end of the buffer, where indexing would be
    // out of range.
    if (module.Samples[i].Length < 2) continue;
    std::vector<int8_t> data = SynthesizeSample(module.Samples[i]);
    std::memcpy(&bytes[layout.SampleStart[i]], data.data(), module.Samples[i].Length / 2 * 2);
  }
  return bytes;
}
