/*
 * Loads a font into memory and looks up single glyph values in it. ReadFontFile checks that the
 * file holds all the glyphs its header promises, and GlyphValue relies on that when it indexes
 * Glyphs.
 */
#include "tools/artkit/FontFile.h"

#include "tools/artkit/WholeFile.h"

bool ReadFontFile(const std::string& path, FontFile& font, std::string& error) {
  std::vector<uint8_t> bytes;
  // A font holds at most 65,535 bytes of glyphs behind its four.
  if (!ReadWholeFile(path, bytes, error, 4 + 65535)) return false;
  if (bytes.size() < 4) {
    error = path + ": not a font file";
    return false;
  }
  font.FirstCode = bytes[0];
  font.LastCode = bytes[1];
  font.Width = bytes[2];
  font.Height = bytes[3];
  if (font.LastCode < font.FirstCode) {
    error = path + ": the font file is short";
    return false;
  }
  // LastCode is included, hence the + 1: codes 32 to 126 at 8 x 8 need 95 * 64 = 6080 bytes.
  const size_t need = static_cast<size_t>(font.LastCode - font.FirstCode + 1) * font.Width * font.Height;
  if (bytes.size() < 4 + need) {
    error = path + ": the font file is short";
    return false;
  }
  font.Glyphs.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(need));
  return true;
}

uint8_t GlyphValue(const FontFile& font, int code, int k, int r) {
  if (code < font.FirstCode || code > font.LastCode || k < 0 || r < 0 || k >= font.Width ||
      r >= font.Height) {
    return 0;
  }
  const size_t glyph = static_cast<size_t>(code - font.FirstCode) * font.Width * font.Height;
  // Columns lie one after another: with a height of 8, column 2, row 3 is value 19.
  return font.Glyphs[glyph + static_cast<size_t>(k * font.Height + r)];
}
