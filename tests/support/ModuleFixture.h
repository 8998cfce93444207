// A small writer of 4-channel ProTracker modules for tests: a handful of patterns,
// notes placed by pattern, row and channel, and synthesized 8-bit samples.
//
//   ModuleDescription song = SmallModule();          // two patterns, two looped samples
//   song.Notes.push_back({1, 4, 2, 1, 214, 0xC, 32});  // pattern 1, row 4, channel 2 ...
//   std::vector<uint8_t> bytes = WriteModule(song);
//   ModuleLayout layout = LayoutOf(song);            // where patterns and samples lie
//
// The bytes are exactly a module: 1084-byte header, 1024 bytes a pattern (as many as
// the highest entry of all 128 positions plus one), then each instrument's sample data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Common ProTracker periods (finetune 0).
constexpr uint16_t PeriodC2 = 428, PeriodC3 = 214, PeriodA3 = 127;

struct ModuleNote {
  uint8_t Pattern = 0;
  uint8_t Row = 0;       // 0 .. 63
  uint8_t Channel = 0;   // 0 .. 3, 0 the first note of a row
  uint8_t Sample = 0;    // 1 .. 31, 0 none
  uint16_t Period = 0;   // 0 no note
  uint8_t Effect = 0;    // 0 .. 15
  uint8_t Parameter = 0;
};

enum class Waveform { Square, Sine, Saw, Noise };

struct ModuleSample {
  size_t Length = 0;        // bytes, even (stored as words); 0 an empty instrument
  Waveform Shape = Waveform::Square;
  size_t Period = 32;       // bytes a cycle of the waveform
  int Amplitude = 100;      // peak of the signed 8-bit data, 1 .. 127
  uint8_t Volume = 64;      // 0 .. 64
  bool Loop = true;         // loop the whole sample
};

struct ModuleDescription {
  std::string Title = "test module";
  std::string Signature = "M.K.";     // four characters
  std::vector<uint8_t> Order;          // the song's positions; its size is the song length
  std::vector<uint8_t> UnusedOrder;    // entries written behind the song length (others are 0)
  uint8_t Restart = 127;               // the byte after the song length: 127 as ProTracker writes it
  std::vector<ModuleNote> Notes;
  std::vector<ModuleSample> Samples;   // instrument 1 first, at most 31
};

struct ModuleLayout {
  size_t Patterns = 0;        // pattern blocks written
  size_t PatternsEnd = 0;     // header + patterns
  std::vector<size_t> SampleStart;   // where each instrument's data begins
  size_t Total = 0;
};

// Two patterns played in order, two looped samples (a square and a sine wave), and
// one sustained note in the first channel at the start of pattern 0; the song is
// 2 x 64 rows at speed 6, tempo 125 (15.36 s).
ModuleDescription SmallModule();

// A short song: a note at the start, silenced at row 8, the pattern broken at row 15
// into the last position, which breaks at once: 17 rows of 0.12 s, 2.04 s in all.
ModuleDescription ShortSong();

ModuleLayout LayoutOf(const ModuleDescription& module);
std::vector<uint8_t> WriteModule(const ModuleDescription& module);

// The signed 8-bit data WriteModule stores for a sample.
std::vector<int8_t> SynthesizeSample(const ModuleSample& sample);

