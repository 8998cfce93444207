/*
 * Reads a module from memory: the header at fixed offsets, then patterns and sample data with one
 * cursor that moves forward. ReadModFile stops at the first failure with Error set and Valid
 * false, keeping the fields filled so far. PoolNeeded and ChannelNotes work on its result.
 */
#include "ModFile.h"

#include <algorithm>

const uint16_t ReferencePeriods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

namespace {
// High byte first: 0x01 0x02 gives 258. The caller must have checked the size.
size_t Word(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<size_t>(b[at] << 8 | b[at + 1]);
}
size_t Round16(size_t n) { return (n + 15) / 16 * 16; }
}  // namespace

ModFile ReadModFile(const std::vector<uint8_t>& b) {
  ModFile mod;
  mod.Bytes = b.size();
  // Title 20, sample records 31 * 30, two single bytes, order table 128 and signature 4 make 1084;
  // the fixed offsets below rely on this check.
  if (b.size() < 1084) {
    mod.Error = "shorter than the header";
    return mod;
  }
  mod.Title.assign(reinterpret_cast<const char*>(b.data()), 20);
  mod.Title.resize(mod.Title.find('\0') == std::string::npos ? 20 : mod.Title.find('\0'));
  for (size_t i = 0; i < 31; ++i) {
    size_t at = 20 + i * 30;
    ModSample& s = mod.Samples[i];
    s.Name.assign(reinterpret_cast<const char*>(&b[at]), 22);
    s.Name.resize(s.Name.find('\0') == std::string::npos ? 22 : s.Name.find('\0'));
    // Lengths and loop points are stored in units of two bytes.
    s.Length = Word(b, at + 22) * 2;
    s.Finetune = b[at + 24];
    s.Volume = b[at + 25];
    s.LoopStart = Word(b, at + 26) * 2;
    s.LoopLength = Word(b, at + 28) * 2;
  }
  size_t songLength = b[950];
  if (songLength < 1 || songLength > 128) {
    mod.Error = "song length out of range";
    return mod;
  }
  size_t patterns = 0;
  for (size_t i = 0; i < 128; ++i) {
    if (i < songLength) mod.Order.push_back(b[952 + i]);
    // Entries past the song length count too: if the highest of all 128 is 5, six patterns are
    // stored, and the sample data starts after the sixth.
    patterns = std::max<size_t>(patterns, b[952 + i] + 1u);
  }
  if (std::string(reinterpret_cast<const char*>(&b[1080]), 4) != "M.K.") {
    mod.Error = "no M.K. signature";
    return mod;
  }
  size_t at = 1084;
  if (b.size() < at + patterns * 1024) {
    mod.Error = "patterns cut off";
    return mod;
  }
  mod.Patterns.resize(patterns);
  for (auto& p : mod.Patterns)
    for (auto& row : p)
      for (auto& note : row) {
        // The instrument is split over two bytes: 13 58 2C 40 (hex) gives instrument 0x12 = 18,
        // period 0x358 = 856, effect 0xC and parameter 64.
        note.Instrument = static_cast<uint8_t>((b[at] & 0xF0) | (b[at + 2] >> 4));
        note.Period = static_cast<uint16_t>((b[at] & 0x0F) << 8 | b[at + 1]);
        note.Effect = b[at + 2] & 0x0F;
        note.Param = b[at + 3];
        at += 4;
      }
  for (auto& s : mod.Samples) {
    if (b.size() < at + s.Length) {
      mod.Error = "sample data cut off";
      return mod;
    }
    const int8_t* data = reinterpret_cast<const int8_t*>(b.data() + at);  // at may be the end
    s.Data.assign(data, data + s.Length);
    at += s.Length;
  }
  if (at != b.size()) {
    mod.Error = "bytes after the last sample";
    return mod;
  }
  mod.Valid = true;
  return mod;
}

size_t PoolNeeded(const ModFile& mod) {
  size_t pool = Round16(1084 + mod.Patterns.size() * 1024);
  for (auto& s : mod.Samples)
    if (s.Length) pool += Round16(s.Length);
  return pool;
}

int NoteOfPeriod(uint16_t period) {
  for (int i = 0; i < 36; ++i)
    if (ReferencePeriods[i] == period) return i;
  return -1;
}

std::vector<int> ChannelNotes(const ModFile& mod, int channel) {
  std::vector<int> notes;
  for (uint8_t position : mod.Order) {
    if (position >= mod.Patterns.size()) break;
    for (auto& row : mod.Patterns[position]) {
      // A period outside the table is kept as -1, so a caller can notice it.
      if (row[channel].Period) notes.push_back(NoteOfPeriod(row[channel].Period));
      bool leaves = false;
      // A break or jump on any channel ends the pattern, after this row's own note has been taken.
      for (auto& n : row) leaves = leaves || n.Effect == 0xB || n.Effect == 0xD;
      if (leaves) break;
    }
  }
  return notes;
}
