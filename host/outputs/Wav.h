// The container of the headless recording: 16-bit stereo PCM at the player's rate, a
// plain RIFF WAV while its size fits 32 bits, RF64 (a ds64 chunk with the 64-bit
// sizes ahead of the format) beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/Os.h"

constexpr size_t WavHeaderBytes = 44;
constexpr size_t Rf64HeaderBytes = 80;
// The most sample bytes a plain header counts: its RIFF size, 36 + data, is 32 bits.
constexpr uint64_t WavPlainDataLimit = 0xFFFFFFFFull - 36;

// The header of a recording of `frames` stereo frames: 44 bytes while the data fits
// the plain header, else the 80 bytes of RF64.
std::vector<uint8_t> WavHeader(uint64_t frames);

// Ends a recording whose sample data was written from byte 44 of the open file: writes
// the header for `frames`, and for RF64 first moves the data 36 bytes on to make room
// for it. False when a read or write failed (failure says why).
bool WavFinish(OsFile file, uint64_t frames, OsError* failure = nullptr);

// Moves `length` bytes at `from` to `to` (to > from) within the file, from the end
// backwards, so that no byte is overwritten before it was read. False on a failure.
bool MoveBytesOn(OsFile file, uint64_t from, uint64_t to, uint64_t length, OsError* failure = nullptr);

// --wav: 16-bit stereo at the player's rate (RF64 beyond 4 GiB), all or nothing.
// WavOpen keeps room for the header (a file that cannot be made ends the run with code
// 2 and its reason); WavAppend adds frames, and a write that fails ends the run the
// same way; WavClose writes the header for what was written, and a file that could not
// be finished is removed and the run ends with code 2. Nothing when not open.
void WavOpen(const std::string& path);
void WavAppend(const int16_t* stereo, size_t frames);
void WavClose();
