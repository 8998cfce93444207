// The show's font file as the tools read it: first code, last code, width, height, then
// each glyph's values column by column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontFile {
  int FirstCode = 0;
  int LastCode = 0;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Glyphs;
};

// Returns false with a message in error when the file cannot be read or is not whole.
bool ReadFontFile(const std::string& path, FontFile& font, std::string& error);

// The value of the glyph of code at column k, row r; 0 for a code the font lacks.
uint8_t GlyphValue(const FontFile& font, int code, int k, int r);
