/*
 * Chooses palette indices along a ramp, mixing two neighbouring steps in a fixed 4 x 4 pattern,
 * and fills stretches of a palette with blended colours.
 */
#include "tools/artkit/Ramps.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

double DitherThreshold(int x, int y) { return (Bayer[y & 3][x & 3] + 0.5) / 16.0; }

uint8_t RampColour(int x, int y, double value, const uint8_t* ramp, int n) {
  value = std::clamp(value, 0.0, static_cast<double>(n - 1));
  int base = static_cast<int>(value);
  if (base >= n - 1) return ramp[n - 1];
  // The fraction sets the share of pixels that take the next step: a value of 2.5 exceeds 8 of the
  // 16 thresholds, so half show ramp[3] and half ramp[2].
  return value - base > DitherThreshold(x, y) ? ramp[base + 1] : ramp[base];
}

uint8_t ShadeAlong(int x, int y, double t, const std::vector<uint8_t>& ramp) {
  const int n = static_cast<int>(ramp.size());
  return RampColour(x, y, std::clamp(t, 0.0, 1.0) * static_cast<double>(n - 1), ramp.data(), n);
}

void SetColour(uint8_t* palette, int index, Rgb colour) {
  palette[3 * index] = colour.R;
  palette[3 * index + 1] = colour.G;
  palette[3 * index + 2] = colour.B;
}

void BlendColours(uint8_t* palette, int first, int last, const std::vector<Rgb>& stops) {
  const int n = last - first;
  // At least two stops are needed, as each segment runs between a pair.
  const size_t segments = stops.size() - 1;
  for (int i = 0; i <= n; ++i) {
    double t = n == 0 ? 0 : static_cast<double>(i) / n * static_cast<double>(segments);
    // At the last entry t equals segments; the limit keeps k + 1 within stops, and f becomes 1,
    // giving the last stop exactly.
    size_t k = std::min(static_cast<size_t>(std::floor(t)), segments - 1);
    double f = t - static_cast<double>(k);
    auto blend = [&](uint8_t a, uint8_t b) {
      return static_cast<uint8_t>(std::lround(a * (1 - f) + b * f));
    };
    const Rgb& a = stops[k];
    const Rgb& b = stops[k + 1];
    SetColour(palette, first + i, {blend(a.R, b.R), blend(a.G, b.G), blend(a.B, b.B)});
  }
}
