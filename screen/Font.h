// The bitmap font and text drawing.
#pragma once

#include <cstdint>
#include <string_view>

struct Font {
  uint8_t FirstChar;
  uint8_t LastChar;
  uint8_t Width;
  uint8_t Height;
  uint8_t* Glyphs;   // column by column: byte k * Height + r is column k, row r
};

// Size of the glyph block as it was allocated: the 16-bit product of the glyph count and
// the glyph size (a font whose product wraps has a smaller block than its header claims).
uint16_t GlyphBlockBytes(const Font& font);

void LoadFont(Font& font, std::string_view name);
void FreeFont(Font& font);
void DrawText(int16_t x, int16_t y, std::string_view text, Font font, bool opaque, uint8_t colour);
