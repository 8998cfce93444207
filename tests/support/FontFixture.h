// Font files made by the tests: any header, any glyph pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// value(code, column, row) gives each glyph byte; the bytes are stored column by column.
std::vector<uint8_t> FontFileBytes(int first, int last, int width, int height,
                                   const std::function<uint8_t(int, int, int)>& value);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A fresh empty directory under the system's temporary directory.
std::string FreshDirectory(const std::string& tag);
