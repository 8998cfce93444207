// The pure parts of showing the 320x200 screen in a window: where it goes, how the
// 6-bit colour table becomes host colours, and whether a frame needs drawing at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Pc.h"

// How the window fits the 320x200 screen into its drawable: Sharp fills the largest box
// of the picture's shape (nearest pixel, columns and rows of two widths where the sizes
// do not divide); Even gives every screen pixel the same whole block.
enum class PixelMode { Sharp, Even };
// The picture's shape: 4:3 as a VGA monitor showed 320x200 (pixels 5:6), or square
// pixels (16:10).
enum class Aspect { FourByThree, Square };

struct ViewRect {
  int X, Y, Width, Height;
};

// The 4:3 picture (320x200 shown as 320x240: each pixel 1.2 times as tall as wide),
// as large as fits in the output and centred; the rest stays black.
ViewRect LetterboxRect(int outputWidth, int outputHeight);

// The largest box of the shape aspectWidth:aspectHeight, centred (rounded to the
// nearest pixel of that shape).
ViewRect AspectRect(int outputWidth, int outputHeight, int aspectWidth, int aspectHeight);

// The size of one screen pixel on the output, in whole output pixels.
struct PixelBlock {
  int Width, Height;
};
// Even pixels: the block whose width to height is closest to the picture's pixel
// (5:6 for 4:3, 1:1 for square), as tall as fits with a width that fits too.
// 0 x 0 when not even a 1 x 1 block fits.
PixelBlock EvenBlock(int outputWidth, int outputHeight, Aspect shape);
// Where the picture goes in an output of that size: sharp, the largest box of its
// shape; even, 320 x 200 blocks centred (sharp when no block fits).
ViewRect PictureRect(int outputWidth, int outputHeight, PixelMode pixels, Aspect shape);

// The window's first size: scale times 320 x 240 (320 x 200 with square pixels);
// without a scale (0), the largest such size within three quarters of the usable
// desktop's width and height, at least scale 1 (scale 3 when the desktop is unknown:
// 0 x 0).
ViewRect InitialWindowSize(int usableWidth, int usableHeight, uint32_t scale, Aspect shape);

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

// The output rows that show screen row y in a box of that height: first, first + count.
void ScreenRowSpan(int y, int boxHeight, int& first, int& count);
// The same for the output columns that show screen column x.
void ScreenColumnSpan(int x, int boxWidth, int& first, int& count);

// What changed since the frame kept, as few rectangles of the screen (in its pixels)
// as cover every changed pixel without much that did not change: each rectangle is
// one copy to the display, so two nearby changes share one, two far apart do not.
constexpr int MaxChangedAreas = 16;
struct FrameChange {
  bool All;     // the colour table changed or nothing was kept: everything
  int Count;    // rectangles in Areas (0: nothing changed)
  ViewRect Areas[MaxChangedAreas];
};
// Like FrameChanged, and says what changed.
bool FrameChanges(FrameCopy& copy, const uint8_t* screen, const uint8_t* dac, FrameChange& change);
// The output rectangle that shows a screen area in box.
ViewRect OutputArea(ViewRect area, ViewRect box);
// The screen pixels of one area scaled into their place in box (nearest pixel: output
// pixel x, y of the box shows screen pixel x * 320 / width, y * 200 / height) on rows of
// pitchPixels 32-bit pixels; nothing else is written.
void ScaleScreenArea(const uint8_t* screen, const uint32_t* colours, ViewRect area, ViewRect box,
                     uint32_t* pixels, size_t pitchPixels);
inline void FrameForget(FrameCopy& copy) { copy.Valid = false; }
