// The sprite sheet: every animation's frames, each drawn at its screen place and cut
// into the sheet where the village's layout puts it. The opaque ones start from the
// background itself, so their boxes vanish into the picture.
#include <algorithm>
#include <cmath>
#include <functional>

#include "demo/VillageLayout.h"
#include "tools/sceneart/SceneArt.h"

namespace {

constexpr double Pi = 3.14159265358979;

void Disc(Canvas& c, double cx, double cy, double r, uint8_t colour) { FillEllipse(c, cx, cy, r, r, colour); }

void ThickLine(Canvas& c, double x0, double y0, double x1, double y1, double r, uint8_t colour) {
  int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 2) + 1;
  for (int i = 0; i <= steps; ++i) {
    double t = double(i) / steps;
    Disc(c, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, colour);
  }
}

// Cuts the rectangle of the animation at (originX, originY) of a drawn canvas into
// frame f's place in the sheet.
void PutFrame(Canvas& sheet, const AnimationLayout& a, int f, const Canvas& drawn, int originX, int originY) {
  SheetSpot spot = FrameSpot(a, f);
  for (int r = 0; r < a.Height; ++r)
    for (int col = 0; col < a.Width; ++col)
      Plot(sheet, spot.X + col, spot.Y + r, Peek(drawn, originX + col, originY + r));
}

// Gives each opaque frame the background to start from.
void DrawOpaque(Canvas& sheet, const Canvas& base, VillageAnimation which,
                const std::function<void(Canvas&, int)>& draw) {
  const AnimationLayout& a = LayoutOf(which);
  for (int f = 0; f < a.Frames; ++f) {
    Canvas work = base;
    draw(work, f);
    PutFrame(sheet, a, f, work, a.X, a.Y);
  }
}

// A dark rim around a see-through sprite so it reads against snow and walls alike.
void Outline(Canvas& c, int x0, int y0, int x1, int y1) {
  Canvas copy = c;
  for (int y = y0 + 1; y < y1; ++y)
    for (int x = x0 + 1; x < x1; ++x) {
      if (Peek(copy, x, y) != 0) continue;
      if (Peek(copy, x - 1, y) || Peek(copy, x + 1, y) || Peek(copy, x, y - 1) || Peek(copy, x, y + 1))
        Plot(c, x, y, Col::Ink);
    }
}

// ------------------------------------------------------------------ the passer-by

struct SantaPose {
  double FrontFootX, FrontFootY, BackFootX, BackFootY;
  double ElbowX, ElbowY, HandX, HandY;   // the free arm
  bool Laughing;
  int Sink;   // rows the body drops as his weight lands on both feet; the feet stay put
};

void DrawBoot(Canvas& c, double x, double y) {
  int bx = static_cast<int>(std::lround(x)), by = static_cast<int>(std::lround(y));
  FillRect(c, bx - 3, by - 1, bx + 1, by, Col::Ink);
  FillRect(c, bx - 1, by - 3, bx + 1, by - 2, Col::Ink);
  Plot(c, bx - 2, by - 1, Col::Stone[0]);
  Plot(c, bx - 1, by - 2, Col::Stone[0]);
}

// The far leg a shade darker: each boot keeps its own place in the three poses, so the
// legs can be told apart as they pass.
void DrawLeg(Canvas& c, double hipX, double hipY, double footX, double footY, bool front) {
  ThickLine(c, hipX, hipY, footX, footY - 3, 1.6, front ? Col::Red[2] : Col::Red[1]);
  FillRect(c, static_cast<int>(std::lround(footX)) - 2, static_cast<int>(std::lround(footY)) - 4,
           static_cast<int>(std::lround(footX)) + 1, static_cast<int>(std::lround(footY)) - 4, Col::Snow[4]);
  DrawBoot(c, footX, footY);
}

// Clean bands of shade rather than dither: the figure moves, and noise would crawl.
uint8_t CoatShade(int x) { return x < 12 ? Col::Red[3] : x > 23 ? Col::Red[1] : Col::Red[2]; }

void DrawSanta(Canvas& c, const SantaPose& p) {
  // The sack over his shoulder, with presents peeking out.
  FillRect(c, 27, 2, 31, 6, Col::Green[2]);
  FillRect(c, 27, 2, 27, 6, Col::Green[3]);
  FillRect(c, 29, 2, 29, 6, Col::GoldLight);
  FillRect(c, 32, 4, 36, 8, Col::Red[2]);
  FillRect(c, 34, 4, 34, 8, Col::Snow[5]);
  FillRect(c, 32, 6, 36, 6, Col::Snow[5]);
  for (int y = 5; y <= 31; ++y)
    for (int x = 19; x <= 43; ++x) {
      double dx = (x + 0.5 - 31.5) / 10.5, dy = (y + 0.5 - 19.5) / 12.0;
      double d = dx * dx + dy * dy;
      if (d > 1.0) continue;
      double v = 3.0 - (dx + dy) * 1.1 - d * 0.9;
      uint8_t col = v > 3.2 ? Col::Wood[4] : v > 2.2 ? Col::Wood[3] : v > 1.2 ? Col::Wood[2] : Col::Wood[1];
      if ((x * 7 + y * 3) % 19 == 0 && col > Col::Wood[1]) col = static_cast<uint8_t>(col - 1);
      Plot(c, x, y, col);
    }
  // Seams of the sack.
  DrawLine(c, 30, 9, 36, 26, Col::Wood[2]);
  FillRect(c, 24, 6, 30, 7, Col::Wood[1]);
  FillRect(c, 25, 5, 29, 5, Col::GoldLight);
  // The far leg, then the coat.
  DrawLeg(c, 20, 28, p.BackFootX, p.BackFootY, false);
  for (int y = 12; y <= 29; ++y)
    for (int x = 8; x <= 28; ++x) {
      double halfW = y < 24 ? 7.5 * std::sqrt(std::max(0.0, 1 - std::pow((y + 0.5 - 20.0) / 9.5, 2))) + 0.5
                            : 7.5 + (y - 24) * 0.35;
      if (std::abs(x + 0.5 - 18.0) > halfW) continue;
      Plot(c, x, y, CoatShade(x));
    }
  for (int x = 9; x <= 28; ++x) {
    Plot(c, x, 28, x < 22 ? Col::Snow[5] : Col::Snow[4]);
    Plot(c, x, 29, x < 22 ? Col::Snow[4] : Col::Snow[3]);
  }
  FillRect(c, 10, 22, 26, 23, Col::Ink);
  FillRect(c, 12, 21, 14, 24, Col::GoldLight);
  Plot(c, 13, 22, Col::Ink);
  Plot(c, 13, 23, Col::Ink);
  DrawLeg(c, 15, 28, p.FrontFootX, p.FrontFootY, true);
  // The beard: white, shaded in two steps, a little ragged at its point.
  for (int y = 9; y <= 21; ++y)
    for (int x = 7; x <= 21; ++x) {
      double dx = (x + 0.5 - 14.5) / 5.8, dy = (y + 0.5 - 14.0) / 6.5;
      double d = dx * dx + dy * dy;
      if (d > 1) continue;
      if (y == 21 && x % 2 == 0) continue;
      uint8_t col = dx + dy > 0.9 ? Col::Snow[3] : dx + dy > 0.3 ? Col::Snow[4] : Col::Snow[5];
      Plot(c, x, y, col);
    }
  // The face, turned left: rosy cheek, eye, round nose, white brows.
  FillRect(c, 10, 7, 17, 10, Col::Skin);
  FillRect(c, 11, 7, 15, 8, Col::SkinLight);
  FillRect(c, 9, 9, 10, 10, Col::Pink);
  Plot(c, 9, 9, Col::SkinLight);
  Plot(c, 12, 8, Col::Ink);
  FillRect(c, 11, 7, 13, 7, Col::Snow[5]);
  Plot(c, 14, 10, Col::Red[3]);
  Plot(c, 15, 10, Col::Red[3]);
  FillRect(c, 9, 11, 15, 11, Col::Snow[5]);
  Plot(c, 8, 12, Col::Snow[5]);
  Plot(c, 16, 11, Col::Snow[4]);
  if (p.Laughing) {
    FillRect(c, 10, 12, 12, 12, Col::Red[0]);
    Plot(c, 11, 13, Col::Red[1]);
  }
  // The cap, flopping backwards, with its bobble.
  FillTriangle(c, 10, 6.5, 20.5, 6.5, 25, 0.5, Col::Red[2]);
  FillTriangle(c, 16, 6.5, 20.5, 6.5, 25, 0.5, Col::Red[1]);
  FillRect(c, 10, 5, 20, 6, Col::Snow[5]);
  FillRect(c, 17, 6, 20, 6, Col::Snow[4]);
  Disc(c, 25.5, 2.5, 1.8, Col::Snow[5]);
  Plot(c, 26, 3, Col::Snow[3]);
  // The hand that holds the sack's neck over his shoulder.
  FillRect(c, 21, 11, 23, 13, Col::Red[1]);
  FillRect(c, 22, 8, 25, 10, Col::Wood[0]);
  Plot(c, 23, 8, Col::Wood[2]);
  // The free arm: shoulder, elbow, mitten.
  double sx = 16, sy = 15;
  ThickLine(c, sx, sy, p.ElbowX, p.ElbowY, 1.8, Col::Red[2]);
  ThickLine(c, p.ElbowX, p.ElbowY, p.HandX, p.HandY, 1.5, Col::Red[3]);
  double ux = p.HandX - p.ElbowX, uy = p.HandY - p.ElbowY, len = std::hypot(ux, uy);
  ux /= len;
  uy /= len;
  // A white glove on a fur cuff: a dark mitten would vanish against the stone and the night.
  ThickLine(c, p.HandX - ux * 1.2, p.HandY - uy * 1.2, p.HandX - ux * 0.2, p.HandY - uy * 0.2, 1.2, Col::Snow[3]);
  Disc(c, p.HandX + ux * 1.2, p.HandY + uy * 1.2, 1.6, Col::Snow[5]);
  Plot(c, static_cast<int>(p.HandX + ux * 1.2) + 1, static_cast<int>(p.HandY + uy * 1.2) + 1, Col::Snow[4]);
}

// Draws the figure with its body Sink rows lower, the feet still on their own rows.
void DrawSantaSunk(Canvas& c, const SantaPose& p) {
  SantaPose raised = p;
  raised.FrontFootY -= p.Sink;
  raised.BackFootY -= p.Sink;
  Canvas high;
  DrawSanta(high, raised);
  for (int y = 0; y < ArtHeight; ++y)
    for (int x = 0; x < ArtWidth; ++x) Plot(c, x, y, Peek(high, x, y - p.Sink));
}

void DrawWalker(Canvas& sheet) {
  // Walking left, a step of each boot to the three poses. Each pose is shown for four
  // frames while the figure moves four pixels on the way in and eight on the way out, so
  // a boot on the ground is put six pixels further back in the next pose: it stays
  // within 2 pixels of where it landed both ways. Each boot stays down for two poses:
  // the near one lands at 12 in the stride (0), where the far one is about to leave at
  // 20, and is at 18 in the next pose (1) while the far one swings past; the far one
  // lands at 14 in the last (2) while the near one swings past, and is at 20 in the
  // stride. The body is a pixel lower in the stride, on both feet; the free arm swings
  // against the near leg.
  const SantaPose walk[3] = {
      {12, 35, 20, 35, 18, 22, 19, 27, false, 1},
      {18, 35, 16, 32, 16, 22, 14, 26, false, 0},
      {15, 32, 14, 35, 17, 22, 16, 27, false, 0},
  };
  // Standing up straight: the arm held out to the left, the mitten waving above it.
  const SantaPose stand[3] = {
      {14, 35, 21, 35, 8, 15, 5, 8, false, 0},
      {14, 35, 21, 35, 8, 15, 4, 11, true, 0},
      {14, 35, 21, 35, 8, 15, 6, 5, true, 0},
  };
  const AnimationLayout& w = LayoutOf(VillageAnimation::WalkerWalk);
  const AnimationLayout& s = LayoutOf(VillageAnimation::WalkerStand);
  for (int f = 0; f < 3; ++f) {
    Canvas a, b;
    DrawSantaSunk(a, walk[f]);
    Outline(a, 0, 0, w.Width - 1, w.Height - 1);
    PutFrame(sheet, w, f, a, 0, 0);
    DrawSantaSunk(b, stand[f]);
    Outline(b, 0, 0, s.Width - 1, s.Height - 1);
    PutFrame(sheet, s, f, b, 0, 0);
  }
}

// ------------------------------------------------------------------ the tree in front

void DrawFrontTree(Canvas& sheet) {
  const AnimationLayout& a = LayoutOf(VillageAnimation::FrontTree);
  // Garland lights, in the tree's own coordinates (the tree's axis is column 18).
  const int lights[][2] = {{17, 7}, {20, 9}, {15, 11}, {22, 13}, {18, 14}, {13, 15}, {24, 17},
                           {16, 18}, {20, 19}, {11, 20}, {26, 21}, {14, 22}, {22, 22}, {18, 21}};
  const uint8_t bright[] = {Col::Red[3], Col::GoldLight, Col::Blue, Col::Pink, Col::Light[4]};
  const uint8_t dim[] = {Col::Red[1], Col::Gold, Col::Stone[1], Col::Red[0], Col::Light[1]};
  for (int f = 0; f < a.Frames; ++f) {
    Canvas c;
    auto tier = [&](double apex, double base, double half) {
      for (int y = static_cast<int>(apex); y <= static_cast<int>(base); ++y) {
        double t = (y - apex) / (base - apex);
        double hw = half * t + 0.8;
        for (int x = static_cast<int>(18 - hw); x <= static_cast<int>(18 + hw); ++x) {
          double side = (x + 0.5 - 18.5) / (hw + 0.5);
          double v = 2.3 - side * 1.6 - t * 0.7;
          uint8_t col = RampColour(x, y, v, Col::Green, 4);
          if (y >= static_cast<int>(base) - 1 && DitherThreshold(x, y) < 0.55 - side * 0.3)
            col = side < 0.1 ? Col::Snow[5] : Col::Snow[3];
          Plot(c, x, y, col);
        }
      }
    };
    FillRect(c, 17, 22, 19, 24, Col::Wood[1]);
    tier(3, 10, 5.5);
    tier(6, 16, 8.5);
    tier(10, 22, 11);
    // The tub.
    FillRect(c, 13, 23, 23, 26, Col::Red[2]);
    FillRect(c, 13, 23, 14, 26, Col::Red[3]);
    FillRect(c, 22, 23, 23, 26, Col::Red[1]);
    FillRect(c, 12, 23, 24, 23, Col::GoldLight);
    FillRect(c, 14, 26, 22, 26, Col::Red[0]);
    // A golden garland winding down.
    for (int i = 0; i < 3; ++i)
      for (int x = -9; x <= 9; ++x) {
        int y = 8 + i * 5 + (x + 9) / 4;
        double hw = i == 0 ? 5 : i == 1 ? 7.5 : 10;
        if (std::abs(x) <= hw * (0.6 + 0.1 * i)) Plot(c, 18 + (i % 2 ? -x : x), y, (x + f) % 3 == 0 ? Col::GoldLight : Col::Gold);
      }
    // Each bulb: off, lit, then a flash with a little cross of light, in a chase.
    for (int i = 0; i < 14; ++i) {
      int phase = (i * 3 + f) % 8;
      int x = lights[i][0], y = lights[i][1];
      uint8_t col = phase < 4 ? bright[(i + f / 2) % 5] : dim[(i + f / 2) % 5];
      if (phase >= 6) col = Col::Green[0];
      Plot(c, x, y, col);
      if (phase == 0) {
        Plot(c, x, y, Col::Light[4]);
        Plot(c, x - 1, y, Col::Light[2]);
        Plot(c, x + 1, y, Col::Light[2]);
        Plot(c, x, y - 1, Col::Light[2]);
        Plot(c, x, y + 1, Col::Light[2]);
      }
    }
    // The star on top twinkles.
    int ray = 1 + (f % 4 == 0 ? 2 : f % 2);
    Disc(c, 18.5, 3.5, 1.2, Col::GoldLight);
    for (int k = 1; k <= ray; ++k) {
      uint8_t col = k == ray ? Col::Gold : Col::Light[4];
      Plot(c, 18 - k, 3, col);
      Plot(c, 18 + k, 3, col);
      if (3 - k >= 1) Plot(c, 18, 3 - k, col);
      Plot(c, 18, 3 + k, col);
    }
    if (f % 4 == 2) {
      Plot(c, 16, 1, Col::Light[3]);
      Plot(c, 20, 1, Col::Light[3]);
      Plot(c, 16, 5, Col::Light[3]);
      Plot(c, 20, 5, Col::Light[3]);
    }
    Outline(c, 0, 0, a.Width - 1, a.Height - 1);
    // The snowman's arm passes left of the trunk: keep that corner see-through.
    for (int y = 10; y < a.Height; ++y)
      for (int x = 0; x <= 6; ++x) Plot(c, x, y, 0);
    PutFrame(sheet, a, f, c, 0, 0);
  }
}

// ------------------------------------------------------------------ the other animations

void DrawLitRect(Canvas& c, int x0, int y0, int x1, int y1, double base) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      Plot(c, x, y, RampColour(x, y, base + 2.0 * double(y - y0) / (y1 - y0 + 1), Col::Light, 5));
}

void DrawSnowmanFrames(Canvas& sheet, const Canvas& bare) {
  DrawOpaque(sheet, bare, VillageAnimation::Snowman, [&](Canvas& c, int f) {
    const SnowmanPose& p = SnowmanWave[f];
    DrawSnowman(c, p.RightArm, p.LeftArm, p.Scarf);
    DrawPresent(c, {0, 0, 0, 0, 0, 0});
    DrawMound(c);
  });
}

void DrawPresentFrames(Canvas& sheet, const Canvas& bare) {
  // Each begins on the picture the other leaves behind, the present at rest closed or
  // open, and ends on the other rest: a toggle then never makes it jump.
  const PresentPose closed = {0, 0, 0, 0, 0, 0}, open = {9, 3, 85, 1, 0, 0};
  const PresentPose opening[7] = {
      closed,                {0, -1, 0, 1, 0, 0},   {0, -2, 8, 2, 0, 0},   {2, -3, 28, 3, 11, 0},
      {6, 0, 50, 3, 12, 0},  {9, 3, 85, 2, 14, 0},  open,
  };
  const PresentPose closing[8] = {
      open,                  {9, 3, 85, 2, 21, 0},  {6, 0, 50, 2, 22, 0},  {3, -3, 28, 2, 0, 0},
      {0, -3, 5, 1, 0, 0},   {0, -1, 0, 0, 0, 0},   {0, 0, 0, 0, 0, 1},    closed,
  };
  auto draw = [](const PresentPose* poses) {
    return [poses](Canvas& c, int f) {
      DrawSnowman(c, -35, -40, 0);
      DrawPresent(c, poses[f]);
      DrawMound(c);
    };
  };
  DrawOpaque(sheet, bare, VillageAnimation::PresentOpens, draw(opening));
  DrawOpaque(sheet, bare, VillageAnimation::PresentCloses, draw(closing));
}

void DrawWindowFrames(Canvas& sheet, const Canvas& bg) {
  // A child comes to the dark window, lights it and waves.
  DrawOpaque(sheet, bg, VillageAnimation::WindowChild, [](Canvas& c, int f) {
    if (f == 5) return;
    if (f == 0) {
      for (int y = 95; y <= 103; ++y)
        for (int x = 94; x <= 104; ++x)
          Plot(c, x, y, DitherThreshold(x, y) < 0.3 + (y - 95) * 0.06 ? Col::Light[0] : Col::Pane);
      return;
    }
    DrawLitRect(c, 94, 95, 104, 103, f == 4 ? 0.4 : 1.2);
    if (f >= 2) {
      int lift = f == 2 ? 2 : 0;
      FillEllipse(c, 99.5, 99.0 + lift, 2.2, 2.2, Col::Wood[1]);
      FillRect(c, 96, 102 + lift / 2, 103, 103, Col::Wood[1]);
      FillRect(c, 97, 101 + lift, 102, 103, Col::Wood[1]);
      Plot(c, 99, 96 + lift, Col::Red[2]);
      Plot(c, 100, 96 + lift, Col::Red[2]);
      Plot(c, 100, 95 + lift, Col::Snow[4]);
      if (f == 3) {
        FillRect(c, 103, 97, 103, 101, Col::Wood[1]);
        Plot(c, 103, 96, Col::Wood[1]);
      }
      if (f == 4) {
        DrawLine(c, 102, 101, 104, 97, Col::Wood[1]);
        Plot(c, 104, 96, Col::Wood[1]);
      }
    }
    // The cross of the window stays in front.
    FillRect(c, 99, 95, 99, 103, Col::Wood[2]);
  });
  // Eyes in the dark window: open, blink, a look aside, gone.
  DrawOpaque(sheet, bg, VillageAnimation::WindowEyes, [](Canvas& c, int f) {
    if (f == 3) return;
    for (int e = 0; e < 2; ++e) {
      int x = 97 + e * 4;
      if (f == 1) {
        FillRect(c, x, 98, x + 1, 98, Col::Gold);
        continue;
      }
      FillRect(c, x, 97, x + 1, 98, Col::GoldLight);
      Plot(c, x + (f == 2 ? 0 : 1), 97, Col::Green[3]);
      Plot(c, x + (f == 2 ? 0 : 1), 98, Col::Ink);
    }
  });
  // Someone walks past the lit window.
  DrawOpaque(sheet, bg, VillageAnimation::WindowShadow, [](Canvas& c, int f) {
    if (f == 3) return;
    const char* shape[] = {".###.", ".###.", "..#..", "#####"};
    int left = 121 + f * 4;
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 5; ++i)
        if (shape[r][i] == '#' && left + i >= 124 && left + i <= 132) Plot(c, left + i, 95 + r, Col::Light[0]);
  });
  // A lamp carried past behind the door's glass.
  DrawOpaque(sheet, bg, VillageAnimation::DoorLamp, [](Canvas& c, int f) {
    // The flame crosses the little pane from left to right, lighting it as it goes.
    if (f == 3) return;
    int flame = 182 + f;
    FillRect(c, 182, 99, 184, 101, Col::Light[f == 1 ? 2 : 0]);
    FillRect(c, flame, 99, flame, 101, Col::Light[4]);
    Plot(c, flame, 100, Col::Snow[5]);
  });
  // Candlelight flares behind the shutters' hearts.
  DrawOpaque(sheet, bg, VillageAnimation::ShutterHearts, [](Canvas& c, int f) {
    if (f == 3) return;
    const char* heart[] = {"x.x", "xxx", ".x."};
    const uint8_t left[3] = {Col::Light[2], Col::Light[4], Col::Light[3]};
    const uint8_t right[3] = {Col::Light[1], Col::Light[3], Col::Light[4]};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; i < 3; ++i)
        if (heart[r][i] == 'x') {
          Plot(c, 206 + i, 97 + r, left[f]);
          Plot(c, 212 + i, 97 + r, right[f]);
        }
  });
  // The cellar lamp: on, then off.
  DrawOpaque(sheet, bg, VillageAnimation::CellarLampOn, [](Canvas& c, int f) {
    FillRect(c, 154, 106, 158, 107, f == 0 ? Col::Light[0] : Col::Light[3]);
    if (f == 1) FillRect(c, 154, 107, 158, 107, Col::Light[2]);
    FillRect(c, 156, 106, 156, 107, Col::Stone[0]);
  });
  DrawOpaque(sheet, bg, VillageAnimation::CellarLampOff, [](Canvas& c, int f) {
    if (f == 1) return;
    FillRect(c, 154, 106, 158, 107, Col::Light[0]);
    FillRect(c, 156, 106, 156, 107, Col::Stone[0]);
  });
}

// The shutters of the big window swing open, a child waves, they close again.
void DrawShutter(Canvas& c, int hinge, int dir, double open) {
  // open 0: flat over the window; 0.5: edge-on; 1: folded back against the wall.
  double w = open < 0.5 ? 9 * std::cos(open * Pi) : 3 * -std::cos(open * Pi);
  int width = std::max(1, static_cast<int>(std::lround(w)));
  int step = open < 0.5 ? dir : -dir;
  int start = open < 0.5 ? hinge : hinge - dir;
  for (int i = 0; i < width; ++i) {
    int x = start + step * i;
    for (int y = 94; y <= 105; ++y) {
      bool slat = (y - 94) % 3 == 2;
      uint8_t col = slat ? Col::Green[0] : (i == 0 ? Col::Green[3] : Col::Green[2]);
      if (open > 0.35 && open < 0.65) col = Col::Green[1];
      Plot(c, x, y, col);
    }
  }
}

void DrawShutterFrames(Canvas& sheet, const Canvas& bg) {
  const double open[14] = {0.2, 0.4, 0.62, 0.72, 1, 1, 1, 1, 1, 1, 1, 0.6, 0.3, 0};
  DrawOpaque(sheet, bg, VillageAnimation::Shutters, [&](Canvas& c, int f) {
    if (f == 13) return;
    DrawLitRect(c, 201, 94, 219, 105, 0.2);
    // A candle on the sill inside.
    FillRect(c, 215, 102, 215, 105, Col::Snow[5]);
    Plot(c, 215, 101, Col::Light[4]);
    // The child: a face in a red bobble hat, rising, waving, gone.
    int rise[14] = {9, 9, 9, 9, 9, 4, 0, 0, 0, 0, 5, 9, 9, 9};
    int y = 99 + rise[f];
    if (rise[f] < 9) {
      FillEllipse(c, 205.5, y + 0.5, 3, 3, Col::Skin);
      FillRect(c, 204, y - 1, 207, y - 1, Col::SkinLight);
      FillRect(c, 203, y - 3, 208, y - 2, Col::Red[2]);
      FillRect(c, 203, y - 2, 208, y - 2, Col::Snow[5]);
      Plot(c, 205, y - 4, Col::Snow[5]);
      Plot(c, 204, y, Col::Ink);
      Plot(c, 207, y, Col::Ink);
      Plot(c, 205, y + 2, Col::Red[1]);
      Plot(c, 206, y + 2, Col::Red[1]);
      FillRect(c, 202, y + 4, 209, 105, Col::Green[2]);
      if (f >= 7 && f <= 9) {
        int hx = f == 8 ? 212 : 215;
        DrawLine(c, 209, 104, hx, 99, Col::Green[2]);
        DrawLine(c, 210, 104, hx + 1, 99, Col::Green[3]);
        FillRect(c, hx, 97, hx + 1, 98, Col::SkinLight);
        Plot(c, hx - 1, 97, Col::Skin);
      }
    }
    FillRect(c, 210, 94, 210, 105, Col::Wood[3]);
    FillRect(c, 201, 99, 219, 99, Col::Wood[3]);
    FillRect(c, 200, 106, 220, 106, Col::Snow[4]);
    DrawShutter(c, 201, 1, open[f]);
    DrawShutter(c, 219, -1, open[f]);
  });
}

// A grey tabby comes out of its flap, sits on the step, washes, looks about and goes
// back in. Grey on the dark red door and a white chest on the grey step read at a
// glance; its rows stay below the door's glass, where a lamp passes now and then.
void DrawCatFrames(Canvas& sheet, const Canvas& bg) {
  enum Pose { None, FlapOpen, Head, Half, Sit, SitTail, Blink, LookL, LookR, Paw, Back, InHalf, TailOnly, FlapSwing };
  const Pose poses[18] = {FlapOpen, Head, Half, Sit, Blink, SitTail, Blink, LookL, LookR, SitTail,
                          Paw, Sit, Back, InHalf, TailOnly, FlapSwing, FlapOpen, None};
  const GridInk ink[] = {{'g', Col::Stone[1]}, {'l', Col::Stone[2]}, {'d', Col::Stone[0]},
                         {'w', Col::Snow[4]},  {'e', Col::GoldLight}, {'p', Col::Pink},
                         {'k', Col::Ink},      {'r', Col::Red[2]}};
  // Sitting, facing us, 7 wide, from the ear tips (row 102) to the paws on the step.
  const char* head[] = {"l.....l", "gl...lg", "ggggggg", "gegdgeg", "gwwpwwg", ".gwwwg."};
  const char* blink[] = {"l.....l", "gl...lg", "ggggggg", "gdgdgdg", "gwwpwwg", ".gwwwg."};
  const char* body[] = {"ggwwwgg", "gdgwgdg", ".ww.ww."};
  const char* washing[] = {"ggwwwgg", "gdgwgdg", ".ww.gg."};
  // Seen from behind: ears, a striped back.
  const char* back[] = {"l.....l", "gl...lg", "ggggggg", "gdgggdg", "ggdgdgg", ".ggggg.", "gdgdgdg", "ggdgdgg", ".gg.gg."};
  // Coming out: the head in the dark of the flap's opening.
  const char* peek[] = {"l...l", "ggggg", "egkge", "gwpwg", ".www."};
  DrawOpaque(sheet, bg, VillageAnimation::Cat, [&](Canvas& c, int f) {
    Pose p = poses[f];
    if (p == None) return;
    auto grid = [&](const char* const* rows, int n, int x, int y) { DrawGrid(c, x, y, rows, n, ink, 8); };
    bool open = p == FlapOpen || p == Head || p == Half || p == InHalf || p == TailOnly;
    if (open) FillRect(c, 181, 105, 185, 109, Col::Ink);
    if (p == FlapSwing) {
      FillRect(c, 181, 105, 185, 107, Col::Red[1]);
      FillRect(c, 181, 108, 185, 109, Col::Ink);
    }
    switch (p) {
      case Head:
        grid(peek, 5, 181, 105);
        break;
      case Half:
        // Head and shoulders out on the step, the rest still in the flap.
        grid(head, 6, 180, 103);
        FillRect(c, 181, 109, 185, 109, Col::Stone[1]);
        FillRect(c, 182, 109, 184, 109, Col::Snow[4]);
        break;
      case Sit:
      case SitTail:
      case Blink:
      case LookL:
      case LookR:
      case Paw: {
        int turn = p == LookL ? -1 : p == LookR ? 1 : 0;
        grid(p == Blink ? blink : head, 6, 180 + turn, 102);
        grid(p == Paw ? washing : body, 3, 180, 108);
        if (p == Paw) {
          // A paw up at the mouth.
          Plot(c, 181, 107, Col::Snow[5]);
          Plot(c, 181, 106, Col::Snow[4]);
        }
        if (p == SitTail) {
          FillRect(c, 187, 104, 187, 109, Col::Stone[1]);
          Plot(c, 187, 104, Col::Stone[2]);
        } else {
          FillRect(c, 185, 110, 187, 110, Col::Stone[1]);
          Plot(c, 187, 109, Col::Stone[2]);
        }
        break;
      }
      case Back:
        grid(back, 9, 180, 102);
        FillRect(c, 183, 103, 183, 105, Col::Stone[1]);
        Plot(c, 183, 102, Col::Stone[2]);
        break;
      case InHalf:
        // Its back half and its tail, going in.
        grid(back + 5, 4, 180, 106);
        FillRect(c, 183, 103, 183, 105, Col::Stone[1]);
        Plot(c, 183, 102, Col::Stone[2]);
        break;
      case TailOnly:
        FillRect(c, 183, 106, 183, 109, Col::Stone[1]);
        Plot(c, 183, 105, Col::Stone[2]);
        break;
      default:
        break;
    }
  });
}

// A robin flies in out of the night, lands on the fence, hops, pecks and flies off. Its
// box is small and its frames are opaque, so it comes and goes the way a bird does in
// the distance: a speck that grows as it nears, and shrinks again as it leaves.
void DrawRobinFrames(Canvas& sheet, const Canvas& bg) {
  const char* stand[] = {"...bb..", "..bbkbk", "dbbbrr.", ".dbrrr.", "...l.l."};
  const char* peck[] = {".......", "dbbbb..", ".dbrrbb", "...rrbk", "...l.l."};
  const char* wingsUp[] = {".bb....", "..bbbb.", "dbbrrbk", "...rr..", "......."};
  const char* wingsDown[] = {".......", "..bbbbk", "dbbrrb.", ".bbrr..", ".b....."};
  // Far off: wings up, wings down, a glint of the red breast.
  const char* near[] = {"b...b", ".brbk", "..b..", "", ""};
  const char* far[] = {"b.b", ".r.", "", "", ""};
  const GridInk ink[] = {{'b', Col::Wood[2]}, {'d', Col::Wood[1]}, {'k', Col::Ink},
                         {'r', Col::Red[3]}, {'l', Col::Wood[0]}};
  struct Step {
    const char* const* Shape;
    int X, Y;
    bool Left;
  };
  // In from the right out of the sky between the posts, facing left; a turn about on the
  // rail; out the way it came.
  const Step steps[16] = {
      {far, 50, 92, true},        {near, 48, 92, true},       {wingsUp, 46, 92, true},
      {wingsDown, 45, 92, true},  {stand, 45, 93, true},      {peck, 45, 93, true},
      {stand, 46, 93, true},      {stand, 47, 93, false},     {peck, 47, 93, false},
      {stand, 48, 93, false},     {peck, 48, 93, false},      {wingsUp, 48, 92, false},
      {wingsDown, 48, 92, false}, {near, 49, 92, false},      {far, 50, 92, false},
      {nullptr, 0, 0, false},
  };
  DrawOpaque(sheet, bg, VillageAnimation::Robin, [&](Canvas& c, int f) {
    if (steps[f].Shape == nullptr) return;
    DrawGrid(c, steps[f].X, steps[f].Y, steps[f].Shape, 5, ink, 5, steps[f].Left);
  });
}

// A hare comes up out of its burrow in the mound, looks about, flicks one ear out and
// then the other, lays both back and ducks, peeks once more and is gone. It has the
// box's inside (x 114..118, y 116..122) for itself: the box's edge stays the mound, and
// the burrow's lip on the box's last row stays in front of it.
void DrawHareFrames(Canvas& sheet, const Canvas& bg) {
  enum Ear { Up, Out, Back };
  struct Pose {
    int Down;   // rows below standing up tall; 7 or more and it is gone
    int Look;   // -1 eyes hidden, 0 left, 1 at us, 2 right
    Ear Left, Right;
  };
  const Pose poses[12] = {
      {4, -1, Up, Up}, {2, 0, Up, Up},  {0, 0, Up, Up},     {0, 1, Up, Up},      {0, 2, Up, Up},  {0, 2, Out, Up},
      {0, 1, Up, Out}, {0, 1, Back, Back}, {2, -1, Back, Back}, {1, 0, Up, Up}, {4, -1, Up, Up}, {7, -1, Up, Up},
  };
  DrawOpaque(sheet, bg, VillageAnimation::Hare, [&](Canvas& c, int f) {
    const Pose& p = poses[f];
    if (p.Down >= 7) return;
    const uint8_t fur = Col::Wood[3], light = Col::Wood[4], dark = Col::Wood[1];
    const int top = 116 + p.Down;   // the ears' tips when up
    auto plot = [&](int x, int y, uint8_t colour) {
      if (x >= 114 && x <= 118 && y >= 116 && y <= 122) Plot(c, x, y, colour);
    };
    auto ear = [&](Ear pose, int x, int outward) {
      if (pose == Up) {
        plot(x, top, dark);
        plot(x, top + 1, fur);
        plot(x, top + 2, fur);
      } else if (pose == Out) {
        plot(x + outward, top + 1, dark);
        plot(x + outward, top, Col::Ink);
        plot(x, top + 2, fur);
      } else {
        plot(x + outward, top + 2, fur);
        plot(x, top + 2, fur);
      }
    };
    // Head: crown, eyes and nose, cheeks, the chest going down into the burrow.
    for (int x = 115; x <= 117; ++x) plot(x, top + 3, fur);
    for (int x = 114; x <= 118; ++x) plot(x, top + 4, fur);
    for (int x = 114; x <= 118; ++x) plot(x, top + 5, x == 116 ? light : fur);
    for (int x = 115; x <= 117; ++x) plot(x, top + 6, light);
    if (p.Look >= 0) {
      int eyeX = p.Look == 2 ? 117 : 115;
      int noseX = p.Look == 2 ? 118 : p.Look == 1 ? 116 : 114;
      plot(eyeX, top + 4, Col::Ink);
      if (p.Look == 1) plot(117, top + 4, Col::Ink);
      plot(noseX, top + 5, Col::Pink);
    }
    ear(p.Left, 115, -1);
    ear(p.Right, 117, 1);
    if (p.Left == Back) plot(114, top + 3, dark);
    if (p.Right == Back) plot(118, top + 3, dark);
  });
}

}  // namespace

const SnowmanPose SnowmanWave[8] = {
    {-10, -40, 1}, {12, -30, 2}, {30, -25, 1}, {14, -30, 2},
    {30, -25, 1},  {14, -30, 2}, {0, -38, 1},  {-35, -40, 0},
};

void DrawSheet(const Canvas& background, Canvas& sheet) {
  Canvas bare;
  DrawScenery(bare);
  DrawWalker(sheet);
  DrawFrontTree(sheet);
  DrawSnowmanFrames(sheet, bare);
  DrawPresentFrames(sheet, bare);
  DrawWindowFrames(sheet, background);
  DrawShutterFrames(sheet, background);
  DrawCatFrames(sheet, background);
  DrawRobinFrames(sheet, background);
  DrawHareFrames(sheet, background);
}
