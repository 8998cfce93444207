// The main scene's background: a snowy village under the moon. The houses put their
// windows, door, shutters and the snow in front of them where the animations play.
#include <algorithm>
#include <cmath>

#include "tools/sceneart/SceneArt.h"

namespace {

// Row of the far ridge at column x, between 66 and 82. DrawHills uses it for the slope and the
// pines, and DrawScenery to seat the chapel, so a change here moves all three together.
double FarHill(int x) { return 74 + 5 * std::sin(0.02 * x + 1) + 3 * std::sin(0.061 * x + 0.5); }
// Row of the near ridge, between 90 and 100, so it stays below the far one.
double NearHill(int x) { return 95 + 3 * std::sin(0.035 * x + 2) + 2 * std::sin(0.11 * x); }

// Paints down to row 119 although the far hills later cover everything from row 82 at the latest;
// the overlap leaves no gap under the wavy ridge.
void DrawSky(Canvas& c) {
  const double moonX = 40, moonY = 44;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < ArtWidth; ++x) {
      double v = y / 100.0 * 7.0;
      double d = std::hypot(x - moonX, (y - moonY) * 1.1);
      // The moon's glow adds 2.6 ramp steps at its centre and 0.65 at distance 20. Squaring the
      // falloff lets it reach zero at 40 without a visible edge.
      if (d < 40) v += 2.6 * (1 - d / 40) * (1 - d / 40);
      Plot(c, x, y, RampColour(x, y, v, Col::Sky, 8));
    }
  // The seed is fixed, so each run gives the same stars. Adding or removing a RandomBelow call in
  // the loop moves the stars that follow.
  ArtRandom r{0x5EED1234u};
  for (int i = 0; i < 150; ++i) {
    int x = RandomBelow(r, ArtWidth), y = RandomBelow(r, 88);
    // The disc has radius 9.5 and a star's arms reach 2 pixels, so a limit of 16 keeps a clear
    // ring round the moon.
    if (std::hypot(x - moonX, y - moonY) < 16) continue;
    // Out of 100: 0 to 7 give a cross, with longer arms for 0 to 2; 8 to 29 a bright dot; 30 to 35
    // a golden one; the rest a faint one. A cross drawn for row 70 or lower falls through to the
    // bright dot. Dots get dimmer towards the horizon.
    int kind = RandomBelow(r, 100);
    double fade = y / 88.0;
    if (kind < 8 && y < 70) {
      Plot(c, x, y, Col::Snow[5]);
      Plot(c, x - 1, y, Col::Snow[2]);
      Plot(c, x + 1, y, Col::Snow[2]);
      Plot(c, x, y - 1, Col::Snow[2]);
      Plot(c, x, y + 1, Col::Snow[2]);
      if (kind < 3) {
        Plot(c, x - 2, y, Col::Sky[7]);
        Plot(c, x + 2, y, Col::Sky[7]);
        Plot(c, x, y - 2, Col::Sky[7]);
        Plot(c, x, y + 2, Col::Sky[7]);
      }
    } else if (kind < 30) {
      Plot(c, x, y, fade > 0.6 ? Col::Snow[2] : Col::Snow[4]);
    } else if (kind < 36) {
      Plot(c, x, y, Col::GoldLight);
    } else {
      Plot(c, x, y, fade > 0.5 ? Col::Sky[7] : Col::Snow[1]);
    }
  }
  // The moon, lit from the upper left, with a few grey seas.
  FillEllipse(c, moonX, moonY, 9.5, 9.5, Col::Moon);
  for (int y = 30; y < 58; ++y)
    for (int x = 26; x < 56; ++x) {
      double dx = x + 0.5 - moonX, dy = y + 0.5 - moonY;
      double d = std::hypot(dx, dy);
      if (d > 9.5) continue;
      // About 1.24 near the upper left edge, 0.6 at the centre and -0.6 near the lower right.
      // Comparing it with the dither threshold mixes the two moon colours in between instead of
      // drawing a hard line.
      double lit = (-dx - dy) / 13.0 + 0.6 - d / 30.0;
      if (lit > DitherThreshold(x, y)) Plot(c, x, y, Col::MoonLight);
      if (d > 8.3 && dx + dy > 2) Plot(c, x, y, Col::Stone[2]);
    }
  // Each entry is centre x, centre y and radius. The threshold test lets through only part of the
  // pixels, so the patches stay soft.
  const int seas[][3] = {{37, 41, 2}, {43, 47, 2}, {39, 50, 1}};
  for (const auto& s : seas)
    for (int y = s[1] - s[2]; y <= s[1] + s[2]; ++y)
      for (int x = s[0] - s[2]; x <= s[0] + s[2]; ++x)
        if (std::hypot(x - s[0], y - s[1]) <= s[2] + 0.3 && DitherThreshold(x, y) < 0.45)
          Plot(c, x, y, Col::Moon);
}

// Works from back to front: far slope, pines on its ridge, then the near snowfield over the lower
// part of the far slope, and last the prints on the road.
void DrawHills(Canvas& c) {
  const uint8_t far[3] = {Col::HillDark, Col::HillLight, Col::Snow[0]};
  for (int x = 0; x < ArtWidth; ++x) {
    int top = static_cast<int>(FarHill(x));
    // The value starts at 2.2 on the ridge, the snowy end of the ramp, and loses one step every 7
    // rows. Lower down it goes well below 0, so this relies on RampColour accepting values outside
    // the ramp.
    for (int y = top; y < 120; ++y) Plot(c, x, y, RampColour(x, y, 2.2 - (y - top) / 7.0, far, 3));
  }
  // Pines on the far ridge.
  ArtRandom r{0xF1F2F3u};
  // Heights run from 4 to 10. The foot is set 2 rows below the ridge line so that no sky shows
  // under a tree on a sloping stretch.
  for (int i = 0; i < 70; ++i) {
    int x = RandomBelow(r, ArtWidth);
    int h = 4 + RandomBelow(r, 7);
    double base = FarHill(x) + 2;
    FillTriangle(c, x - h * 0.38, base, x + h * 0.38 + 1, base, x + 0.5, base - h, Col::HillDark);
    Plot(c, x, static_cast<int>(base - h), Col::Snow[0]);
  }
  for (int x = 0; x < ArtWidth; ++x) {
    int top = static_cast<int>(NearHill(x));
    for (int y = top; y < 177; ++y) {
      // Snow brightens towards the viewer, from 1.8 at the ridge to 4.8 eighty rows lower. The
      // sine term adds drifts, and the first two rows get a lighter crest.
      double v = 1.8 + (y - top) / 80.0 * 3.0;
      v += 0.45 * std::sin((x + 4 * std::sin(y * 0.23)) * 0.05 + y * 0.14);
      if (y < top + 2) v += 0.8;
      // The trodden road the passer-by walks along.
      double road = std::abs(y - 112.5) / 5.0;
      // The road covers rows 108 to 117. The darkening is strongest in the middle, almost 0.9, and
      // fades to nothing at both sides, so the road has no hard border.
      if (road < 1) v -= 0.9 * (1 - road * road);
      Plot(c, x, y, RampColour(x, y, v, Col::Snow, 6));
    }
  }
  // Footprints along the road.
  for (int x = 3; x < ArtWidth; x += 7) {
    // x / 7 counts the steps 0, 1, 2 and so on, so the prints alternate between rows 111 and 114.
    int y = 111 + (x / 7) % 2 * 3;
    Plot(c, x, y, Col::Snow[1]);
    Plot(c, x + 1, y, Col::Snow[1]);
  }
}

// A chapel far off on the hill, its windows lit for the evening service.
void DrawChapel(Canvas& c, int x, int base) {
  // x is the left edge of the nave and base its lowest row; all other parts are offsets from these
  // two. The tower is drawn after the nave and overlaps its right end.
  FillRect(c, x, base - 8, x + 12, base, Col::HillDark);
  FillTriangle(c, x - 1.5, base - 7.5, x + 14.5, base - 7.5, x + 6.5, base - 13, Col::HillDark);
  FillRect(c, x + 10, base - 17, x + 13, base, Col::HillDark);
  FillTriangle(c, x + 9.5, base - 16.5, x + 14.5, base - 16.5, x + 12, base - 24, Col::HillDark);
  Plot(c, x + 11, base - 25, Col::Gold);
  for (int i = 0; i < 3; ++i) FillRect(c, x + 2 + i * 3, base - 5, x + 2 + i * 3, base - 3, Col::Light[2]);
  Plot(c, x + 11, base - 13, Col::Light[3]);
  // Traces snow down both roof slopes in whole pixels: the middle, i = 7, lies at base - 13, and
  // both ends, i = 0 and 14, at base - 9, since 7 * 5 / 8 is 4.
  for (int i = 0; i <= 14; ++i) Plot(c, x - 1 + i, base - 13 + std::abs(i - 7) * 5 / 8 + 0, Col::Snow[1]);
}

// Stacks four overlapping tiers from the tip down, so each lower tier is painted over the foot of
// the one above. base is the ground row; the trunk reaches 2 rows below it.
void DrawFir(Canvas& c, int cx, int base, int height, int halfWidth) {
  FillRect(c, cx - 1, base - 3, cx + 1, base + 2, Col::Wood[1]);
  int tiers = 4;
  for (int t = 0; t < tiers; ++t) {
    // Tiers start a fifth of the height apart but are nearly half the height long, hence the
    // overlap. With base 100 and height 58 they start at 42, 53.6, 65.2 and 76.8; the last would
    // end at 103.2 and is cut to 98 so that the trunk shows.
    double top = base - height + t * height / (tiers + 1.0);
    double bottom = top + height / 2.2;
    if (bottom > base - 2) bottom = base - 2;
    double w = halfWidth * (0.45 + 0.55 * (t + 1) / tiers);
    for (int y = static_cast<int>(top); y <= static_cast<int>(bottom); ++y) {
      // Runs from 0 at the tier's tip to about 1 at its foot; the 0.01 keeps the divisor above
      // zero. Truncating top can give a first row with a slightly negative f, for which the x loop
      // draws nothing.
      double f = (y - top) / (bottom - top + 0.01);
      double hw = w * f;
      for (int x = static_cast<int>(cx - hw); x <= static_cast<int>(cx + hw); ++x) {
        // Goes from about -1 at the left edge to 1 at the right. It makes the left side lighter,
        // thickens the snow on the tier's last two rows there, and confines the snowy outline to
        // the left and the middle.
        double side = (x - cx) / (hw + 0.5);
        double v = 1.6 - side * 1.3 - f * 0.6;
        uint8_t colour = RampColour(x, y, v, Col::Green, 4);
        // Snow lies along the upper edge of each tier, more on the moon's side.
        if (f > 0.75 && (y - static_cast<int>(bottom)) >= -1 && DitherThreshold(x, y) < 0.6 - side * 0.3)
          colour = side < 0 ? Col::Snow[5] : Col::Snow[3];
        else if (std::abs(std::abs(x - cx) - hw) < 1.0 && side < 0.2)
          colour = Col::Snow[4];
        Plot(c, x, y, colour);
      }
    }
  }
  Plot(c, cx, base - height, Col::Snow[5]);
}

// Rails first, then the posts over them, then the drift over the feet of the posts.
void DrawFence(Canvas& c) {
  for (int x = 0; x <= 82; ++x) {
    for (int y = 98; y <= 99; ++y) Plot(c, x, y, y == 98 ? Col::Wood[3] : Col::Wood[1]);
    for (int y = 104; y <= 105; ++y) Plot(c, x, y, y == 104 ? Col::Wood[3] : Col::Wood[1]);
    // The remainder tests scatter the snow without random numbers: 8 of every 11 columns are
    // bright here, and 4 of every 13 get a second layer in the next line.
    Plot(c, x, 97, (x * 7 + 3) % 11 < 8 ? Col::Snow[5] : Col::Snow[4]);
    if ((x * 5) % 13 < 4) Plot(c, x, 96, Col::Snow[4]);
    Plot(c, x, 103, Col::Snow[4]);
  }
  for (int px = 6; px <= 80; px += 12) {
    // The whole post is filled first, then its left column is lightened and its right one
    // darkened. The other upright and rounded shapes below are shaded in the same way, so the
    // order of the fills matters.
    FillRect(c, px, 94, px + 2, 110, Col::Wood[2]);
    FillRect(c, px, 94, px, 110, Col::Wood[4]);
    FillRect(c, px + 2, 94, px + 2, 110, Col::Wood[0]);
    FillRect(c, px - 1, 92, px + 3, 93, Col::Snow[5]);
    Plot(c, px + 1, 91, Col::Snow[5]);
    Plot(c, px + 3, 93, Col::Snow[3]);
  }
  // A drift against the fence's foot.
  for (int x = 0; x <= 84; ++x) {
    // The two sine waves move the top of the drift between rows 103 and 109, always above the last
    // row of the posts, 110.
    int top = 106 + static_cast<int>(2 * std::sin(x * 0.3) + 1.5 * std::sin(x * 0.11));
    for (int y = top; y <= 111; ++y) Plot(c, x, y, RampColour(x, y, 4.6 - (y - top) * 0.3, Col::Snow, 6));
  }
}

// Reads the canvas back through Peek, so sky and hills must be painted before it. The fence comes
// later and passes in front of the post.
void DrawLamp(Canvas& c, int x, int top) {
  // The glow: the night brightened round the lamp step by step of its own ramp, so the
  // halo keeps the sky's hue and fades into it without grain, and a thin warm ring of
  // lamplight hugging the lantern. Over sky and far hills only.
  constexpr int Reach = 17;
  const uint8_t night[10] = {Col::Sky[0], Col::Sky[1], Col::Sky[2], Col::Sky[3], Col::Sky[4],
                             Col::Sky[5], Col::Sky[6], Col::Sky[7], Col::Snow[0], Col::Snow[1]};
  const uint8_t far[3] = {Col::HillDark, Col::HillLight, Col::Snow[0]};
  for (int y = top - Reach; y <= top + Reach; ++y)
    for (int xx = x - Reach; xx <= x + Reach; ++xx) {
      double d = std::hypot(xx - x - 0.5, (y - top - 1.5) * 1.15);
      uint8_t under = Peek(c, xx, y);
      // Relies on the palette order: the sky shades come first, then HillDark and HillLight. Index
      // 0 and anything above HillLight, such as the snow, is left as it is.
      if (d >= Reach || under == 0 || under > Col::HillLight) continue;
      // At d = 8.5, half the reach, the lift is about 2.3, so a pixel of Sky[2] is redrawn at
      // about 4.3 on the night ramp, a mix of Sky[4] and Sky[5]. Subtracting Sky[0] as an index
      // works only while the sky shades are consecutive.
      double lift = 5.6 * std::pow(1 - d / Reach, 1.3);
      if (under <= Col::Sky[7]) {
        Plot(c, xx, y, RampColour(xx, y, under - Col::Sky[0] + lift, night, 10));
      } else {
        Plot(c, xx, y, RampColour(xx, y, under - Col::HillDark + lift * 0.5, far, 3));
      }
      if (d < 5.0) Plot(c, xx, y, Col::Light[2]);
    }
  FillRect(c, x, top + 4, x + 1, 110, Col::Ink);
  FillRect(c, x - 1, 107, x + 2, 110, Col::Ink);
  FillRect(c, x - 2, top - 1, x + 3, top - 1, Col::Ink);
  FillRect(c, x - 2, top, x + 3, top + 3, Col::Light[3]);
  FillRect(c, x - 1, top + 1, x + 2, top + 2, Col::Light[4]);
  FillRect(c, x - 2, top + 4, x + 3, top + 4, Col::Ink);
  FillRect(c, x - 2, top - 3, x + 3, top - 2, Col::Snow[5]);
  Plot(c, x - 3, top - 2, Col::Snow[4]);
}

// Horizontal planks, lighter towards the moon's side.
void DrawPlanks(Canvas& c, int x0, int y0, int x1, int y1, double light) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double v = light + 1.2 * (1.0 - double(x - x0) / (x1 - x0 + 1)) - 0.5 * ((y - y0) % 4 == 3);
      if ((y - y0) % 4 == 3) v = 0.2;
      // One darker spot every 29 columns in each plank, moved from plank to plank: the first has
      // one at x = 87, the second at x = 91, since 91 * 3 + 17 = 290 is a multiple of 29.
      if ((x * 3 + (y - y0) / 4 * 17) % 29 == 0 && (y - y0) % 4 != 3) v -= 0.8;
      Plot(c, x, y, RampColour(x, y, v, Col::Wood, 5));
    }
}

// Picks the colour of one pixel of a stone wall whose pattern starts at x0, y0. Stones are 7 by 4
// including a joint on the right and below, with a light top and left edge. Courses shift by 0, 5,
// 3, 1 and so on, so joints do not line up. For a pixel 8 right and 5 down: course 1, shift 5, 13
// % 7 = 6, which is a joint.
uint8_t StoneAt(int x, int y, int x0, int y0) {
  int row = (y - y0) / 4, ry = (y - y0) % 4;
  int shift = (row * 5) % 7;
  int rx = (x - x0 + shift) % 7;
  if (ry == 3 || rx == 6) return Col::Stone[0];
  if (ry == 0 || rx == 0) return Col::Stone[2];
  return Col::Stone[1];
}

void DrawPlaster(Canvas& c, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Plot(c, x, y, StoneAt(x, y, x0, y0));
  for (int y = y0; y <= y1; ++y) {
    // Corner stones: every 3 rows their width changes between 4 and 3 pixels, light on the left
    // corner and dark on the right one.
    bool band = ((y - y0) / 3) % 2 == 0;
    FillRect(c, x0, y, x0 + (band ? 3 : 2), y, Col::Stone[2]);
    FillRect(c, x1 - (band ? 3 : 2), y, x1, y, Col::Stone[0]);
  }
}

// A snowed-over roof seen from its long side: a trapezoid, the fascia under it and icicles.
void DrawLongRoof(Canvas& c, int eaveY, int eaveX0, int eaveX1, int ridgeY, int ridgeX0, int ridgeX1,
                  uint32_t seed) {
  for (int y = ridgeY; y <= eaveY; ++y) {
    // Moves both slanted edges from ridge to eave. For the first house, row 63 is halfway between
    // 50 and 76, so the row runs from x = 81 to x = 146.
    double f = double(y - ridgeY) / (eaveY - ridgeY);
    int xl = static_cast<int>(ridgeX0 + (eaveX0 - ridgeX0) * f);
    int xr = static_cast<int>(ridgeX1 + (eaveX1 - ridgeX1) * f);
    for (int x = xl; x <= xr; ++x) {
      double v = 4.6 - f * 1.6 - 0.9 * double(x - xl) / (xr - xl + 1);
      v += 0.3 * std::sin(x * 0.4 + y * 0.9);
      // The ridge row and the two leftmost pixels of each row override the shading with full
      // white, which outlines the roof against the sky.
      if (y == ridgeY) v = 5;
      if (x <= xl + 1) v = 5;
      Plot(c, x, y, RampColour(x, y, v, Col::Snow, 6));
    }
  }
  FillRect(c, eaveX0 + 1, eaveY + 1, eaveX1 - 1, eaveY + 1, Col::Red[1]);
  FillRect(c, eaveX0 + 1, eaveY + 2, eaveX1 - 1, eaveY + 2, Col::Red[0]);
  ArtRandom r{seed};
  for (int x = eaveX0 + 2; x < eaveX1 - 1; ++x) {
    // 0 to 3 give an icicle of 1 to 4 pixels with a darker tip, 4 to 8 give none. The seed
    // parameter lets each roof have its own pattern while staying the same from run to run.
    int n = RandomBelow(r, 9);
    if (n < 4) {
      int len = 1 + n;
      for (int i = 0; i < len; ++i) Plot(c, x, eaveY + 3 + i, i + 1 == len ? Col::Snow[2] : Col::Snow[4]);
    }
    // Lumps of snow hanging over the edge.
    if (RandomBelow(r, 3) == 0) Plot(c, x, eaveY + 1, Col::Snow[4]);
  }
}

void DrawChimney(Canvas& c, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Brick courses are 2 rows plus a mortar row. Upright joints come every 4 columns and shift
      // by 2 on every other course.
      bool mortar = (y - y0) % 3 == 2 || (x - x0 + ((y - y0) / 3 % 2) * 2) % 4 == 0;
      Plot(c, x, y, mortar ? Col::Red[0] : (x == x0 ? Col::Red[2] : Col::Red[1]));
    }
  // The cap and its snow rise up to 4 rows above y0. Both houses with a chimney draw it first, so
  // that the roof hides its lower end.
  FillRect(c, x0 - 1, y0 - 1, x1 + 1, y0, Col::Stone[1]);
  FillRect(c, x0 - 1, y0 - 3, x1 + 1, y0 - 2, Col::Snow[5]);
  Plot(c, x0, y0 - 4, Col::Snow[4]);
  Plot(c, x0 + 1, y0 - 4, Col::Snow[5]);
}

// A window pane lit from inside: warmer and brighter at the bottom, where the lamp is.
void DrawLitPane(Canvas& c, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // A pane of four rows gets 1.6, 2.1, 2.6 and 3.1.
      double v = 1.6 + 2.0 * double(y - y0) / (y1 - y0 + 1);
      Plot(c, x, y, RampColour(x, y, v, Col::Light, 5));
    }
}

// The corners give the outer edge of the frame, and the glass starts one pixel inside. The snowy
// sill lies outside them, two rows below y1 and one pixel wider on each side, so a caller has to
// leave room for it.
void DrawFramedWindow(Canvas& c, int x0, int y0, int x1, int y1, bool cross) {
  FillRect(c, x0, y0, x1, y1, Col::Wood[3]);
  DrawLitPane(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1);
  if (cross) {
    int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    FillRect(c, mx, y0 + 1, mx, y1 - 1, Col::Wood[2]);
    FillRect(c, x0 + 1, my, x1 - 1, my, Col::Wood[2]);
  }
  FillRect(c, x0 - 1, y1 + 1, x1 + 1, y1 + 1, Col::Snow[5]);
  FillRect(c, x0, y1 + 2, x1, y1 + 2, Col::Snow[2]);
}

void DrawSnowBank(Canvas& c, int x0, int x1, int top, int bottom, uint32_t seed) {
  ArtRandom r{seed};
  // The random phase only slides the wave sideways, so banks with different seeds get different
  // crests. The houses draw their banks last, to bury the foot of the wall.
  double phase = RandomBelow(r, 100) / 10.0;
  for (int x = x0; x <= x1; ++x) {
    int t = top + static_cast<int>(1.5 + 1.5 * std::sin(x * 0.21 + phase) + std::sin(x * 0.07));
    for (int y = t; y <= bottom; ++y)
      Plot(c, x, y, RampColour(x, y, 5.0 - (y - t) * 0.35 - (x - x0) * 0.004, Col::Snow, 6));
  }
}

void DrawWreath(Canvas& c, int cx, int cy) {
  for (int y = cy - 5; y <= cy + 5; ++y)
    for (int x = cx - 5; x <= cx + 5; ++x) {
      // Keeps a ring between radius 2 and 4.6, so the wall drawn earlier shows through the middle.
      // Shading darkens towards the lower right; berries and bow go on top.
      double d = std::hypot(x - cx, y - cy);
      if (d > 2 && d < 4.6) Plot(c, x, y, RampColour(x, y, 2.6 - (x - cx + y - cy) * 0.2, Col::Green, 4));
    }
  const int berries[][2] = {{-3, -2}, {2, -3}, {3, 2}, {-2, 3}};
  for (const auto& b : berries) Plot(c, cx + b[0], cy + b[1], Col::Red[3]);
  Plot(c, cx - 1, cy + 4, Col::Red[2]);
  Plot(c, cx + 1, cy + 4, Col::Red[2]);
  Plot(c, cx, cy + 4, Col::Red[3]);
  Plot(c, cx - 1, cy + 5, Col::Red[1]);
  Plot(c, cx + 1, cy + 5, Col::Red[1]);
}

// Painted from back to front with fixed coordinates: chimney, wall, roof, windows, wreath, and the
// snow bank last.
void DrawHouseOne(Canvas& c) {
  DrawChimney(c, 126, 46, 132, 60);
  DrawPlanks(c, 82, 72, 148, 107, 2.2);
  FillRect(c, 82, 72, 83, 107, Col::Wood[4]);
  FillRect(c, 147, 72, 148, 107, Col::Wood[0]);
  DrawLongRoof(c, 71, 76, 154, 50, 92, 138, 0xAB01u);
  // The dark window where eyes look out.
  FillRect(c, 93, 94, 105, 104, Col::Wood[3]);
  FillRect(c, 94, 95, 104, 103, Col::Pane);
  Plot(c, 94, 95, Col::Sky[5]);
  Plot(c, 95, 95, Col::Sky[4]);
  Plot(c, 94, 96, Col::Sky[4]);
  Plot(c, 104, 103, Col::Sky[3]);
  FillRect(c, 92, 104, 106, 104, Col::Snow[5]);
  FillRect(c, 93, 105, 105, 105, Col::Snow[2]);
  // The lit window: an upper pane shadows pass behind, curtains in the lower one.
  FillRect(c, 123, 94, 133, 104, Col::Wood[3]);
  DrawLitPane(c, 124, 95, 132, 98);
  FillRect(c, 124, 99, 132, 99, Col::Wood[2]);
  DrawLitPane(c, 124, 100, 132, 103);
  for (int y = 100; y <= 103; ++y) {
    // Each curtain is 2 pixels wide in the upper two rows and 3 in the lower two, so the pair
    // closes towards the bottom.
    int w = 1 + (y - 100) / 2;
    FillRect(c, 124, y, 124 + w, y, Col::Red[2]);
    FillRect(c, 132 - w, y, 132, y, Col::Red[2]);
  }
  FillRect(c, 122, 104, 134, 104, Col::Snow[5]);
  FillRect(c, 123, 105, 133, 105, Col::Snow[2]);
  // Attic window under the ridge, and a wreath between the windows.
  DrawFramedWindow(c, 110, 76, 120, 85, true);
  DrawWreath(c, 115, 96);
  DrawSnowBank(c, 80, 150, 105, 113, 0x1001u);
}

void DrawHouseTwo(Canvas& c) {
  DrawPlaster(c, 148, 66, 230, 110);
  // The gable: snow on the roof's edges, the barge boards, the plaster inside.
  FillTriangle(c, 141, 69, 237, 69, 189, 31, Col::Snow[5]);
  FillTriangle(c, 145, 69, 233, 69, 189, 35.5, Col::Snow[3]);
  FillTriangle(c, 147, 69, 231, 69, 189, 37.5, Col::Red[1]);
  for (int y = 39; y <= 69; ++y)
    for (int x = 148; x <= 230; ++x) {
      // Half the width of the gable at this row: 0 at row 39, 20.5 at row 54 and 41 at row 69.
      // Taking 1 off leaves the board visible, so row 54 is filled from x = 170 to 208.
      double half = (y - 39) * 41.0 / 30.0;
      if (std::abs(x + 0.5 - 189.5) <= half - 1) {
        Plot(c, x, y, StoneAt(x, y, 148, 66));
      }
    }
  // The shadow line between gable and wall. It comes after the gable, whose stones run down to row
  // 69 and would cover it.
  for (int x = 148; x <= 230; ++x) Plot(c, x, 66, Col::Stone[0]);
  // Round window in the gable, lit.
  for (int y = 44; y <= 56; ++y)
    for (int x = 183; x <= 195; ++x) {
      // Two discs on one centre: wood out to 5.6, then light over it out to 4.4, which leaves the
      // frame as a ring. The light grows from 2.0 at the top row of the glass to 4.0 at the
      // bottom.
      double d = std::hypot(x - 189, y - 50);
      if (d < 5.6) Plot(c, x, y, Col::Wood[3]);
      if (d < 4.4) Plot(c, x, y, RampColour(x, y, 2.0 + (y - 46) * 0.25, Col::Light, 5));
    }
  FillRect(c, 189, 46, 189, 54, Col::Wood[2]);
  FillRect(c, 185, 50, 193, 50, Col::Wood[2]);
  for (int x = 183; x <= 195; ++x) Plot(c, x, 56, x % 2 ? Col::Snow[5] : Col::Snow[4]);
  DrawFramedWindow(c, 159, 72, 171, 84, true);
  DrawFramedWindow(c, 205, 72, 217, 84, true);
  // Lower window with a candle arch.
  DrawFramedWindow(c, 156, 88, 172, 100, false);
  for (int i = 0; i < 5; ++i) {
    int x = 159 + i * 3;
    // Heights 2, 3, 4, 3, 2 form the arch. The flame sits one row above its candle, so the middle
    // one is at row 94 and the outer ones at row 96.
    int h = (i == 2) ? 4 : (i == 1 || i == 3) ? 3 : 2;
    FillRect(c, x, 99 - h, x, 98, Col::Snow[5]);
    Plot(c, x, 98 - h, Col::Light[4]);
  }
  FillRect(c, 158, 99, 170, 99, Col::Wood[1]);
  // Cellar window, dark, half in the snow.
  FillRect(c, 153, 105, 159, 108, Col::Stone[0]);
  FillRect(c, 154, 106, 158, 107, Col::Pane);
  FillRect(c, 156, 106, 156, 107, Col::Stone[0]);
  // The red door with its glass and a cat flap, on a stone step.
  FillRect(c, 177, 95, 189, 95, Col::Stone[2]);
  FillRect(c, 178, 96, 188, 97, Col::Stone[2]);
  FillRect(c, 178, 96, 178, 109, Col::Wood[0]);
  FillRect(c, 188, 96, 188, 109, Col::Wood[0]);
  FillRect(c, 179, 98, 187, 109, Col::Red[1]);
  FillRect(c, 179, 98, 179, 109, Col::Red[2]);
  FillRect(c, 181, 99, 185, 101, Col::Wood[3]);
  // The hall behind the door's glass is dark, with a glint of the moon: someone carries
  // a lamp past it now and then.
  FillRect(c, 182, 99, 184, 101, Col::Pane);
  Plot(c, 182, 99, Col::Stone[1]);
  Plot(c, 186, 102, Col::GoldLight);
  // The cat flap: a frame, and the flap hung from its top edge.
  FillRect(c, 180, 104, 186, 104, Col::Red[0]);
  FillRect(c, 180, 105, 180, 109, Col::Red[0]);
  FillRect(c, 186, 105, 186, 109, Col::Red[0]);
  FillRect(c, 181, 105, 185, 109, Col::Red[2]);
  FillRect(c, 181, 105, 185, 105, Col::Red[3]);
  FillRect(c, 181, 109, 185, 109, Col::Red[1]);
  FillRect(c, 176, 110, 190, 110, Col::Stone[2]);
  FillRect(c, 176, 111, 190, 111, Col::Stone[0]);
  // Shutters, closed, hearts cut in them; the room behind is lit.
  FillRect(c, 200, 93, 220, 107, Col::Wood[3]);
  for (int y = 94; y <= 106; ++y)
    for (int x = 201; x <= 219; ++x) {
      // Column 210 is the gap between the leaves, each 9 pixels wide. local is the column within a
      // leaf, so both get a light left edge.
      if (x == 210) {
        Plot(c, x, y, Col::Wood[0]);
        continue;
      }
      bool slat = (y - 94) % 3 == 2;
      int local = x < 210 ? x - 201 : x - 211;
      Plot(c, x, y, slat ? Col::Green[0] : (local == 0 ? Col::Green[3] : Col::Green[2]));
    }
  const char* heart[] = {"x.x", "xxx", ".x."};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 3; ++i)
      if (heart[r][i] == 'x') {
        // The hearts lie at 206 to 208 and 212 to 214, the same distance from the gap at 210.
        Plot(c, 206 + i, 97 + r, Col::Light[0]);
        Plot(c, 212 + i, 97 + r, Col::Light[0]);
      }
  // Flower box under the shutters, full of snow.
  FillRect(c, 199, 108, 221, 109, Col::Wood[2]);
  // Overwrites the bottom rows of the shutters and their frame, so the box has to come after them.
  FillRect(c, 199, 107, 221, 107, Col::Snow[5]);
  FillRect(c, 200, 106, 220, 106, Col::Snow[4]);
  // The two banks stop at 175 and start again at 191, which leaves the door step, 176 to 190, free
  // of snow.
  DrawSnowBank(c, 146, 175, 109, 113, 0x2002u);
  DrawSnowBank(c, 191, 232, 110, 113, 0x2003u);
}

void DrawHouseThree(Canvas& c) {
  DrawChimney(c, 298, 31, 305, 44);
  DrawPlanks(c, 232, 58, 319, 108, 1.6);
  FillRect(c, 232, 58, 233, 108, Col::Wood[4]);
  DrawLongRoof(c, 57, 227, 322, 34, 246, 322, 0x3003u);
  // Fairy lights along the eave.
  const uint8_t bulbs[] = {Col::Red[3], Col::GoldLight, Col::Blue, Col::Green[3], Col::Pink};
  for (int x = 230, i = 0; x < ArtWidth; x += 4, ++i) {
    // x goes up by 4, so x % 8 alternates between 6 and 2 and every second bulb hangs one row
    // lower. The colours repeat after five bulbs.
    int y = 62 + (x % 8 == 2 ? 1 : 0);
    Plot(c, x, y - 1, Col::Ink);
    Plot(c, x, y, bulbs[i % 5]);
  }
  for (int x = 230; x < ArtWidth; ++x) Plot(c, x, 61 - (x % 8 == 0 ? 0 : 0), Col::Wood[0]);
  DrawFramedWindow(c, 242, 66, 256, 78, true);
  DrawFramedWindow(c, 266, 66, 280, 78, true);
  DrawFramedWindow(c, 290, 66, 304, 78, true);
  DrawFramedWindow(c, 246, 84, 260, 98, true);
  DrawFramedWindow(c, 288, 82, 304, 96, true);
  DrawSnowBank(c, 230, 319, 106, 113, 0x3004u);
}

// A frozen pond in the foreground, the moon's light broken on the ice.
void DrawPond(Canvas& c) {
  const double cx = 62, cy = 152, rx = 46, ry = 9.5;
  for (int y = 140; y <= 164; ++y)
    for (int x = 10; x <= 115; ++x) {
      double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
      // The squared distance in units of the radii: up to 1 is ice, from there to 1.12 is the
      // bank, beyond that the snow stays as it was. The far bank is darker than the near one.
      double d = u * u + v * v;
      if (d > 1.12) continue;
      if (d > 1.0) {
        Plot(c, x, y, v < 0 ? Col::Snow[1] : Col::Snow[5]);
        continue;
      }
      const uint8_t ice[5] = {Col::Sky[5], Col::Sky[6], Col::Sky[7], Col::Snow[0], Col::Snow[1]};
      double shade = 1.2 + (v + 1) * 1.4 - u * 0.5 + 0.4 * std::sin(x * 0.35 + y * 1.3);
      // The streak test below picks one column in 23 and moves it 2 columns per row, giving
      // slanted lines. Adding 23 before the second remainder handles a negative x - 2 * y: at y =
      // 150 and x = 58 it is -242, the first remainder is -12, and the result is 11, a hit.
      uint8_t col = RampColour(x, y, shade, ice, 5);
      // Streaks of light across the ice.
      if (std::abs(((x - 2 * y) % 23 + 23) % 23 - 11) < 1 && d < 0.8) col = Col::Snow[1];
      Plot(c, x, y, col);
    }
  // The moon's reflection, a broken column under it.
  for (int y = 145; y <= 159; y += 2) {
    // Rows 149 to 155 are 5 pixels wide, the others 3, and wobble shifts them by -1, 0 and 1 in
    // turn. The column 40 repeats moonX from DrawSky, so moving the moon means changing it here as
    // well.
    int half = 2 - std::abs(y - 152) / 4;
    int wobble = (y / 2) % 3 - 1;
    for (int x = 40 - half + wobble; x <= 40 + half + wobble; ++x)
      Plot(c, x, y, std::abs(x - 40 - wobble) < half ? Col::Moon : Col::Snow[3]);
  }
  FillEllipse(c, 32, 146, 2, 0.8, Col::Snow[4]);
  FillEllipse(c, 88, 157, 3, 0.8, Col::Snow[3]);
}

// A sledge left in the snow, with a present tied on it.
void DrawSledge(Canvas& c) {
  // The shadow goes down first, then runner, struts, seat and present, each over the one before.
  FillEllipse(c, 168, 154, 15, 2, Col::Snow[2]);
  for (int x = 153; x <= 181; ++x) Plot(c, x, 152, Col::Wood[0]);
  Plot(c, 152, 151, Col::Wood[0]);
  Plot(c, 151, 150, Col::Wood[0]);
  Plot(c, 151, 149, Col::Wood[1]);
  for (int x = 157; x <= 178; x += 7) FillRect(c, x, 149, x, 151, Col::Wood[1]);
  FillRect(c, 154, 147, 180, 148, Col::Red[2]);
  FillRect(c, 154, 147, 180, 147, Col::Red[3]);
  FillRect(c, 162, 141, 171, 146, Col::Green[2]);
  FillRect(c, 162, 141, 163, 146, Col::Green[3]);
  FillRect(c, 166, 141, 167, 146, Col::GoldLight);
  FillRect(c, 162, 143, 171, 143, Col::GoldLight);
  Plot(c, 165, 140, Col::GoldLight);
  Plot(c, 168, 140, Col::GoldLight);
  FillRect(c, 162, 140, 171, 140, Col::Snow[5]);
  // The rope, trailing off into the snow.
  for (int i = 0; i < 12; ++i) Plot(c, 150 - i, 150 + static_cast<int>(std::sin(i * 0.6) * 1.5 + i * 0.2), Col::Wood[2]);
}

void DrawFootprints(Canvas& c) {
  for (int i = 0; i < 14; ++i) {
    // Goes from 0 at the bottom of the picture, row 174, to 1 at row 116 just below the door step.
    // Even and odd prints are set 2 pixels left and right of the curved path, and the nearer half
    // get an extra pixel to look larger.
    double t = i / 13.0;
    int x = static_cast<int>(214 - 30 * t + 6 * std::sin(t * 4)) + (i % 2 ? 2 : -2);
    int y = static_cast<int>(174 - 58 * t);
    Plot(c, x, y, Col::Snow[1]);
    Plot(c, x + 1, y, Col::Snow[2]);
    if (t < 0.5) Plot(c, x, y + 1, Col::Snow[2]);
  }
}

// Reeds at the pond's edges, their heads capped with snow.
void DrawReeds(Canvas& c, int x0, int base, const int (*reeds)[2], int n) {
  for (int i = 0; i < n; ++i) {
    int x = x0 + reeds[i][0], h = reeds[i][1];
    // Every third stalk bends: its upper part is moved one pixel left, and tx follows so that the
    // head stays on the stalk.
    int lean = (i % 3 == 0) ? -1 : 0;
    for (int k = 0; k < h; ++k) Plot(c, x + (k > h / 2 ? lean : 0), base - k, k < 2 ? Col::Green[0] : Col::Wood[1]);
    int top = base - h + 1, tx = x + lean;
    if (h >= 6) {
      // A cattail's brown head.
      FillRect(c, tx, top + 1, tx, top + 2, Col::Wood[2]);
      Plot(c, tx, top + 1, Col::Wood[3]);
      Plot(c, tx, top, Col::Snow[5]);
    } else {
      Plot(c, tx, top, Col::Green[1]);
    }
  }
  for (int i = -2; i <= 12; ++i) Plot(c, x0 + i, base + 1, Col::Snow[2]);
}

// A bench in the snow, snow on its seat and back, with a lantern set down beside it.
void DrawBench(Canvas& c, int x0, int seatY) {
  FillEllipse(c, x0 + 12, seatY + 5.5, 15, 1.2, Col::Snow[2]);
  for (int x : {x0 + 2, x0 + 21}) {
    FillRect(c, x, seatY - 6, x + 1, seatY + 5, Col::Wood[1]);
    Plot(c, x, seatY - 6, Col::Wood[3]);
  }
  for (int y : {seatY - 6, seatY - 3}) {
    FillRect(c, x0, y, x0 + 23, y + 1, Col::Wood[2]);
    FillRect(c, x0, y, x0 + 23, y, Col::Wood[3]);
    FillRect(c, x0 + 1, y - 1, x0 + 22, y - 1, Col::Snow[5]);
  }
  FillRect(c, x0 - 1, seatY, x0 + 24, seatY + 1, Col::Wood[2]);
  FillRect(c, x0 - 1, seatY, x0 + 24, seatY, Col::Wood[3]);
  FillRect(c, x0, seatY - 1, x0 + 23, seatY - 1, Col::Snow[5]);
  Plot(c, x0 + 8, seatY - 2, Col::Snow[4]);
  Plot(c, x0 + 9, seatY - 2, Col::Snow[5]);
  // The lantern, lit: its glass, a cap with a ring, and the snow lit warm round its foot.
  int lx = x0 - 7, ly = seatY + 1;
  // A warm patch with a smaller snow-coloured one inside leaves a ring of light; the lantern then
  // stands on top of it.
  FillEllipse(c, lx + 1.5, ly + 4.5, 4, 1.1, Col::Light[4]);
  FillEllipse(c, lx + 1.5, ly + 4.5, 2.5, 0.7, Col::Snow[5]);
  FillRect(c, lx, ly, lx + 3, ly + 4, Col::Ink);
  FillRect(c, lx + 1, ly + 1, lx + 2, ly + 3, Col::Light[3]);
  Plot(c, lx + 1, ly + 2, Col::Light[4]);
  FillRect(c, lx, ly - 1, lx + 3, ly - 1, Col::Ink);
  Plot(c, lx + 1, ly - 2, Col::Ink);
  Plot(c, lx + 2, ly - 2, Col::Ink);
  Plot(c, lx + 1, ly - 3, Col::Snow[5]);
}

// A post knocked into the snow with a striped scarf wound round its top, the ends blowing.
void DrawScarfPost(Canvas& c, int x, int top) {
  FillRect(c, x, top, x + 2, top + 17, Col::Wood[2]);
  FillRect(c, x, top, x, top + 17, Col::Wood[3]);
  FillRect(c, x + 2, top, x + 2, top + 17, Col::Wood[1]);
  FillRect(c, x - 1, top - 1, x + 3, top - 1, Col::Snow[5]);
  Plot(c, x + 1, top - 2, Col::Snow[5]);
  FillEllipse(c, x + 1.5, top + 18.5, 4, 1, Col::Snow[2]);
  for (int y = top + 3; y <= top + 5; ++y)
    for (int xx = x - 1; xx <= x + 3; ++xx) Plot(c, xx, y, (xx + y) % 3 == 0 ? Col::Snow[5] : Col::Red[2]);
  // The order matters: the first five points are the upper edge in the lighter red, the last four
  // the lower edge in the darker one, and the points at index 3 and 7 become white stripes.
  const int tail[][2] = {{4, 4}, {5, 4}, {6, 5}, {7, 5}, {8, 6}, {4, 5}, {5, 5}, {6, 6}, {7, 6}};
  for (int i = 0; i < 9; ++i)
    Plot(c, x + tail[i][0], top + tail[i][1], i % 4 == 3 ? Col::Snow[5] : (i < 5 ? Col::Red[2] : Col::Red[1]));
  Plot(c, x + 9, top + 6, Col::Snow[4]);
  Plot(c, x + 9, top + 7, Col::Red[1]);
}

// Tracks: a hare's bounds from its mound, a bird's steps by the fence, the sledge's runners.
void DrawTracks(Canvas& c) {
  for (int i = 0; i < 6; ++i) {
    int x = 126 + i * 7, y = 127 + i * 3 + (i % 2);
    Plot(c, x, y, Col::Snow[0]);
    Plot(c, x, y + 2, Col::Snow[0]);
    Plot(c, x + 3, y, Col::Snow[1]);
    Plot(c, x + 3, y + 1, Col::Snow[0]);
    Plot(c, x + 4, y, Col::Snow[1]);
    Plot(c, x + 4, y + 1, Col::Snow[0]);
  }
  for (int i = 0; i < 7; ++i) {
    int x = 34 + i * 4, y = 126 + (i % 2) * 2 + i / 3;
    Plot(c, x, y, Col::Snow[1]);
    Plot(c, x - 1, y - 1, Col::Snow[1]);
    Plot(c, x + 1, y - 1, Col::Snow[1]);
  }
  for (int i = 0; i < 34; ++i) {
    // The runners leave the sledge's front at x = 150 and fall about one row for every two
    // columns; the second line is the same one moved by 2 and 3 pixels.
    int x = 150 - i, y = 155 + static_cast<int>(i * 0.48);
    Plot(c, x, y, Col::Snow[2]);
    Plot(c, x + 2, y + 3, Col::Snow[2]);
  }
}

// Tries 40 places and keeps only those already showing Snow[3] to Snow[5], a test that needs the
// snow shades to be consecutive in the palette. It reads the picture, so the scenery has to be
// finished first.
void DrawGlints(Canvas& c) {
  ArtRandom r{0x61147u};
  for (int i = 0; i < 40; ++i) {
    int x = RandomBelow(r, ArtWidth), y = 128 + RandomBelow(r, 46);
    if (Peek(c, x, y) < Col::Snow[3] || Peek(c, x, y) > Col::Snow[5]) continue;
    Plot(c, x, y, Col::Snow[5]);
    if (i % 5 == 0) {
      Plot(c, x - 1, y, Col::Snow[4]);
      Plot(c, x + 1, y, Col::Snow[4]);
      Plot(c, x, y - 1, Col::Snow[4]);
      Plot(c, x, y + 1, Col::Snow[4]);
    }
  }
}

void DrawFlakes(Canvas& c) {
  ArtRandom r{0xF1A4Eu};
  for (int i = 0; i < 70; ++i) {
    int x = RandomBelow(r, ArtWidth), y = 24 + RandomBelow(r, 150);
    uint8_t under = Peek(c, x, y);
    // A flake over bright snow would hardly show. Skipping it also skips the third draw below, so
    // changing the picture under one flake can move the flakes after it.
    if (under >= Col::Snow[2] && under <= Col::Snow[5]) continue;
    Plot(c, x, y, RandomBelow(r, 3) == 0 ? Col::Snow[5] : Col::Snow[3]);
  }
}

// Runs last because the strips must cover whatever reaches into them, such as the trunks of the
// foreground firs, which go down to rows 176 and 177.
void DrawBands(Canvas& c) {
  FillRect(c, 0, 7, ArtWidth - 1, 22, Col::TopBand);
  FillRect(c, 0, 177, ArtWidth - 1, 192, Col::BottomBand);
  for (int x = 0; x < ArtWidth; ++x) {
    Plot(c, x, 6, Col::Snow[3]);
    Plot(c, x, 23, Col::Snow[3]);
    Plot(c, x, 5, Col::Sky[3]);
    Plot(c, x, 24, Col::Sky[5]);
    Plot(c, x, 176, Col::Gold);
    Plot(c, x, 193, Col::Gold);
    Plot(c, x, 175, Col::Snow[2]);
    for (int y = 194; y < ArtHeight; ++y) Plot(c, x, y, RampColour(x, y, 2.5 - (y - 194) * 0.35, Col::Snow, 6));
  }
}

}  // namespace

// Expects the pond to be there already, since the two clumps of reeds stand over its right and
// left ends. The counts 7 and 5 repeat the lengths of the tables and must change with them.
void DrawSnowfield(Canvas& c) {
  DrawTracks(c);
  const int right[][2] = {{0, 7}, {2, 5}, {3, 9}, {5, 6}, {7, 4}, {8, 8}, {10, 5}};
  const int left[][2] = {{0, 5}, {2, 8}, {3, 4}, {5, 7}, {7, 5}};
  DrawReeds(c, 100, 150, right, 7);
  DrawReeds(c, 14, 156, left, 5);
  DrawScarfPost(c, 136, 124);
  DrawBench(c, 268, 147);
}

// Paints the whole picture from back to front; nothing is sorted, so the order of calls decides
// what hides what. The lamp needs sky and hills beneath it, glints and flakes read what is already
// painted, and the bands close the picture.
void DrawScenery(Canvas& c) {
  DrawSky(c);
  DrawHills(c);
  // 52 is the middle of the nave, 46 + 6. The ridge there is at row 76, and the 3 extra rows sink
  // the chapel into the hill, giving a base of 79.
  DrawChapel(c, 46, static_cast<int>(FarHill(52)) + 3);
  DrawFir(c, 14, 100, 58, 16);
  DrawFir(c, 34, 99, 40, 12);
  DrawLamp(c, 68, 70);
  DrawFence(c);
  // The third house goes first because the second overlaps its left edge; the second also covers
  // the right end of the first one's roof, so it comes last.
  DrawHouseThree(c);
  DrawHouseOne(c);
  DrawHouseTwo(c);
  DrawPond(c);
  DrawFootprints(c);
  DrawSledge(c);
  DrawSnowfield(c);
  DrawFir(c, 306, 174, 34, 11);
  DrawFir(c, 293, 175, 22, 8);
  DrawFir(c, 130, 174, 16, 6);
  DrawGlints(c);
  DrawFlakes(c);
  DrawBands(c);
}
