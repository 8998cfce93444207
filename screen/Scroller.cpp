// Scroll texts and scrollers. The screen itself carries the scrolled image from frame to
// frame: each step moves the band left and paints only the columns it uncovered.

#include "screen/Scroller.h"

#include <cstring>
#include <string>

#include "linkfile/FileAccess.h"
#include "linkfile/LinkFile.h"
#include "platform/LoadFailure.h"
#include "platform/Pc.h"
#include "screen/Screen.h"

constexpr int32_t SmallestScrollText = 2;       // byte 0 is never shown: one more is needed
constexpr int32_t LargestScrollText = 65534;    // the size and its terminator fit 16 bits
// The two lines differ in the space before the colon.
constexpr std::string_view OpenFailurePrefix = "Load ScrollText: ";
constexpr std::string_view MemoryFailurePrefix = "Load ScrollText : ";

void LoadScrollText(ScrollText& text, std::string_view name) {
  const Datafile file = CurrentDatafile(name);
  const int32_t size = DatafileBytes(file);
  const uint16_t handle = OpenForLoad(file, OpenFailurePrefix);
  if (size < SmallestScrollText || size > LargestScrollText) {
    CloseFile(handle);
    FailLoad(OpenFailurePrefix, ErrorText(DosFormatInvalid));
  }

  const uint16_t length = static_cast<uint16_t>(size);
  text = static_cast<uint8_t*>(HeapAlloc(length + 1u));
  if (text == nullptr) FailLoad(MemoryFailurePrefix, "Out of Memory");
  std::memset(text, 0, length);
  ReadFile(handle, text, length);
  // Only space to capital Z have glyphs; everything else shows as a space, and no byte
  // but the terminator is 0.
  for (uint16_t i = 0; i < length; ++i) {
    if (text[i] < 32 || text[i] > 90) text[i] = 32;
  }
  text[length] = 0;
  CloseFile(handle);
}

void InitScroller(Scroller& scroller, Font font, int16_t y, ScrollText text, uint8_t speed,
                  uint8_t colour) {
  scroller.Colour = colour;
  scroller.FontCopy = font;
  scroller.GlyphData = font.Glyphs;
  scroller.BandOffset = static_cast<uint16_t>(y * ScreenWidth);
  scroller.Text = text;
  scroller.Speed = speed;
  scroller.TextIndex = 1;
  scroller.Column = 0;
  scroller.ColumnSpan = static_cast<uint16_t>(font.Height * ScreenWidth);
  scroller.GlyphSize = static_cast<uint16_t>(font.Height * font.Width);
}

void ScrollStep(Scroller& scroller) {
  const int speed = scroller.Speed;
  const int band = scroller.BandOffset;

  // The band moves left by the speed, every row taking the first pixels of the row below
  // at its right end. Whatever part of the move would leave the screen is not made.
  {
    const int from = band + speed;
    int count = ScrollBandBytes;
    if (from + count > ScreenBytes) count = ScreenBytes - from;
    if (band + count > ScreenBytes) count = ScreenBytes - band;
    if (count > 0) std::memmove(Screen + band, Screen + from, static_cast<size_t>(count));
  }

  // The slice to draw starts at the top of the current column of the current character's
  // glyph, in 16-bit arithmetic.
  const Font& font = scroller.FontCopy;
  const uint8_t c = scroller.Text[scroller.TextIndex];
  const bool covered = c >= font.FirstChar && c <= font.LastChar;
  const uint16_t slice = static_cast<uint16_t>((c - font.FirstChar) * scroller.GlyphSize +
                                               scroller.Column * font.Height);
  const uint16_t blockSize = GlyphBlockBytes(font);

  // As many columns as the speed are drawn from it, just left of the right end cap and
  // opaque: an empty glyph byte shows the band's own colour.
  uint32_t source = slice;
  for (int column = 0; column < speed; ++column) {
    const int x = 304 - speed + column;
    for (int row = 0; row < font.Height; ++row, ++source) {
      const uint8_t v = covered && source < blockSize ? scroller.GlyphData[source] : 0;
      const int offset = band + row * ScreenWidth + x;
      if (offset >= 0 && offset < ScreenBytes) {
        Screen[offset] = static_cast<uint8_t>(scroller.Colour + v);
      }
    }
  }

  // A slice never reaches past the glyph's last column: when fewer than Speed columns of
  // it remain they are skipped and the next character starts, the text over again after
  // its last one.
  scroller.Column = static_cast<uint8_t>(scroller.Column + speed);
  if (scroller.Column + speed > font.Width) {
    scroller.Column = 0;
    ++scroller.TextIndex;
    if (scroller.Text[scroller.TextIndex] == 0) scroller.TextIndex = 1;
  }
}
