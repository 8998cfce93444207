// Snapshots: the screen as an 8-bit indexed PNG, its palette the 6-bit colour table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the whole PNG or, failing, removes what was written; reason says why.
bool WritePng(const char* path, const uint8_t* screen, const uint8_t* dac, std::string& reason);
// The PNG's bytes, for tests. out must hold PngBufferBytes; 0 when it cannot be made.
constexpr size_t PngBytesMax = 80000;   // the compressed pixels at most
constexpr size_t PngBufferBytes = PngBytesMax + 1024;
size_t EncodePng(const uint8_t* screen, const uint8_t* dac, uint8_t* out);

// The screen with each pixel a block of that size (5x6: 1600x1200, exact 4:3).
bool EncodeScaledPng(const uint8_t* screen, const uint8_t* dac, int blockWidth, int blockHeight,
                     std::vector<uint8_t>& out);
// A screenshot: the scaled PNG under the first free name xmasdemo-NNNN.png in folder.
// Its path, or empty with error saying why.
std::string WriteScreenshot(const std::string& folder, const uint8_t* screen, const uint8_t* dac,
                            int blockWidth, int blockHeight, std::string& error);
