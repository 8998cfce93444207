// The bitmap font: a four-byte header (first code, last code, width, height), then the
// glyphs, each stored column by column, every byte a colour value above the caller's
// colour offset (0 the background).

#include "screen/Font.h"

#include <cstring>
#include <string>

#include "linkfile/FileAccess.h"
#include "linkfile/LinkFile.h"
#include "platform/LoadFailure.h"
#include "platform/Pc.h"
#include "screen/Screen.h"

uint16_t GlyphBlockBytes(const Font& font) {
  // The sizes are 16-bit and wrap: a last code below the first counts up to 65,535
  // glyphs. The product is taken in 32 bits, which hold 65,535 x 255 x 255, then cut.
  const uint32_t glyphs = static_cast<uint16_t>(font.LastChar - font.FirstChar + 1);
  return static_cast<uint16_t>(glyphs * font.Width * font.Height);
}

static constexpr std::string_view FailurePrefix = "Load Font : ";

void LoadFont(Font& font, std::string_view name) {
  const uint16_t handle = OpenForLoad(CurrentDatafile(name), FailurePrefix);

  // A header cut short leaves its fields 0, and a block of 0 bytes cannot be had.
  font.FirstChar = font.LastChar = font.Width = font.Height = 0;
  ReadFile(handle, &font.FirstChar, 1);
  ReadFile(handle, &font.LastChar, 1);
  ReadFile(handle, &font.Width, 1);
  ReadFile(handle, &font.Height, 1);

  const uint16_t size = GlyphBlockBytes(font);
  font.Glyphs = static_cast<uint8_t*>(HeapAlloc(size));
  if (font.Glyphs == nullptr) FailLoad(FailurePrefix, "Out of Memory");
  // Glyph bytes a short file does not hold stay empty.
  std::memset(font.Glyphs, 0, size);
  ReadFile(handle, font.Glyphs, size);
  CloseFile(handle);
}

void FreeFont(Font& font) {
  HeapFree(font.Glyphs);
}

void DrawText(int16_t x, int16_t y, std::string_view text, Font font, bool opaque, uint8_t colour) {
  const int glyphSize = font.Width * font.Height;
  const int blockSize = GlyphBlockBytes(font);
  // The screen is one array: a glyph that runs past the right edge goes on at the left
  // edge one row lower. Only pixels beyond the array's ends are skipped.
  int start = y * ScreenWidth + x;
  for (const char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    const int glyphStart = (c - font.FirstChar) * glyphSize;
    if (c >= font.FirstChar && c <= font.LastChar && glyphStart + glyphSize <= blockSize) {
      const uint8_t* glyph = font.Glyphs + glyphStart;
      for (int r = 0; r < font.Height; ++r) {
        for (int k = 0; k < font.Width; ++k) {
          const uint8_t v = glyph[k * font.Height + r];
          const int offset = start + r * ScreenWidth + k;
          if ((opaque || v != 0) && offset >= 0 && offset < ScreenBytes) {
            Screen[offset] = static_cast<uint8_t>(colour + v);
          }
        }
      }
    }
    start += font.Width;
  }
}
