// PCX pictures made by the tests: 320 x 200, 256 colours, as the loader reads them.
//
//   std::vector<uint8_t> pixels(64000), palette(768);   // palette: 0..63 each
//   std::vector<uint8_t> pcx = PcxBytes(pixels.data(), palette.data());
//
// PcxBytes encodes each row on its own, the way the format is written: runs of up to 63
// equal bytes as (192 + length, value), single bytes below 192 as themselves, a single
// byte of 192 or above as (193, value); then the marker 12 and the palette with each
// value shifted left by 2.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> PcxBytes(const uint8_t* pixels, const uint8_t* palette);

// A 128-byte header, the given run-length data as it stands, and 768 palette bytes
// taken as they stand (8-bit). For data the encoder would never write.
std::vector<uint8_t> PcxBytesRaw(const std::vector<uint8_t>& runLengthData, const uint8_t* palette8);
