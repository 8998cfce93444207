// The 4-channel module's layout, as the player reads it and modcompose writes it: a
// 20-byte title, 31 instrument records of 30 bytes (the sample's length in 16-bit
// words, big-endian, at +22), the song length, the restart byte, the 128-entry
// position table and the 4-byte signature; then the patterns of 64 rows of 4 channels
// of 4 bytes, then the samples.
#pragma once

#include <cstddef>

constexpr size_t ModuleHeaderBytes = 1084;
constexpr size_t ModuleFirstInstrument = 20;
constexpr size_t ModuleInstrumentBytes = 30;
constexpr size_t ModuleSampleWordsAt = 22;   // within an instrument record
constexpr size_t ModuleSongLengthAt = 950;
constexpr size_t ModuleRestartAt = 951;
constexpr size_t ModulePositionsAt = 952;
constexpr size_t ModuleSignatureAt = 1080;
constexpr size_t ModulePatternBytes = 1024;
constexpr int ModuleInstruments = 31;
constexpr int ModuleChannels = 4;
constexpr int ModuleRows = 64;
