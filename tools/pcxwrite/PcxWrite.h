// Writes a 320 x 200, 256-colour PCX picture: version 5, 8 bits, one plane, run-length
// encoded, then the palette marker 12 and the 768-byte palette (6-bit values written
// as 8-bit). Shared by the pcxwrite program and the generators of our pictures.
#pragma once

#include <cstdint>
#include <string>

constexpr int PcxWidth = 320;
constexpr int PcxHeight = 200;

// pixels: 64,000 colour indices, row after row. palette: 768 bytes, 0..63 each.
// Returns false with a message in error when the file cannot be written whole.
bool WritePcx(const std::string& path, const uint8_t* pixels, const uint8_t* palette,
              std::string& error);
