// Scroll texts and the scrollers that move them through a 16-row band of the screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/Font.h"

// size + 1 bytes: the text (bytes outside 32..90 made spaces), then a 0.
using ScrollText = uint8_t*;

constexpr int ScrollBandRows = 16;
constexpr int ScrollBandBytes = ScrollBandRows * 320;   // 5,120

struct Scroller {
  uint8_t Colour;
  uint16_t GlyphSize;
  uint16_t ColumnSpan;
  uint8_t Column;
  uint16_t TextIndex;
  Font FontCopy;
  ScrollText Text;
  uint8_t Speed;
  uint16_t BandOffset;
  uint8_t* GlyphData;
};

void LoadScrollText(ScrollText& text, std::string_view name);
void InitScroller(Scroller& scroller, Font font, int16_t y, ScrollText text, uint8_t speed,
                  uint8_t colour);
void ScrollStep(Scroller& scroller);
