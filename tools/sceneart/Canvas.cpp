/*
 * Fills the scene's palette and draws lines, filled shapes, dithered shades and text grids onto a
 * canvas of colour indices. Shapes and grids write through Plot, which drops pixels outside the
 * picture, so callers may draw partly off its edge. Later drawing replaces earlier pixels, so call
 * order decides what stands in front. The random generator keeps its state in the caller's
 * ArtRandom.
 */
#include "tools/sceneart/Canvas.h"

#include <algorithm>

namespace {

struct Rgb {
  uint8_t R, G, B;
};

// Colours 1..47, in 6-bit VGA values: a moonlit night, cold snow, warm windows.
constexpr Rgb SceneColours[47] = {
    {1, 1, 7},    {2, 2, 10},   {3, 3, 13},   {4, 5, 16},   {6, 7, 19},   {8, 9, 22},
    {10, 12, 25}, {13, 15, 28},                                              // sky
    {6, 8, 17},   {10, 13, 24},                                              // far hills
    {14, 18, 32}, {21, 26, 40}, {30, 35, 48}, {40, 45, 55}, {50, 54, 61}, {61, 63, 63},  // snow
    {9, 5, 4},    {17, 9, 6},   {26, 14, 8},  {36, 21, 12}, {46, 31, 18},    // wood
    {20, 3, 5},   {34, 6, 7},   {48, 10, 9},  {60, 22, 16},                  // red
    {30, 12, 2},  {46, 23, 4},  {58, 38, 10}, {63, 52, 22}, {63, 61, 42},    // lamplight
    {2, 10, 7},   {4, 18, 10},  {8, 28, 13},  {17, 39, 19},                  // green
    {50, 33, 25}, {60, 44, 34},                                              // skin
    {15, 16, 23}, {25, 26, 33}, {37, 38, 45},                                // stone
    {56, 56, 44}, {63, 63, 54},                                              // moon
    {40, 28, 4},  {60, 50, 12},                                              // gold
    {22, 42, 63}, {56, 18, 42},   {3, 3, 7},    {7, 9, 18},                  // blue, pink, ink, pane
};

// A ramp from the band's background through the given stops; index 0 is the band.
void MakeBandRamp(uint8_t* entries, Rgb background, const Rgb* stops, int stopCount) {
  entries[0] = background.R;
  entries[1] = background.G;
  entries[2] = background.B;
  for (int v = 1; v < 16; ++v) {
    // Spreads entries 1..15 evenly over the stops: with five stops, v = 8 gives t = 2, exactly the
    // third stop.
    double t = (v - 1) / 14.0 * (stopCount - 1);
    // At v = 15 t reaches the last stop; holding i one lower gives f = 1 and keeps stops[i + 1]
    // inside the array. This needs at least two stops.
    int i = std::min(static_cast<int>(t), stopCount - 2);
    double f = t - i;
    const Rgb& a = stops[i];
    const Rgb& b = stops[i + 1];
    entries[v * 3 + 0] = static_cast<uint8_t>(std::lround(a.R + (b.R - a.R) * f));
    entries[v * 3 + 1] = static_cast<uint8_t>(std::lround(a.G + (b.G - a.G) * f));
    entries[v * 3 + 2] = static_cast<uint8_t>(std::lround(a.B + (b.B - a.B) * f));
  }
}

constexpr int Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

void MakeScenePalette(uint8_t palette[768]) {
  std::fill(palette, palette + 768, 0);
  // Shifting by one keeps entry 0 black; entries 80..255 also stay black from the fill.
  for (int i = 0; i < 47; ++i) {
    palette[(i + 1) * 3 + 0] = SceneColours[i].R;
    palette[(i + 1) * 3 + 1] = SceneColours[i].G;
    palette[(i + 1) * 3 + 2] = SceneColours[i].B;
  }
  // Top band: ice, from deep blue through cyan to white.
  constexpr Rgb ice[] = {{4, 8, 22}, {8, 20, 42}, {14, 36, 58}, {34, 54, 63}, {63, 63, 63}};
  MakeBandRamp(palette + 48 * 3, {1, 3, 12}, ice, 5);
  // Bottom band: embers, from deep red through orange and gold to pale yellow.
  constexpr Rgb ember[] = {{24, 4, 4}, {44, 10, 4}, {58, 28, 6}, {63, 48, 14}, {63, 63, 44}};
  MakeBandRamp(palette + 64 * 3, {10, 1, 3}, ember, 5);
}

void FillRect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Plot(c, x, y, colour);
}

void DrawLine(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // Bresenham's method with dy held negative, so one error term serves every slope. From (0, 0) to
  // (3, 1) it plots (0, 0), (1, 0), (2, 1), (3, 1).
  int err = dx + dy;
  for (;;) {
    Plot(c, x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    // Taken once, before err changes, so both tests judge the same error and may both step, giving
    // a diagonal move.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void FillEllipse(Canvas& c, double cx, double cy, double rx, double ry, uint8_t colour) {
  int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
  int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Tests the pixel's centre: with cy = 126.5 and ry = 0.8, row 126 gives v = 0, but row 125
      // gives -1.25 and stays empty.
      double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
      if (u * u + v * v <= 1.0) Plot(c, x, y, colour);
    }
}

void FillTriangle(Canvas& c, double ax, double ay, double bx, double by, double cx, double cy,
                  uint8_t colour) {
  int y0 = static_cast<int>(std::floor(std::min({ay, by, cy})));
  int y1 = static_cast<int>(std::ceil(std::max({ay, by, cy})));
  int x0 = static_cast<int>(std::floor(std::min({ax, bx, cx})));
  int x1 = static_cast<int>(std::ceil(std::max({ax, bx, cx})));
  auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  double area = side(ax, ay, bx, by, cx, cy);
  // Corners on one line enclose nothing, and the weights below divide by area.
  if (area == 0) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // Dividing by the signed area makes inside weights positive whichever way round the corners
      // are given.
      double w0 = side(bx, by, cx, cy, px, py) / area;
      double w1 = side(cx, cy, ax, ay, px, py) / area;
      double w2 = side(ax, ay, bx, by, px, py) / area;
      if (w0 >= 0 && w1 >= 0 && w2 >= 0) Plot(c, x, y, colour);
    }
}

// The half step keeps thresholds within 1/32..31/32, so a whole value never dithers.
double DitherThreshold(int x, int y) { return (Bayer[y & 3][x & 3] + 0.5) / 16.0; }

uint8_t RampColour(int x, int y, double value, const uint8_t* ramp, int n) {
  value = std::clamp(value, 0.0, static_cast<double>(n - 1));
  int base = static_cast<int>(value);
  // The top shade has no next entry to mix with.
  if (base >= n - 1) return ramp[n - 1];
  // For value 2.3, the five cells 0..4 of each 4 x 4 tile have thresholds below 0.3 and take
  // ramp[3]; the other eleven take ramp[2].
  return value - base > DitherThreshold(x, y) ? ramp[base + 1] : ramp[base];
}

void DrawGrid(Canvas& c, int x, int y, const char* const* rows, int rowCount,
              const GridInk* legend, int legendCount, bool mirror) {
  for (int r = 0; r < rowCount; ++r) {
    // Each row is measured by itself, so mirroring turns it about its own width; rows of one
    // picture need equal lengths to stay aligned.
    int width = 0;
    while (rows[r][width] != 0) ++width;
    for (int i = 0; i < width; ++i) {
      char key = rows[r][i];
      for (int k = 0; k < legendCount; ++k)
        if (legend[k].Key == key) Plot(c, mirror ? x + width - 1 - i : x + i, y + r, legend[k].Colour);
    }
  }
}

// The seed must not be 0, since shifts and xors would keep it 0 forever. State 1 becomes 270369.
uint32_t NextRandom(ArtRandom& r) {
  uint32_t s = r.State;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  r.State = s;
  return s;
}

// Gives 0..n-1 for positive n; the unsigned remainder cannot be negative.
int RandomBelow(ArtRandom& r, int n) { return static_cast<int>(NextRandom(r) % static_cast<uint32_t>(n)); }
