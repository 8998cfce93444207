// A 320 x 200 picture of colour indices and the few drawing tools the scene's art is
// made with: shapes, ordered dithering between shades, a small seeded generator.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

constexpr int ArtWidth = 320;
constexpr int ArtHeight = 200;

struct Canvas {
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(ArtWidth * ArtHeight, 0);
};

// The scene's colours. 0 is black (and transparent in the see-through sprites);
// the scene itself uses 1..47; 48..63 and 64..79 belong to the scrollers' bands.
namespace Col {
constexpr uint8_t Sky[8] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint8_t HillDark = 9, HillLight = 10;
constexpr uint8_t Snow[6] = {11, 12, 13, 14, 15, 16};
constexpr uint8_t Wood[5] = {17, 18, 19, 20, 21};
constexpr uint8_t Red[4] = {22, 23, 24, 25};
constexpr uint8_t Light[5] = {26, 27, 28, 29, 30};
constexpr uint8_t Green[4] = {31, 32, 33, 34};
constexpr uint8_t Skin = 35, SkinLight = 36;
constexpr uint8_t Stone[3] = {37, 38, 39};
constexpr uint8_t Moon = 40, MoonLight = 41;
constexpr uint8_t Gold = 42, GoldLight = 43;
constexpr uint8_t Blue = 44, Pink = 45, Ink = 46, Pane = 47;
constexpr uint8_t TopBand = 48, BottomBand = 64;
}  // namespace Col

void MakeScenePalette(uint8_t palette[768]);

inline bool Inside(int x, int y) { return x >= 0 && x < ArtWidth && y >= 0 && y < ArtHeight; }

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

// The 4 x 4 ordered-dither threshold at (x, y), in (0, 1).
double DitherThreshold(int x, int y);
// A shade from a ramp of n colours: value 0 .. n-1, fractions dithered.
uint8_t RampColour(int x, int y, double value, const uint8_t* ramp, int n);

// Text grids: each character of a row is one pixel, looked up in a legend of
// (character, colour) pairs; characters missing from it leave the pixel alone.
struct GridInk {
  char Key;
  uint8_t Colour;
};
void DrawGrid(Canvas& c, int x, int y, const char* const* rows, int rowCount,
              const GridInk* legend, int legendCount, bool mirror = false);

// xorshift32: the same stars and flakes on every run.
struct ArtRandom {
  uint32_t State;
};
uint32_t NextRandom(ArtRandom& r);
int RandomBelow(ArtRandom& r, int n);

// The village without the props that move (snowman, present, the hare's mound).
void DrawScenery(Canvas& scenery);
// The whole background: the scenery and its props at rest.
void DrawBackground(Canvas& background);
// Draws every animation's frames into the sheet at the places the table gives.
void DrawSheet(const Canvas& background, Canvas& sheet);
