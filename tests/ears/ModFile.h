// A reader of 31-instrument, 4-channel modules for the tests, written apart from the
// composer so that the two check each other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ModSample {
  std::string Name;
  size_t Length = 0;      // bytes
  uint8_t Finetune = 0;
  uint8_t Volume = 0;
  size_t LoopStart = 0;   // bytes
  size_t LoopLength = 0;  // bytes; 2 or less means no loop
  std::vector<int8_t> Data;
};

struct ModNote {
  uint16_t Period = 0;
  uint8_t Instrument = 0;
  uint8_t Effect = 0;
  uint8_t Param = 0;
};

using ModRow = std::array<ModNote, 4>;
using ModPattern = std::array<ModRow, 64>;

struct ModFile {
  bool Valid = false;
  std::string Error;
  std::string Title;
  std::array<ModSample, 31> Samples;
  std::vector<uint8_t> Order;
  std::vector<ModPattern> Patterns;
  size_t Bytes = 0;
};

ModFile ReadModFile(const std::vector<uint8_t>& bytes);

// What the player takes from its pool: header and patterns in one block, one block per
// non-empty sample, each rounded up to 16 bytes.
size_t PoolNeeded(const ModFile& mod);

// The standard period table, finetune 0, C-1 to B-3.
extern const uint16_t ReferencePeriods[36];
// 0 for C-1 .. 35 for B-3; -1 for a period not in the table.
int NoteOfPeriod(uint16_t period);

// The notes one channel starts, in the order they play over one pass of the song
// (positions in order, each pattern up to a row that breaks or jumps).
std::vector<int> ChannelNotes(const ModFile& mod, int channel);
