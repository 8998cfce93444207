/*
 * Turns lines, filled shapes and text grids into single pixels, each written through Plot, which
 * drops what lies outside the picture. Shapes may therefore hang over an edge, and later calls
 * paint over earlier ones. Ellipses and triangles test pixel centres, half a pixel in from the
 * whole coordinates.
 */
#include "tools/artkit/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void FillRect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Plot(c, x, y, colour);
}

void DrawLine(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // The error term decides which axis steps; dy is kept negative. From 0,0 to 4,2 it starts at 2
  // and the pixels are 0,0 1,1 2,1 3,2 4,2.
  int err = dx + dy;
  for (;;) {
    Plot(c, x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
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
  // Corners in one line enclose nothing and would divide by zero below. Dividing by the signed
  // area lets the corners come in either turning order.
  if (area == 0) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double w0 = side(bx, by, cx, cy, px, py) / area;
      double w1 = side(cx, cy, ax, ay, px, py) / area;
      double w2 = side(ax, ay, bx, by, px, py) / area;
      if (w0 >= 0 && w1 >= 0 && w2 >= 0) Plot(c, x, y, colour);
    }
}

void DrawGrid(Canvas& c, int x, int y, const char* const* rows, int rowCount,
              const GridInk* legend, int legendCount, bool mirror) {
  for (int r = 0; r < rowCount; ++r) {
    // Each row is mirrored about its own length, so rows of unequal length need padding to stay
    // aligned.
    int width = 0;
    while (rows[r][width] != 0) ++width;
    for (int i = 0; i < width; ++i) {
      char key = rows[r][i];
      for (int k = 0; k < legendCount; ++k)
        if (legend[k].Key == key) Plot(c, mirror ? x + width - 1 - i : x + i, y + r, legend[k].Colour);
    }
  }
}
