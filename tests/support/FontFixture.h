// Font files made by the tests: any header, any glyph pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// value(code, column, row) gives each glyph byte; the bytes are stored column by column.
std::vector<uint8_t> FontFileBytes(int first, int last, int width, int height,
                                   const std::function<uint8_t(int, int, int)>& value);
