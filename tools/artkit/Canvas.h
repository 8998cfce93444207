// A 320 x 200 picture of colour indices and the shapes our pictures are drawn with.
#pragma once

#include <cstdint>
#include <vector>

constexpr int ArtWidth = 320;
constexpr int ArtHeight = 200;

struct Canvas {
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(ArtWidth * ArtHeight, 0);
};

inline bool Inside(int x, int y) { return x >= 0 && x < ArtWidth && y >= 0 && y < ArtHeight; }

// Drawing outside the picture is allowed and does nothing; reading outside it gives 0.
inline void Plot(Canvas& c, int x, int y, uint8_t colour) {
  if (Inside(x, y)) c.Pixels[y * ArtWidth + x] = colour;
}

inline uint8_t Peek(const Canvas& c, int x, int y) {
  return Inside(x, y) ? c.Pixels[y * ArtWidth + x] : 0;
}

// Inclusive corners.
void FillRect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour);
void DrawLine(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour);
void FillEllipse(Canvas& c, double cx, double cy, double rx, double ry, uint8_t colour);
// A triangle given by three corners, filled.
void FillTriangle(Canvas& c, double ax, double ay, double bx, double by, double cx, double cy,
                  uint8_t colour);

// Text grids: each character of a row is one pixel, looked up in a legend of
// (character, colour) pairs; characters missing from it leave the pixel alone.
struct GridInk {
  char Key;
  uint8_t Colour;
};
void DrawGrid(Canvas& c, int x, int y, const char* const* rows, int rowCount,
              const GridInk* legend, int legendCount, bool mirror = false);
