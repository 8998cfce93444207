// titleart: draws the title card (INTRO.PCX, colours 0..15) and the group logo
// (TALVIKS.PCX, colours 0..79) from the big letters in assets/title and our font.
//
//   titleart LETTERS.txt THEFONT.ZGF OUTDIR
//
// Everything is computed: the same sources give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/pcxwrite/PcxWrite.h"

namespace {

constexpr int W = PcxWidth;
constexpr int H = PcxHeight;

struct Canvas {
  std::vector<uint8_t> px = std::vector<uint8_t>(W * H, 0);
  std::vector<uint8_t> pal = std::vector<uint8_t>(768, 0);
};

uint32_t g_seed = 1;

// A small generator of our own, so the pictures never change with the library.
uint32_t Next() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return g_seed >> 8;
}
double Uniform() { return static_cast<double>(Next() % 1000000u) / 1000000.0; }
int RandomInt(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

double Clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// t from 0 to 1 along a ramp of colour indices, ordered-dithered between neighbours.
uint8_t Dither(int x, int y, double t, const std::vector<uint8_t>& ramp) {
  double pos = Clamp01(t) * static_cast<double>(ramp.size() - 1);
  int i = static_cast<int>(std::floor(pos));
  double f = pos - i;
  if (f > (kBayer[y & 3][x & 3] + 0.5) / 16.0) {
    ++i;
  }
  if (i >= static_cast<int>(ramp.size())) {
    i = static_cast<int>(ramp.size()) - 1;
  }
  return ramp[static_cast<size_t>(i)];
}

void SetColour(Canvas& c, int i, int r, int g, int b) {
  c.pal[3 * i] = static_cast<uint8_t>(r);
  c.pal[3 * i + 1] = static_cast<uint8_t>(g);
  c.pal[3 * i + 2] = static_cast<uint8_t>(b);
}

// Colours first..last blended through the given keys (6-bit values).
void Gradient(Canvas& c, int first, int last, const std::vector<std::vector<double>>& keys) {
  int n = last - first;
  for (int i = 0; i <= n; ++i) {
    double t = n == 0 ? 0 : static_cast<double>(i) / n * static_cast<double>(keys.size() - 1);
    size_t k = static_cast<size_t>(std::floor(t));
    if (k >= keys.size() - 1) {
      k = keys.size() - 2;
    }
    double f = t - static_cast<double>(k);
    int rgb[3];
    for (int ch = 0; ch < 3; ++ch) {
      rgb[ch] = static_cast<int>(std::lround(keys[k][ch] * (1 - f) + keys[k + 1][ch] * f));
    }
    SetColour(c, first + i, rgb[0], rgb[1], rgb[2]);
  }
}

void Put(Canvas& c, int x, int y, uint8_t colour) {
  if (x >= 0 && y >= 0 && x < W && y < H) {
    c.px[y * W + x] = colour;
  }
}

std::vector<uint8_t> Range(int first, int last) {
  std::vector<uint8_t> r;
  for (int i = first; i <= last; ++i) {
    r.push_back(static_cast<uint8_t>(i));
  }
  return r;
}

// ---- The big letters ----

struct Letters {
  int cols = 0;
  int rows = 0;
  std::map<char, std::vector<std::string>> glyphs;
};

bool LoadLetters(const std::string& path, Letters& out) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "titleart: %s: cannot open the file\n", path.c_str());
    return false;
  }
  std::string text;
  int line = 0;
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "titleart: %s:%d: %s\n", path.c_str(), line, why.c_str());
    return false;
  };
  while (std::getline(in, text)) {
    ++line;
    if (text.empty() || text.rfind("//", 0) == 0) {
      continue;
    }
    if (text.rfind("size ", 0) == 0) {
      if (std::sscanf(text.c_str(), "size %d %d", &out.cols, &out.rows) != 2 || out.cols < 1 ||
          out.rows < 1 || out.cols > 32 || out.rows > 32) {
        return fail("size needs two numbers from 1 to 32");
      }
    } else if (text.rfind("letter ", 0) == 0 && text.size() == 8) {
      if (out.rows == 0) {
        return fail("letter before size");
      }
      char ch = text[7];
      std::vector<std::string> grid;
      for (int r = 0; r < out.rows; ++r) {
        std::string row;
        if (!std::getline(in, row)) {
          return fail(std::string("letter ") + ch + " ends early");
        }
        ++line;
        if (static_cast<int>(row.size()) != out.cols ||
            row.find_first_not_of(".#") != std::string::npos) {
          return fail("a row must be " + std::to_string(out.cols) + " of '.' and '#'");
        }
        grid.push_back(row);
      }
      out.glyphs[ch] = grid;
    } else {
      return fail("unknown line \"" + text + "\"");
    }
  }
  return true;
}

// Ink coverage of a line of big letters: cells of scale x scale pixels, corners rounded.
std::vector<uint8_t> LetterMask(const Letters& l, const std::string& text, int x0, int y0,
                                int letterWidth, int scale, int gap, bool& ok) {
  std::vector<int> raw(W * H, 0);
  int x = x0;
  ok = true;
  for (char ch : text) {
    if (ch == ' ') {
      x += letterWidth / 2;
      continue;
    }
    auto it = l.glyphs.find(ch);
    if (it == l.glyphs.end()) {
      std::fprintf(stderr, "titleart: no big letter '%c'\n", ch);
      ok = false;
      return {};
    }
    for (int r = 0; r < l.rows * scale; ++r) {
      for (int k = 0; k < letterWidth; ++k) {
        size_t cell = static_cast<size_t>(k * l.cols / letterWidth);
        if (it->second[static_cast<size_t>(r / scale)][cell] == '#') {
          int px = x + k;
          int py = y0 + r;
          if (px >= 0 && py >= 0 && px < W && py < H) {
            raw[py * W + px] = 1;
          }
        }
      }
    }
    x += letterWidth + gap;
  }
  // A 5 x 5 box blur and a threshold round the corners off.
  std::vector<uint8_t> mask(W * H, 0);
  for (int y = 0; y < H; ++y) {
    for (int xx = 0; xx < W; ++xx) {
      int sum = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          int sx = xx + dx;
          int sy = y + dy;
          if (sx >= 0 && sy >= 0 && sx < W && sy < H) {
            sum += raw[sy * W + sx];
          }
        }
      }
      mask[y * W + xx] = sum >= 13 ? 1 : 0;
    }
  }
  return mask;
}

bool Ink(const std::vector<uint8_t>& m, int x, int y) {
  return x >= 0 && y >= 0 && x < W && y < H && m[y * W + x] != 0;
}

// Distance of every ink pixel to the nearest paper, in pixels (3-4 chamfer / 3).
std::vector<double> Depth(const std::vector<uint8_t>& m) {
  const int big = 1 << 20;
  std::vector<int> d(W * H);
  for (int i = 0; i < W * H; ++i) {
    d[i] = m[i] ? big : 0;
  }
  auto at = [&](int x, int y) { return (x < 0 || y < 0 || x >= W || y >= H) ? 0 : d[y * W + x]; };
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      int& v = d[y * W + x];
      if (v == 0) continue;
      v = std::min({v, at(x - 1, y) + 3, at(x, y - 1) + 3, at(x - 1, y - 1) + 4,
                    at(x + 1, y - 1) + 4});
    }
  }
  for (int y = H - 1; y >= 0; --y) {
    for (int x = W - 1; x >= 0; --x) {
      int& v = d[y * W + x];
      if (v == 0) continue;
      v = std::min({v, at(x + 1, y) + 3, at(x, y + 1) + 3, at(x + 1, y + 1) + 4,
                    at(x - 1, y + 1) + 4});
    }
  }
  std::vector<double> out(W * H);
  for (int i = 0; i < W * H; ++i) {
    out[i] = d[i] / 3.0;
  }
  return out;
}

// Light on a bevelled stroke: 1 facing the light (top left), 0 facing away, 0.5 flat.
std::vector<double> Bevel(const std::vector<uint8_t>& m, double width) {
  std::vector<double> depth = Depth(m);
  std::vector<double> light(W * H, 0.5);
  auto h = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return 0.0;
    return std::min(depth[y * W + x], width) / width;
  };
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (!m[y * W + x]) continue;
      double gx = h(x + 1, y) - h(x - 1, y);
      double gy = h(x, y + 1) - h(x, y - 1);
      light[y * W + x] = Clamp01(0.5 + (gx * 0.8 + gy * 1.0) * 0.9);
    }
  }
  return light;
}

// ---- Our font, for the small lines ----

struct SmallFont {
  int first = 0, last = 0, width = 0, height = 0;
  std::vector<uint8_t> glyphs;
};

bool LoadSmallFont(const std::string& path, SmallFont& f) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    bytes.clear();
  }
  if (bytes.size() < 4) {
    std::fprintf(stderr, "titleart: %s: not a font file\n", path.c_str());
    return false;
  }
  f.first = static_cast<uint8_t>(bytes[0]);
  f.last = static_cast<uint8_t>(bytes[1]);
  f.width = static_cast<uint8_t>(bytes[2]);
  f.height = static_cast<uint8_t>(bytes[3]);
  size_t need = static_cast<size_t>(f.last - f.first + 1) * f.width * f.height;
  if (f.last < f.first || bytes.size() < 4 + need) {
    std::fprintf(stderr, "titleart: %s: the font file is short\n", path.c_str());
    return false;
  }
  f.glyphs.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(need));
  return true;
}

// Draws text with glyph value v (1..15) turned into a colour by the ramp; 0 is left alone.
void DrawSmall(Canvas& c, const SmallFont& f, int x0, int y0, const std::string& text,
               uint8_t shadow, const std::vector<uint8_t>& ramp) {
  int x = x0;
  for (char ch : text) {
    int code = static_cast<unsigned char>(ch);
    if (code >= f.first && code <= f.last) {
      size_t base = static_cast<size_t>(code - f.first) * f.width * f.height;
      for (int k = 0; k < f.width; ++k) {
        for (int r = 0; r < f.height; ++r) {
          int v = f.glyphs[base + static_cast<size_t>(k * f.height + r)];
          if (v == 0) continue;
          uint8_t colour = v == 1 ? shadow : Dither(x + k, y0 + r, (v - 2) / 13.0, ramp);
          Put(c, x + k, y0 + r, colour);
        }
      }
    }
    x += f.width;
  }
}

// A sparkle: a four-armed star, brightest in the middle.
void Sparkle(Canvas& c, int cx, int cy, int arm, const std::vector<uint8_t>& ramp) {
  for (int d = -arm; d <= arm; ++d) {
    double t = 1.0 - std::abs(d) / static_cast<double>(arm + 1);
    Put(c, cx + d, cy, Dither(cx + d, cy, t, ramp));
    Put(c, cx, cy + d, Dither(cx, cy + d, t, ramp));
  }
  if (arm >= 3) {
    for (int d = -1; d <= 1; d += 2) {
      Put(c, cx + d, cy + d, Dither(cx + d, cy + d, 0.55, ramp));
      Put(c, cx + d, cy - d, Dither(cx + d, cy - d, 0.55, ramp));
    }
  }
  Put(c, cx, cy, ramp.back());
}

// Snow lying on the upward faces of a mask: returns the snow's own mask.
std::vector<uint8_t> SnowOn(const std::vector<uint8_t>& m) {
  std::vector<uint8_t> snow(W * H, 0);
  for (int x = 0; x < W; ++x) {
    int lump = 0;
    for (int y = 1; y < H; ++y) {
      if (m[y * W + x] && !m[(y - 1) * W + x]) {
        // Thickness wanders a little from column to column.
        double wave = std::sin(x * 0.9) + std::sin(x * 0.37 + 2.0);
        lump = 2 + static_cast<int>(std::lround(wave));
        for (int d = -1; d <= lump; ++d) {
          int yy = y + d;
          if (yy >= 0 && yy < H && (d >= 0 || Ink(m, x - 1, y) || Ink(m, x + 1, y))) {
            snow[yy * W + x] = 1;
          }
        }
      }
    }
  }
  return snow;
}

// ---- The title card ----

bool DrawIntro(const Letters& letters, const SmallFont& font, Canvas& c) {
  g_seed = 20261224u;
  // 0 black, 1-4 night sky, 5-7 snow, 8-9 pines, 10-14 red to gold, 15 timber.
  SetColour(c, 0, 0, 0, 0);
  SetColour(c, 1, 1, 1, 8);
  SetColour(c, 2, 3, 5, 17);
  SetColour(c, 3, 8, 12, 28);
  SetColour(c, 4, 15, 21, 38);
  SetColour(c, 5, 27, 33, 47);
  SetColour(c, 6, 44, 49, 59);
  SetColour(c, 7, 63, 63, 63);
  SetColour(c, 8, 2, 11, 9);
  SetColour(c, 9, 6, 23, 14);
  SetColour(c, 10, 30, 3, 7);
  SetColour(c, 11, 51, 9, 10);
  SetColour(c, 12, 60, 30, 8);
  SetColour(c, 13, 63, 50, 15);
  SetColour(c, 14, 63, 62, 40);
  SetColour(c, 15, 22, 11, 6);
  const std::vector<uint8_t> sky = {1, 2, 3, 4};
  const std::vector<uint8_t> snow = {3, 4, 5, 6, 7};
  const std::vector<uint8_t> gold = {10, 11, 12, 13, 14, 7};
  const std::vector<uint8_t> pine = {0, 8, 9};

  // Sky, brighter towards the horizon, with the moon's glow.
  const int moonX = 262, moonY = 30, moonR = 15;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      double t = std::pow(y / 135.0, 1.6) * 0.85;
      double dm = std::hypot(x - moonX, y - moonY);
      t += 0.45 * std::exp(-std::pow((dm - moonR) / 22.0, 2.0)) * (dm > moonR ? 1 : 0);
      c.px[y * W + x] = Dither(x, y, t, sky);
    }
  }
  // Stars: many faint, a few bright with arms.
  for (int i = 0; i < 170; ++i) {
    int x = RandomInt(W);
    int y = RandomInt(120);
    if (std::hypot(x - moonX, y - moonY) < moonR + 6) continue;
    Put(c, x, y, Uniform() < 0.7 ? 5 : (Uniform() < 0.5 ? 14 : 7));
  }
  for (int i = 0; i < 9; ++i) {
    int x = RandomInt(W);
    int y = 4 + RandomInt(40);
    if (std::hypot(x - moonX, y - moonY) < moonR + 10) continue;
    Sparkle(c, x, y, 2 + RandomInt(2), {4, 5, 6, 7});
  }
  // The moon, lit from the left, with a few darker seas.
  for (int y = moonY - moonR; y <= moonY + moonR; ++y) {
    for (int x = moonX - moonR; x <= moonX + moonR; ++x) {
      double dx = (x - moonX) / static_cast<double>(moonR);
      double dy = (y - moonY) / static_cast<double>(moonR);
      double r2 = dx * dx + dy * dy;
      if (r2 > 1) continue;
      double dz = std::sqrt(1 - r2);
      double lit = Clamp01(-dx * 0.45 - dy * 0.35 + dz * 0.8);
      double sea = std::exp(-std::pow(std::hypot(dx + 0.25, dy + 0.15) / 0.28, 2)) +
                   0.8 * std::exp(-std::pow(std::hypot(dx - 0.3, dy - 0.35) / 0.22, 2)) +
                   0.6 * std::exp(-std::pow(std::hypot(dx - 0.2, dy + 0.45) / 0.15, 2));
      Put(c, x, y, Dither(x, y, 0.35 + 0.65 * lit - 0.3 * sea, {4, 5, 6, 7, 14}));
    }
  }

  // Far hills, then the near snowfield with its drifts.
  std::vector<int> far(W), near(W);
  for (int x = 0; x < W; ++x) {
    far[x] = 122 + static_cast<int>(8 * std::sin(x / 41.0 + 1.0) + 5 * std::sin(x / 17.0));
    near[x] = 146 + static_cast<int>(7 * std::sin(x / 53.0 + 3.0) + 3 * std::sin(x / 23.0 + 1));
  }
  for (int x = 0; x < W; ++x) {
    for (int y = far[x]; y < H; ++y) {
      double t = 0.3 + 0.25 * (1.0 - (y - far[x]) / 30.0);
      c.px[y * W + x] = Dither(x, y, t, {2, 3, 4, 5});
    }
    for (int y = near[x]; y < H; ++y) {
      double slope = (near[x < W - 1 ? x + 1 : x] - near[x > 0 ? x - 1 : x]) / 2.0;
      double t = 0.85 - (y - near[x]) / 70.0 + slope * 0.12;
      if (y > 172) t -= (y - 172) / 40.0;  // the foreground lies in shadow
      c.px[y * W + x] = Dither(x, y, t, snow);
    }
  }
  // Pines on the far hills (small, dark) and in the foreground (big, with snow).
  auto drawPine = [&](int bx, int by, int height, bool nearTree) {
    int tiers = nearTree ? 4 : 3;
    for (int y = 0; y < height; ++y) {
      double f = y / static_cast<double>(height);
      double tierPos = std::fmod(f * tiers, 1.0);
      double halfw = (0.18 + 0.82 * f) * height * 0.32 * (0.55 + 0.45 * tierPos);
      int py = by - height + y;
      for (int dx = -static_cast<int>(halfw); dx <= static_cast<int>(halfw); ++dx) {
        double side = (dx + halfw) / (2 * halfw + 0.01);  // 0 left .. 1 right
        double t = nearTree ? 0.9 - side * 0.6 : 0.45 - side * 0.3;
        uint8_t col = Dither(bx + dx, py, t, pine);
        if (nearTree && tierPos > 0.78 && side < 0.7 && RandomInt(3) != 0) {
          col = Dither(bx + dx, py, 0.75, snow);
        }
        Put(c, bx + dx, py, col);
      }
    }
    for (int y = 0; y < height / 8 + 1; ++y) {
      Put(c, bx, by + y, 15);
    }
  };
  for (int i = 0; i < 16; ++i) {
    int x = 8 + i * 19 + RandomInt(9);
    drawPine(x, far[x] + 3, 12 + RandomInt(8), false);
  }

  // The cottage: timber walls, a snowed roof, two warm windows and a chimney.
  const int hx = 34, hy = 150, hw = 54, hh = 24;
  for (int y = hy - hh; y < hy; ++y) {
    for (int x = hx; x < hx + hw; ++x) {
      bool plank = (y - (hy - hh)) % 4 == 0;
      Put(c, x, y, plank ? 10 : (x < hx + 4 ? 12 : 15));
    }
  }
  for (int y = 0; y < 22; ++y) {  // roof
    int half = hw / 2 + 6 - (21 - y) * (hw / 2 + 6) / 22;
    int cx = hx + hw / 2;
    int py = hy - hh - 22 + y;
    for (int x = cx - half; x <= cx + half; ++x) {
      double t = 0.95 - (x - (cx - half)) / (2.0 * half + 1) * 0.45;
      Put(c, x, py, Dither(x, py, t, snow));
    }
    Put(c, cx - half, py, 5);
  }
  for (int y = hy - hh - 2; y < hy - hh + 1; ++y) {  // snow lip over the eaves
    for (int x = hx - 5; x < hx + hw + 5; ++x) {
      Put(c, x, y, y == hy - hh ? 5 : 6);
    }
  }
  for (int y = hy - hh - 30; y < hy - hh - 12; ++y) {  // chimney
    for (int x = hx + 38; x < hx + 45; ++x) {
      Put(c, x, y, y < hy - hh - 28 ? 7 : (x < hx + 40 ? 11 : 10));
    }
  }
  for (int i = 0; i < 6; ++i) {  // smoke from the chimney's mouth, blown along under the title
    int sx = hx + 41 + i * 6;
    int sy = hy - hh - 31 - (i + 1) / 3;
    double r = 1.8 + i * 0.5;
    for (int y = sy - 5; y <= sy + 5; ++y) {
      for (int x = sx - 6; x <= sx + 6; ++x) {
        double d = std::hypot(x - sx, (y - sy) * 1.3) / r;
        if (d <= 1) {
          Put(c, x, y, Dither(x, y, 0.95 - d * 0.45 - i * 0.08, {3, 4, 5, 6}));
        }
      }
    }
  }
  for (int w = 0; w < 2; ++w) {  // windows with their glow on the snow
    int wx = hx + 8 + w * 28;
    int wy = hy - 16;
    for (int y = wy - 3; y < wy + 14; ++y) {
      for (int x = wx - 3; x < wx + 14; ++x) {
        bool inside = x >= wx && x < wx + 10 && y >= wy && y < wy + 10;
        if (inside) {
          bool bar = x == wx + 4 || x == wx + 5 || y == wy + 4;
          double t = 1.0 - std::hypot(x - wx - 4.5, y - wy - 4.5) / 9.0;
          Put(c, x, y, bar ? 15 : Dither(x, y, 0.5 + t * 0.5, gold));
        } else if (x >= wx - 1 && x <= wx + 10 && y >= wy - 1 && y <= wy + 10) {
          Put(c, x, y, 10);
        }
      }
    }
  }
  Put(c, hx + hw / 2, hy - 4, 13);
  for (int y = hy - 14; y < hy; ++y) {  // the door
    for (int x = hx + hw / 2 - 4; x < hx + hw / 2 + 3; ++x) {
      Put(c, x, y, x == hx + hw / 2 - 4 ? 10 : 11);
    }
  }
  // Fairy lights along the eaves.
  const uint8_t bulbs[] = {11, 13, 9, 14};
  for (int i = 0; i < 12; ++i) {
    int bx = hx - 3 + i * 5;
    int by = hy - hh + 1 + (i % 2);
    Put(c, bx, by, bulbs[i % 4]);
    Put(c, bx + 1, by, bulbs[i % 4]);
    Put(c, bx, by + 1, i % 4 == 1 ? 12 : bulbs[i % 4]);
  }
  // A snowman by the path: three balls of snow, coal, a carrot and a red scarf.
  auto ball = [&](int bx, int by, int r) {
    for (int y = by - r; y <= by + r; ++y) {
      for (int x = bx - r; x <= bx + r; ++x) {
        double dx = (x - bx) / static_cast<double>(r);
        double dy = (y - by) / static_cast<double>(r);
        double r2 = dx * dx + dy * dy;
        if (r2 > 1.0) continue;
        double lit = Clamp01(0.55 - dx * 0.35 - dy * 0.35 + std::sqrt(1 - r2) * 0.35);
        bool rim = r2 > 0.72 && dx + dy > 0.2;
        Put(c, x, y, rim ? 4 : Dither(x, y, 0.15 + lit * 0.85, snow));
      }
    }
  };
  const int sx0 = 214, sy0 = 170;
  ball(sx0, sy0, 9);
  ball(sx0, sy0 - 13, 6);
  ball(sx0, sy0 - 22, 4);
  for (int x = sx0 - 5; x <= sx0 + 5; ++x) {  // the scarf
    Put(c, x, sy0 - 18, 11);
    Put(c, x, sy0 - 17, x < sx0 ? 11 : 10);
  }
  for (int y = sy0 - 17; y < sy0 - 11; ++y) Put(c, sx0 + 3 + (y - (sy0 - 17)) / 3, y, 11);
  for (int x = sx0 - 4; x <= sx0 + 4; ++x) Put(c, x, sy0 - 26, 0);  // the hat
  for (int y = sy0 - 32; y < sy0 - 26; ++y) {
    for (int x = sx0 - 3; x <= sx0 + 3; ++x) Put(c, x, y, y == sy0 - 28 ? 10 : 0);
  }
  Put(c, sx0 - 2, sy0 - 23, 0);  // eyes and nose
  Put(c, sx0 + 1, sy0 - 23, 0);
  Put(c, sx0, sy0 - 21, 12);
  Put(c, sx0 + 1, sy0 - 21, 12);
  Put(c, sx0 + 2, sy0 - 21, 12);
  for (int i = 0; i < 3; ++i) Put(c, sx0, sy0 - 14 + i * 3, 0);  // buttons
  for (int i = 0; i < 7; ++i) {  // twig arms
    Put(c, sx0 - 6 - i, sy0 - 14 - i / 2, 15);
    Put(c, sx0 + 6 + i, sy0 - 14 - i / 2, 15);
  }
  Put(c, sx0 - 12, sy0 - 18, 15);
  Put(c, sx0 + 12, sy0 - 18, 15);
  // Foreground pines.
  drawPine(128, 170, 38, true);
  drawPine(152, 176, 28, true);
  drawPine(296, 170, 46, true);
  drawPine(270, 178, 30, true);
  drawPine(8, 182, 34, true);

  // The title, gold on red, bevelled, with snow on its tops.
  bool ok = false;
  const std::string title = "XMAS DEMO";
  std::vector<uint8_t> mask = LetterMask(letters, title, 10, 52, 32, 4, 4, ok);
  if (!ok) return false;
  std::vector<double> light = Bevel(mask, 3.5);
  std::vector<uint8_t> cap = SnowOn(mask);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (!mask[y * W + x]) {
        bool shadow = Ink(mask, x - 3, y - 3) || Ink(mask, x - 2, y - 2);
        bool edge = Ink(mask, x - 1, y) || Ink(mask, x + 1, y) || Ink(mask, x, y - 1) ||
                    Ink(mask, x, y + 1);
        if (edge) {
          c.px[y * W + x] = 0;
        } else if (shadow) {
          c.px[y * W + x] = 1;
        }
      }
    }
  }
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (!mask[y * W + x]) continue;
      double base = 0.9 - (y - 52) / 40.0 * 0.75;
      double t = base * 0.7 + (light[y * W + x] - 0.5) * 0.9 + 0.12;
      c.px[y * W + x] = Dither(x, y, t, gold);
    }
  }
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (cap[y * W + x]) {
        bool bottom = !cap[(y + 1 < H ? y + 1 : y) * W + x];
        c.px[y * W + x] = bottom ? 5 : (Ink(cap, x, y - 1) ? 6 : 7);
      }
    }
  }
  Sparkle(c, 22, 54, 4, {5, 6, 7});
  Sparkle(c, 160, 50, 3, {5, 6, 7});
  Sparkle(c, 300, 92, 4, {5, 6, 7});

  // Falling snow over the night (not over the title).
  for (int i = 0; i < 260; ++i) {
    int x = RandomInt(W);
    int y = RandomInt(175);
    if (Ink(mask, x, y) || Ink(mask, x + 2, y) || Ink(mask, x - 2, y)) continue;
    bool big = RandomInt(5) == 0;
    Put(c, x, y, big ? 7 : 6);
    if (big) {
      Put(c, x + 1, y, 6);
      Put(c, x, y + 1, 5);
    }
  }
  const std::string press = "PRESS A KEY";
  DrawSmall(c, font, (W - static_cast<int>(press.size()) * font.width) / 2, 181, press, 0, gold);
  return true;
}

// ---- The group logo ----

bool DrawLogo(const Letters& letters, const SmallFont& font, Canvas& c) {
  g_seed = 7011990u;
  // 0 black, 1-31 the night and its aurora, 32-63 ice, 64-79 gold.
  SetColour(c, 0, 0, 0, 0);
  Gradient(c, 1, 31, {{0, 0, 5}, {3, 2, 14}, {9, 5, 24}, {6, 18, 28}, {8, 36, 30}, {30, 58, 44}});
  Gradient(c, 32, 63, {{1, 4, 14}, {6, 16, 34}, {16, 34, 52}, {36, 52, 62}, {63, 63, 63}});
  Gradient(c, 64, 79, {{18, 8, 2}, {46, 26, 6}, {63, 48, 16}, {63, 62, 48}});
  const std::vector<uint8_t> night = Range(1, 31);
  const std::vector<uint8_t> ice = Range(32, 63);
  const std::vector<uint8_t> gold = Range(64, 79);
  const int horizon = 114;

  // Sky with aurora curtains.
  for (int y = 0; y < horizon; ++y) {
    for (int x = 0; x < W; ++x) {
      double t = 0.05 + 0.22 * (y / static_cast<double>(horizon));
      double centre = 38 + 14 * std::sin(x / 43.0) + 7 * std::sin(x / 15.0 + 1.3);
      double below = y - centre;
      double curtain = below > 0 ? std::exp(-below / 7.0) : std::exp(below / 26.0);
      double rays = 0.55 + 0.3 * std::sin(x / 3.1 + std::sin(x / 11.0) * 3) +
                    0.15 * std::sin(x / 1.7);
      double fade = 0.5 + 0.5 * std::sin(x / 70.0 + 0.6);
      t += 0.85 * curtain * rays * (0.35 + 0.65 * fade);
      c.px[y * W + x] = Dither(x, y, t, night);
    }
  }
  for (int i = 0; i < 150; ++i) {
    int x = RandomInt(W);
    int y = RandomInt(horizon - 6);
    Put(c, x, y, static_cast<uint8_t>(68 + RandomInt(12)));
  }

  // The letters: ice, bevelled, outlined, snowed on and hung with icicles.
  bool ok = false;
  const int top = 64;
  std::vector<uint8_t> mask = LetterMask(letters, "FROSTBYTE", 9, top, 30, 4, 4, ok);
  if (!ok) return false;
  std::vector<double> light = Bevel(mask, 4.0);
  std::vector<uint8_t> cap = SnowOn(mask);
  std::vector<uint8_t> letter(W * H, 0);  // the drawn logo: 0 none, else its colour
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (mask[y * W + x]) {
        double base = 0.78 - (y - top) / 40.0 * 0.5;
        double t = base + (light[y * W + x] - 0.5) * 0.95;
        letter[y * W + x] = Dither(x, y, t, ice);
      } else if (Ink(mask, x - 1, y) || Ink(mask, x + 1, y) || Ink(mask, x, y - 1) ||
                 Ink(mask, x, y + 1)) {
        letter[y * W + x] = 32;
      }
    }
  }
  // Icicles from the undersides.
  for (int x = 0; x < W; ++x) {
    for (int y = top; y < top + 44; ++y) {
      if (Ink(mask, x, y) && !Ink(mask, x, y + 1) && !Ink(mask, x, y + 2) && RandomInt(4) == 0) {
        int len = 2 + RandomInt(7);
        for (int d = 1; d <= len + 1; ++d) {
          double t = 0.85 - d / static_cast<double>(len + 2) * 0.5;
          if (y + d < H) letter[(y + d) * W + x] = Dither(x, y + d, t, ice);
        }
        if (len > 4 && x + 1 < W && !Ink(mask, x + 1, y + 1)) {
          letter[(y + 1) * W + x + 1] = 44;
          letter[(y + 2) * W + x + 1] = 40;
        }
        ++x;
        break;
      }
    }
  }
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (cap[y * W + x]) {
        bool bottom = y + 1 < H && !cap[(y + 1) * W + x];
        letter[y * W + x] = bottom ? 50 : (Ink(cap, x, y - 1) ? 58 : 63);
      }
    }
  }
  // Shadow of the logo on the sky, then the logo itself.
  for (int y = 0; y < horizon; ++y) {
    for (int x = 0; x < W; ++x) {
      if (!letter[y * W + x] && x >= 4 && y >= 4 && letter[(y - 4) * W + x - 4]) {
        c.px[y * W + x] = 1;
      }
    }
  }
  for (int i = 0; i < W * H; ++i) {
    if (letter[i]) c.px[i] = letter[i];
  }

  // The frozen lake: the logo mirrored, dimmed and rippled, over dark ice.
  const int mirror = horizon - 2;
  for (int y = horizon; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      double depth = (y - horizon) / static_cast<double>(H - horizon);
      double t = 0.06 + 0.12 * (1 - depth) + 0.03 * std::sin(y * 1.7 + x / 40.0);
      uint8_t col = Dither(x, y, t, ice);
      int sy = 2 * mirror - y + static_cast<int>(std::lround(1.5 * std::sin(y * 0.9)));
      int sx = x + static_cast<int>(std::lround(2 * std::sin(y * 0.55)));
      if (sy >= 0 && sy < H && sx >= 0 && sx < W) {
        uint8_t src = c.px[sy * W + sx];
        if (src >= 32 && src <= 63 && depth < 0.75) {
          double v = (src - 32) / 31.0;
          col = Dither(x, y, 0.08 + v * 0.5 * (1 - depth * 1.2), ice);
        } else if (src >= 1 && src <= 31 && sy < horizon && sy > 0 && depth < 0.5) {
          // the aurora, faintly
          double v = (src - 1) / 30.0;
          if (v > 0.45) col = Dither(x, y, v - 0.2, night);
        }
      }
      c.px[y * W + x] = col;
    }
  }
  for (int x = 0; x < W; ++x) {  // the far shore, a thin line of snow
    for (int y = horizon - 1; y < horizon + 1; ++y) {
      Put(c, x, y, Dither(x, y, (y < horizon ? 0.45 : 0.25) + 0.2 * std::sin(x / 9.0), ice));
    }
  }

  // Glints on the ice.
  const int glints[][3] = {{14, 66, 5}, {75, 65, 3}, {118, 105, 4}, {170, 64, 5},
                           {226, 107, 3}, {262, 65, 4}, {306, 70, 5}, {48, 108, 3},
                           {140, 134, 2}, {250, 150, 2}};
  for (const auto& g : glints) {
    Sparkle(c, g[0], g[1], g[2], gold);
  }
  const std::string presents = "PRESENTS";
  DrawSmall(c, font, (W - static_cast<int>(presents.size()) * font.width) / 2, 176, presents, 0,
            gold);
  return true;
}

void Usage(std::FILE* to) {
  std::fputs(
      "usage: titleart LETTERS.txt THEFONT.ZGF OUTDIR\n"
      "Draws OUTDIR/INTRO.PCX (the title card, colours 0..15) and OUTDIR/TALVIKS.PCX\n"
      "(the group logo, colours 0..79) from the big letters and the scroller font.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc != 4) {
    Usage(stderr);
    return 2;
  }
  Letters letters;
  SmallFont font;
  if (!LoadLetters(argv[1], letters) || !LoadSmallFont(argv[2], font)) {
    return 1;
  }
  std::string dir = argv[3];
  Canvas intro, logo;
  if (!DrawIntro(letters, font, intro) || !DrawLogo(letters, font, logo)) {
    return 1;
  }
  std::string error;
  if (!WritePcx(dir + "/INTRO.PCX", intro.px.data(), intro.pal.data(), error) ||
      !WritePcx(dir + "/TALVIKS.PCX", logo.px.data(), logo.pal.data(), error)) {
    std::fprintf(stderr, "titleart: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
