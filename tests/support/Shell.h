// Shell commands and ImageMagick, for tests that check pictures against a decoder not
// our own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs a shell command and gives back its exit code; -1 when it did not exit normally.
int Shell(const std::string& command);

// Whether ImageMagick's convert can be run.
bool HaveConvert();
// The picture as 8-bit red, green, blue bytes, as ImageMagick reads it; empty on failure.
std::vector<uint8_t> ConvertToRgb(const std::string& path);
