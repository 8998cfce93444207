// What the tests of our art tools share: paths of the built tools and data, and
// running ImageMagick when it is there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string BuiltTool(const std::string& name);   // a program in the build tree's root
std::string BuiltData(const std::string& name);   // a file the data build made
std::string SourceFile(const std::string& path);  // a file of the source tree

bool HaveConvert();
// The picture as 8-bit red, green, blue bytes, as ImageMagick reads it; empty on failure.
std::vector<uint8_t> ConvertToRgb(const std::string& path);
// Runs a shell command and gives back its exit code.
int Shell(const std::string& command);
