// The pure parts of showing the 320x200 screen in a window: where it goes, how the
// 6-bit colour table becomes host colours, and whether a frame needs drawing at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Pc.h"

struct ViewRect {
  int X, Y, Width, Height;
};

// The 4:3 picture (320x200 shown as 320x240: each pixel 1.2 times as tall as wide),
// as large as fits in the output and centred; the rest stays black.
ViewRect LetterboxRect(int outputWidth, int outputHeight);

// The window's first size: 960x720, or the largest 4:3 size that fits the usable
// desktop when that is smaller (0 x 0: unknown desktop).
ViewRect InitialWindowSize(int usableWidth, int usableHeight);

// A DAC value (6 bits) spread over 8 bits, so that 63 gives 255.
inline uint8_t ExpandColour(uint8_t value) {
  value &= 0x3F;
  return static_cast<uint8_t>((value << 2) | (value >> 4));
}

// The 256 colour-table entries as ARGB8888 (alpha FFh).
void DacToArgb(const uint8_t* dac, uint32_t* argb);

// The screen through those colours into rows of pitchPixels 32-bit pixels.
void ConvertScreen(const uint8_t* screen, const uint32_t* argb, uint32_t* pixels,
                   size_t pitchPixels);

// What was drawn last. FrameChanged says whether screen or colour table differ from
// it (always after FrameForget) and keeps the new ones.
struct FrameCopy {
  uint8_t Screen[VgaBytes];
  uint8_t Dac[768];
  bool Valid;
};
bool FrameChanged(FrameCopy& copy, const uint8_t* screen, const uint8_t* dac);
// The same, and which of the 200 rows differ (all of them when the colour table
// changed or nothing was kept).
bool FrameRowsChanged(FrameCopy& copy, const uint8_t* screen, const uint8_t* dac,
                      bool* rowChanged);

// The screen scaled into box (nearest pixel: output pixel x, y shows screen pixel
// x * 320 / width, y * 200 / height) on rows of pitchPixels 32-bit pixels. Only the
// output rows of screen rows marked in rows are written (nullptr: all).
void ScaleScreen(const uint8_t* screen, const uint32_t* colours, const bool* rows,
                 ViewRect box, uint32_t* pixels, size_t pitchPixels);
// The output rows that show screen row y in a box of that height: first, first + count.
void ScreenRowSpan(int y, int boxHeight, int& first, int& count);
inline void FrameForget(FrameCopy& copy) { copy.Valid = false; }
