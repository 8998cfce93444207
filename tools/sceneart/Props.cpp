// The props of the background: the snowman, the present and the hare's mound. The
// background shows them at rest; the sheet draws them again in the poses of their
// animations.
#include <cmath>

#include "tools/sceneart/SceneArt.h"

namespace {

constexpr double Pi = 3.14159265358979;

}  // namespace

int MoundTop(int x) { return 116 + static_cast<int>((x - 116) * (x - 116) * 0.075); }

// The snowman stands wholly inside its animation's box (x 254..278, y 109..126) and
// below row 111: the passer-by stops just above and left of it, and anything of the
// snowman in the background there would be drawn over by him although it stands nearer.
void DrawSnowman(Canvas& c, double rightArm, double leftArm, int scarf) {
  auto ball = [&](double cx, double cy, double r) {
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
      for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
        double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
        double d = dx * dx + dy * dy;
        if (d > 1) continue;
        Plot(c, x, y, RampColour(x, y, 4.8 - (dx + dy) * 1.3 - d * 0.8, Col::Snow, 6));
      }
  };
  FillEllipse(c, 267, 126.5, 7, 0.8, Col::Snow[1]);
  ball(266, 122.6, 4.1);
  ball(266, 116.9, 2.5);
  // Coal eyes, a carrot nose pointing left, a mouth of pebbles.
  Plot(c, 265, 116, Col::Ink);
  Plot(c, 267, 116, Col::Ink);
  Plot(c, 265, 117, Col::Light[2]);
  Plot(c, 264, 117, Col::Light[1]);
  Plot(c, 263, 117, Col::Light[0]);
  Plot(c, 266, 118, Col::Stone[0]);
  // The top hat with its red band.
  FillRect(c, 264, 112, 268, 113, Col::Ink);
  FillRect(c, 264, 113, 268, 113, Col::Red[2]);
  Plot(c, 265, 112, Col::Stone[0]);
  FillRect(c, 263, 114, 269, 114, Col::Ink);
  // The scarf, its tail lifting in the wind in one of three places.
  FillRect(c, 263, 119, 269, 119, Col::Red[2]);
  Plot(c, 263, 119, Col::Red[3]);
  int tail = scarf % 3;
  FillRect(c, 268, 120, 268, 122 - (tail == 2 ? 1 : 0), Col::Red[1]);
  if (tail == 1) Plot(c, 269, 122, Col::Red[1]);
  if (tail == 2) FillRect(c, 269, 121, 270, 121, Col::Red[1]);
  Plot(c, 266, 121, Col::Ink);
  Plot(c, 266, 123, Col::Ink);
  // Twig arms from the shoulders, each with two fingers.
  auto arm = [&](double sx, double dir, double deg, double length) {
    double a = deg * Pi / 180;
    double ex = sx + dir * length * std::cos(a), ey = 120 - length * std::sin(a);
    int ix = static_cast<int>(std::lround(ex)), iy = static_cast<int>(std::lround(ey));
    DrawLine(c, static_cast<int>(sx), 120, ix, iy, Col::Wood[1]);
    double fa = a + 0.7, fb = a - 0.7;
    DrawLine(c, ix, iy, static_cast<int>(std::lround(ex + dir * 1.6 * std::cos(fa))),
             static_cast<int>(std::lround(ey - 1.6 * std::sin(fa))), Col::Wood[2]);
    DrawLine(c, ix, iy, static_cast<int>(std::lround(ex + dir * 1.6 * std::cos(fb))),
             static_cast<int>(std::lround(ey - 1.6 * std::sin(fb))), Col::Wood[2]);
  };
  arm(269.5, 1, rightArm, 5);
  arm(262.5, -1, leftArm, 4);
}

void DrawPresent(Canvas& c, const PresentPose& p) {
  FillEllipse(c, 241, 137, 10, 1.6, Col::Snow[1]);
  for (int y = 128; y <= 136; ++y)
    for (int x = 234; x <= 247; ++x)
      Plot(c, x, y, RampColour(x, y, 2.6 - (x - 234) * 0.12 - (y - 128) * 0.05, Col::Red, 4));
  FillRect(c, 240, 128, 241, 136, Col::Gold);
  FillRect(c, 240, 128, 240, 136, Col::GoldLight);
  FillRect(c, 234, 132, 247, 132, Col::GoldLight);
  if (p.Glow > 0) {
    FillRect(c, 235, 127, 246, 128, p.Glow > 2 ? Col::Light[4] : p.Glow > 1 ? Col::Light[3] : Col::Light[2]);
    if (p.Glow > 1)
      for (int y = 118; y <= 126; ++y)
        for (int x = 236; x <= 245; ++x) {
          double t = (127 - y) / 9.0;
          double w = 5 * (1 - t) + 1;
          if (std::abs(x + 0.5 - 241) < w && (1 - t) * 0.35 * p.Glow > DitherThreshold(x, y) + 0.3)
            Plot(c, x, y, t < 0.4 ? Col::Light[3] : Col::Light[2]);
        }
  }
  // The lid, a 16 x 3 slab with its bow, turned about its own middle.
  double a = p.LidAngle * Pi / 180, ca = std::cos(a), sa = std::sin(a);
  double cx = 240.5 + p.LidDx, cy = 126.5 + p.LidDy;
  for (int y = 117; y <= 138; ++y)
    for (int x = 228; x <= 255; ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;   // lid's own axes
      if (u >= -8 && u < 8 && v >= -1.5 && v < 1.5) {
        uint8_t col = v < -0.5 ? Col::Red[3] : Col::Red[2];
        if (std::abs(u) < 1) col = Col::GoldLight;
        if (v < -0.5 && u < -6) col = Col::Snow[5];
        Plot(c, x, y, col);
      } else if (v >= -4.5 && v < -1.5 && std::abs(u) < 3.5) {
        // Bow: two loops and a knot.
        double lu = std::abs(u) - 1.8, lv = v + 3.0;
        if (std::abs(u) < 0.8 || lu * lu / 2.2 + lv * lv / 2.0 < 1.0)
          Plot(c, x, y, std::abs(u) < 0.8 ? Col::Gold : Col::GoldLight);
      }
    }
  if (p.Sparkle) {
    ArtRandom r{static_cast<uint32_t>(p.Sparkle) * 2654435761u};
    for (int i = 0; i < 9; ++i) {
      int x = 232 + RandomBelow(r, 18), y = 118 + RandomBelow(r, 9);
      uint8_t col = i % 3 == 0 ? Col::Snow[5] : i % 3 == 1 ? Col::GoldLight : Col::Light[4];
      Plot(c, x, y, col);
      if (i % 4 == 0) {
        Plot(c, x - 1, y, Col::Light[2]);
        Plot(c, x + 1, y, Col::Light[2]);
        Plot(c, x, y - 1, Col::Light[2]);
        Plot(c, x, y + 1, Col::Light[2]);
      }
    }
  }
  if (p.Puff) {
    const int dots[][2] = {{231, 135}, {233, 133}, {250, 134}, {252, 136}, {230, 137}, {249, 132}, {253, 133}};
    for (int i = 0; i < 7; ++i)
      Plot(c, dots[i][0] - (p.Puff > 1 ? 1 : 0) * (i % 2 ? -1 : 1), dots[i][1] - p.Puff + 1, i % 2 ? Col::Snow[5] : Col::Snow[4]);
  }
}

void DrawMound(Canvas& c) {
  for (int x = 106; x <= 126; ++x) {
    int top = MoundTop(x);
    for (int y = top; y <= 124; ++y)
      Plot(c, x, y, RampColour(x, y, 5.4 - (y - top) * 0.3 - (x - 106) * 0.06, Col::Snow, 6));
  }
  // The hare's burrow in its foot, dark, under a lip of snow.
  FillRect(c, 115, 120, 117, 120, Col::Snow[1]);
  FillRect(c, 114, 121, 118, 122, Col::Stone[0]);
  FillRect(c, 115, 121, 117, 122, Col::Ink);
  FillRect(c, 113, 123, 119, 123, Col::Snow[5]);
  Plot(c, 112, 123, Col::Snow[4]);
  Plot(c, 120, 123, Col::Snow[4]);
}

void DrawProps(Canvas& c) {
  DrawSnowman(c, -35, -40, 0);
  DrawPresent(c, {0, 0, 0, 0, 0, 0});
  DrawMound(c);
}

void DrawBackground(Canvas& c) {
  DrawScenery(c);
  DrawProps(c);
}

