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

#include "tools/artkit/ArtRandom.h"
#include "tools/artkit/Canvas.h"
#include "tools/artkit/FontFile.h"
#include "tools/artkit/Ramps.h"
#include "tools/pcxwrite/PcxWrite.h"

namespace {

// A NaN fails both comparisons and comes back unchanged, so callers must pass a real number.
double Clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// The colour indices first..last, in order.
std::vector<uint8_t> ColourRange(int first, int last) {
  // Both ends are included: 1 to 31 gives 31 entries. With first above last the result is empty.
  std::vector<uint8_t> r;
  for (int i = first; i <= last; ++i) {
    r.push_back(static_cast<uint8_t>(i));
  }
  return r;
}

// ---- The big letters ----

struct Letters {
  // Rows stays 0 until a size line has been read, and LoadLetters uses that to refuse a letter
  // that comes too early. Each glyph is a list of rows, top to bottom, with '#' for ink and '.'
  // for paper.
  int Columns = 0;
  int Rows = 0;
  std::map<char, std::vector<std::string>> Glyphs;
};

// Reads line by line and stops at the first error, which it prints itself, so the caller only has
// to exit. A file with no letters still loads; MaskLetters reports the gap when a text needs one.
bool LoadLetters(const std::string& path, Letters& out) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "titleart: %s: cannot open the file\n", path.c_str());
    return false;
  }
  std::string text;
  int line = 0;
  // Captures line by reference, so it reports the line reached at the moment of the call. It
  // returns false so that a caller can print and leave in one statement.
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "titleart: %s:%d: %s\n", path.c_str(), line, why.c_str());
    return false;
  };
  while (std::getline(in, text)) {
    ++line;
    // rfind with position 0 can match only at the start, so it serves as a prefix test. Blank and
    // comment lines are skipped only between letters; inside a letter each line read counts as a
    // row.
    if (text.empty() || text.rfind("//", 0) == 0) {
      continue;
    }
    if (text.rfind("size ", 0) == 0) {
      if (std::sscanf(text.c_str(), "size %d %d", &out.Columns, &out.Rows) != 2 || out.Columns < 1 ||
          out.Rows < 1 || out.Columns > 32 || out.Rows > 32) {
        return fail("size needs two numbers from 1 to 32");
      }
    } else if (text.rfind("letter ", 0) == 0 && text.size() == 8) {
      // The size tells how many rows to read and how long each must be, so no letter can be parsed
      // before it is known.
      if (out.Rows == 0) {
        return fail("letter before size");
      }
      // The prefix "letter " takes indices 0 to 6, and the length check of 8 leaves exactly one
      // character, at index 7.
      char ch = text[7];
      std::vector<std::string> grid;
      for (int r = 0; r < out.Rows; ++r) {
        std::string row;
        if (!std::getline(in, row)) {
          return fail(std::string("letter ") + ch + " ends early");
        }
        // Counted before the row is checked, so a bad row is reported under its own number.
        ++line;
        if (static_cast<int>(row.size()) != out.Columns ||
            row.find_first_not_of(".#") != std::string::npos) {
          return fail("a row must be " + std::to_string(out.Columns) + " of '.' and '#'");
        }
        grid.push_back(row);
      }
      // A letter given twice keeps the later grid.
      out.Glyphs[ch] = grid;
    } else {
      return fail("unknown line \"" + text + "\"");
    }
  }
  return true;
}

// Ink coverage of a line of big letters: cells of scale x scale pixels, corners rounded.
std::vector<uint8_t> MaskLetters(const Letters& l, const std::string& text, int x0, int y0,
                                int letterWidth, int scale, int gap, bool& ok) {
  // First stamps the letters as hard-edged cells into raw, then filters that into the mask.
  // Keeping two buffers matters, since the blur must read unfiltered neighbours.
  std::vector<int> raw(ArtWidth * ArtHeight, 0);
  int x = x0;
  ok = true;
  for (char ch : text) {
    if (ch == ' ') {
      // A space moves on by half a letter and adds no gap of its own. The gap after the previous
      // letter still counts, so with a width of 32 and a gap of 4 the words stand 4 + 16 = 20
      // pixels apart.
      x += letterWidth / 2;
      continue;
    }
    auto it = l.Glyphs.find(ch);
    if (it == l.Glyphs.end()) {
      std::fprintf(stderr, "titleart: no big letter '%c'\n", ch);
      ok = false;
      // The empty mask goes with ok = false; callers must test ok before they index the result.
      return {};
    }
    for (int r = 0; r < l.Rows * scale; ++r) {
      for (int k = 0; k < letterWidth; ++k) {
        // Columns are stretched to letterWidth, while rows are enlarged by scale, so the two
        // directions are independent. With 8 columns and a width of 30, the last k = 29 gives 29 *
        // 8 / 30 = 7, the last column, so the index stays in range.
        size_t cell = static_cast<size_t>(k * l.Columns / letterWidth);
        if (it->second[static_cast<size_t>(r / scale)][cell] == '#') {
          int px = x + k;
          int py = y0 + r;
          if (px >= 0 && py >= 0 && px < ArtWidth && py < ArtHeight) {
            raw[py * ArtWidth + px] = 1;
          }
        }
      }
    }
    x += letterWidth + gap;
  }
  // A 5 x 5 box blur and a threshold round the corners off.
  std::vector<uint8_t> mask(ArtWidth * ArtHeight, 0);
  for (int y = 0; y < ArtHeight; ++y) {
    for (int xx = 0; xx < ArtWidth; ++xx) {
      int sum = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          int sx = xx + dx;
          int sy = y + dy;
          // Pixels beyond the canvas add nothing, so they count as paper.
          if (sx >= 0 && sy >= 0 && sx < ArtWidth && sy < ArtHeight) {
            sum += raw[sy * ArtWidth + sx];
          }
        }
      }
      // 13 is the smallest majority of the 25 samples. On a straight edge the outermost ink pixel
      // sees 3 of 5 columns, 15, and stays; the paper next to it sees 10 and stays paper. A square
      // outer corner sees only 3 x 3 = 9 and is cut, while the paper in an inner corner sees 25 -
      // 9 = 16 and is filled.
      mask[y * ArtWidth + xx] = sum >= 13 ? 1 : 0;
    }
  }
  return mask;
}

bool IsInk(const std::vector<uint8_t>& m, int x, int y) {
  // Off the canvas the answer is "no ink", so callers can probe neighbours at the border without
  // checking first. The bounds tests must come before the array access.
  return x >= 0 && y >= 0 && x < ArtWidth && y < ArtHeight && m[y * ArtWidth + x] != 0;
}

// Distance of every ink pixel to the nearest paper, in pixels (3-4 chamfer / 3).
std::vector<double> MeasureDepth(const std::vector<uint8_t>& m) {
  // Larger than any distance on the canvas, yet small enough that adding 3 or 4 cannot overflow an
  // int.
  const int big = 1 << 20;
  std::vector<int> d(ArtWidth * ArtHeight);
  for (int i = 0; i < ArtWidth * ArtHeight; ++i) {
    // Paper starts at 0 and acts as the source from which the distances spread into the ink.
    d[i] = m[i] ? big : 0;
  }
  // Outside counts as paper, so ink touching the canvas border has depth 1 there.
  auto at = [&](int x, int y) { return (x < 0 || y < 0 || x >= ArtWidth || y >= ArtHeight) ? 0 : d[y * ArtWidth + x]; };
  for (int y = 0; y < ArtHeight; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      // The first pass runs down and to the right and looks only at neighbours already visited:
      // left, and the three above. A straight step costs 3 and a diagonal one 4, close to the
      // ratio 1 to 1.41. The reference lets each result feed the next pixel.
      int& v = d[y * ArtWidth + x];
      if (v == 0) continue;
      v = std::min({v, at(x - 1, y) + 3, at(x, y - 1) + 3, at(x - 1, y - 1) + 4,
                    at(x + 1, y - 1) + 4});
    }
  }
  // The second pass runs the other way and brings in distances from the right and from below. Both
  // are needed: after the first alone, depth would grow all the way to a stroke's right edge.
  for (int y = ArtHeight - 1; y >= 0; --y) {
    for (int x = ArtWidth - 1; x >= 0; --x) {
      int& v = d[y * ArtWidth + x];
      if (v == 0) continue;
      v = std::min({v, at(x + 1, y) + 3, at(x, y + 1) + 3, at(x + 1, y + 1) + 4,
                    at(x - 1, y + 1) + 4});
    }
  }
  std::vector<double> out(ArtWidth * ArtHeight);
  for (int i = 0; i < ArtWidth * ArtHeight; ++i) {
    // Dividing by the cost of a straight step turns the units into pixels: 3 becomes 1.0, a
    // diagonal step of 4 becomes 1.33.
    out[i] = d[i] / 3.0;
  }
  return out;
}

// Light on a bevelled stroke: 1 facing the light (top left), 0 facing away, 0.5 flat.
std::vector<double> LightBevel(const std::vector<uint8_t>& m, double width) {
  std::vector<double> depth = MeasureDepth(m);
  std::vector<double> light(ArtWidth * ArtHeight, 0.5);
  // Height of the letter's surface: 0 on paper, rising to 1 at a depth of width pixels and level
  // from there on. The width must be above 0, as it divides.
  auto h = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= ArtWidth || y >= ArtHeight) return 0.0;
    return std::min(depth[y * ArtWidth + x], width) / width;
  };
  for (int y = 0; y < ArtHeight; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      if (!m[y * ArtWidth + x]) continue;
      // The slope is taken across both neighbours. With width 4, the first ink pixel of a left
      // edge lies between heights 0 and 0.5, so gx = 0.5 and the light is 0.5 + 0.5 * 0.8 * 0.9 =
      // 0.86; a right edge gives 0.14. On the level part both slopes are 0 and the light stays
      // 0.5.
      double gx = h(x + 1, y) - h(x - 1, y);
      double gy = h(x, y + 1) - h(x, y - 1);
      light[y * ArtWidth + x] = Clamp01(0.5 + (gx * 0.8 + gy * 1.0) * 0.9);
    }
  }
  return light;
}

// ---- Our font, for the small lines ----

// Draws text with glyph value v (1..15) turned into a colour by the ramp; 0 is left alone.
void DrawSmallText(Canvas& c, const FontFile& font, int x0, int y0, const std::string& text,
                   uint8_t shadow, const std::vector<uint8_t>& ramp) {
  int x = x0;
  for (char ch : text) {
    // Going through unsigned char keeps codes above 127 positive where char is signed.
    const int code = static_cast<unsigned char>(ch);
    for (int k = 0; k < font.Width; ++k) {
      for (int r = 0; r < font.Height; ++r) {
        const int v = GlyphValue(font, code, k, r);
        if (v == 0) continue;
        // Value 1 is the glyph's own shadow and takes a fixed colour. The other values spread over
        // the whole ramp: 2 gives 0, 15 gives 13 / 13 = 1.
        uint8_t colour = v == 1 ? shadow : ShadeAlong(x + k, y0 + r, (v - 2) / 13.0, ramp);
        Plot(c, x + k, y0 + r, colour);
      }
    }
    x += font.Width;
  }
}

// Text at half the font's size: each pixel takes the brightest of the four it stands
// for, so the strokes stay whole.
void DrawHalfText(Canvas& c, const FontFile& font, int x0, int y0, const std::string& text, uint8_t shadow,
                  const std::vector<uint8_t>& ramp) {
  int x = x0;
  for (char ch : text) {
    const int code = static_cast<unsigned char>(ch);
    for (int k = 0; k < font.Width / 2; ++k) {
      for (int r = 0; r < font.Height / 2; ++r) {
        int v = 0;
        for (int dk = 0; dk < 2; ++dk)
          for (int dr = 0; dr < 2; ++dr) v = std::max(v, static_cast<int>(GlyphValue(font, code, 2 * k + dk, 2 * r + dr)));
        if (v == 0) continue;
        Plot(c, x + k, y0 + r, v == 1 ? shadow : ShadeAlong(x + k, y0 + r, (v - 2) / 13.0, ramp));
      }
    }
    x += font.Width / 2;
  }
}

// A sparkle: a four-armed star, brightest in the middle.
void DrawSparkle(Canvas& c, int cx, int cy, int arm, const std::vector<uint8_t>& ramp) {
  for (int d = -arm; d <= arm; ++d) {
    // Dividing by arm + 1 keeps the tips visible: with arm 4 the brightness falls from 1 in the
    // middle to 0.2 at the end, not to 0.
    double t = 1.0 - std::abs(d) / static_cast<double>(arm + 1);
    Plot(c, cx + d, cy, ShadeAlong(cx + d, cy, t, ramp));
    Plot(c, cx, cy + d, ShadeAlong(cx, cy + d, t, ramp));
  }
  // Only larger stars get the four diagonal pixels that thicken the centre.
  if (arm >= 3) {
    for (int d = -1; d <= 1; d += 2) {
      Plot(c, cx + d, cy + d, ShadeAlong(cx + d, cy + d, 0.55, ramp));
      Plot(c, cx + d, cy - d, ShadeAlong(cx + d, cy - d, 0.55, ramp));
    }
  }
  // Both arms cross here, so the middle is set last, straight to the ramp's final colour. The ramp
  // must therefore not be empty.
  Plot(c, cx, cy, ramp.back());
}

// Snow lying on the upward faces of a mask: returns the snow's own mask.
std::vector<uint8_t> FindSnowOn(const std::vector<uint8_t>& m) {
  std::vector<uint8_t> snow(ArtWidth * ArtHeight, 0);
  for (int x = 0; x < ArtWidth; ++x) {
    int lump = 0;
    // Starts at row 1 because each test looks at the row above.
    for (int y = 1; y < ArtHeight; ++y) {
      // The step from paper to ink marks a top face. A column can hold several, such as the bars
      // of an E, and each gets its own snow.
      if (m[y * ArtWidth + x] && !m[(y - 1) * ArtWidth + x]) {
        // Thickness wanders a little from column to column.
        double wave = std::sin(x * 0.9) + std::sin(x * 0.37 + 2.0);
        // The two sines add up to between -2 and 2, so lump runs from 0 to 4. It depends on x
        // alone, so the snow uses no random draws and looks the same on each run.
        lump = 2 + static_cast<int>(std::lround(wave));
        for (int d = -1; d <= lump; ++d) {
          int yy = y + d;
          // Row d = -1 lies above the ink, and is filled only if a neighbouring column has ink at
          // this height. A peak one pixel wide thus does not grow upwards.
          if (yy >= 0 && yy < ArtHeight && (d >= 0 || IsInk(m, x - 1, y) || IsInk(m, x + 1, y))) {
            snow[yy * ArtWidth + x] = 1;
          }
        }
      }
    }
  }
  return snow;
}

// ---- The title card ----

// 0 black, 1-4 night sky, 5-7 snow, 8-9 pines, 10-14 red to gold, 15 timber.
const std::vector<uint8_t> IntroSky = {1, 2, 3, 4};
// Shares 3 and 4 with the sky, so shaded snow turns to night blue. Ramps run from dark to bright,
// and the drawing code relies on that order.
const std::vector<uint8_t> IntroSnow = {3, 4, 5, 6, 7};
// Ends in 7, the white of the snow, so the strongest highlights go beyond gold.
const std::vector<uint8_t> IntroGold = {10, 11, 12, 13, 14, 7};
const std::vector<uint8_t> IntroPine = {0, 8, 9};

constexpr int MoonX = 262, MoonY = 30, MoonRadius = 15;
constexpr int CreditTop = 36;   // the credit's top row; the title's letters start at 52

// The cottage: its left wall, the foot of its walls, its width and the walls' height.
constexpr int CottageX = 34, CottageBase = 150, CottageWidth = 54, CottageHeight = 24;

void SetIntroColours(uint8_t* palette) {
  // The components run from 0 to 63. The ramps above name these entries by index, so moving a
  // colour means changing the ramps and the plain indices in the drawing functions too.
  const Rgb colours[16] = {{0, 0, 0},    {1, 1, 8},    {3, 5, 17},   {8, 12, 28},
                           {15, 21, 38}, {27, 33, 47}, {44, 49, 59}, {63, 63, 63},
                           {2, 11, 9},   {6, 23, 14},  {30, 3, 7},   {51, 9, 10},
                           {60, 30, 8},  {63, 50, 15}, {63, 62, 40}, {22, 11, 6}};
  for (int i = 0; i < 16; ++i) SetColour(palette, i, colours[i]);
}

// Sky, brighter towards the horizon, with the moon's glow.
void DrawIntroSky(Canvas& c) {
  for (int y = 0; y < ArtHeight; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      // Reaches 0.85 at row 135. The far hills begin no lower than that and are painted down to
      // the bottom edge, so the larger values further down never show.
      double t = std::pow(y / 135.0, 1.6) * 0.85;
      double dm = std::hypot(x - MoonX, y - MoonY);
      // The glow is strongest at the moon's rim, 0.45, and has dropped to about 0.17 at 22 pixels
      // from it. Inside the disc it is left out, as DrawMoon paints there.
      t += 0.45 * std::exp(-std::pow((dm - MoonRadius) / 22.0, 2.0)) * (dm > MoonRadius ? 1 : 0);
      c.Pixels[y * ArtWidth + x] = ShadeAlong(x, y, t, IntroSky);
    }
  }
}

// Stars: many faint, a few bright with arms.
void DrawStars(Canvas& c, TitleRandom& random) {
  for (int i = 0; i < 170; ++i) {
    int x = RandomBelow(random, ArtWidth);
    int y = RandomBelow(random, 120);
    // A star too near the moon is dropped after its position has been drawn, but takes no draw for
    // its colour. Moving the moon therefore changes the stars that follow.
    if (std::hypot(x - MoonX, y - MoonY) < MoonRadius + 6) continue;
    // About 70 in 100 get the faint colour 5; the rest split evenly between 14 and 7.
    Plot(c, x, y, RandomFraction(random) < 0.7 ? 5 : (RandomFraction(random) < 0.5 ? 14 : 7));
  }
  for (int i = 0; i < 9; ++i) {
    int x = RandomBelow(random, ArtWidth);
    int y = 4 + RandomBelow(random, 40);
    if (std::hypot(x - MoonX, y - MoonY) < MoonRadius + 10) continue;
    // The arm is 2 or 3, so only some of these stars get the diagonal pixels of DrawSparkle.
    DrawSparkle(c, x, y, 2 + RandomBelow(random, 2), {4, 5, 6, 7});
  }
}

// The moon, lit from the left, with a few darker seas.
void DrawMoon(Canvas& c) {
  for (int y = MoonY - MoonRadius; y <= MoonY + MoonRadius; ++y) {
    for (int x = MoonX - MoonRadius; x <= MoonX + MoonRadius; ++x) {
      double dx = (x - MoonX) / static_cast<double>(MoonRadius);
      double dy = (y - MoonY) / static_cast<double>(MoonRadius);
      double r2 = dx * dx + dy * dy;
      if (r2 > 1) continue;
      // Treats the disc as a ball of radius 1: dx, dy and dz form the surface normal, and the next
      // line weighs it against a light from the upper left and front. The r2 test above keeps the
      // root real.
      double dz = std::sqrt(1 - r2);
      double lit = Clamp01(-dx * 0.45 - dy * 0.35 + dz * 0.8);
      // Three soft round spots, placed in units of the moon's radius; each fades out smoothly and
      // is subtracted from the brightness below.
      double sea = std::exp(-std::pow(std::hypot(dx + 0.25, dy + 0.15) / 0.28, 2)) +
                   0.8 * std::exp(-std::pow(std::hypot(dx - 0.3, dy - 0.35) / 0.22, 2)) +
                   0.6 * std::exp(-std::pow(std::hypot(dx - 0.2, dy + 0.45) / 0.15, 2));
      Plot(c, x, y, ShadeAlong(x, y, 0.35 + 0.65 * lit - 0.3 * sea, {4, 5, 6, 7, 14}));
    }
  }
}

// The far hills' top row in each column.
std::vector<int> FarHillTops() {
  std::vector<int> far(ArtWidth);
  for (int x = 0; x < ArtWidth; ++x) {
    // The waves add up to less than 13 either way, so the tops stay between rows 109 and 135.
    // DrawFarPines uses the same list to stand its trees on the ridge.
    far[x] = 122 + static_cast<int>(8 * std::sin(x / 41.0 + 1.0) + 5 * std::sin(x / 17.0));
  }
  return far;
}

// Far hills, then the near snowfield with its drifts.
void DrawSnowfields(Canvas& c, const std::vector<int>& far) {
  std::vector<int> near(ArtWidth);
  for (int x = 0; x < ArtWidth; ++x) {
    // Stays between rows 136 and 156, always below the far hills' tops, so a strip of far hill
    // remains visible in each column.
    near[x] = 146 + static_cast<int>(7 * std::sin(x / 53.0 + 3.0) + 3 * std::sin(x / 23.0 + 1));
  }
  for (int x = 0; x < ArtWidth; ++x) {
    for (int y = far[x]; y < ArtHeight; ++y) {
      // 0.55 at the crest, falling to 0.3 thirty rows further down.
      double t = 0.3 + 0.25 * (1.0 - (y - far[x]) / 30.0);
      c.Pixels[y * ArtWidth + x] = ShadeAlong(x, y, t, {2, 3, 4, 5});
    }
    for (int y = near[x]; y < ArtHeight; ++y) {
      // Height difference between the two neighbouring columns; at the canvas sides the column
      // itself stands in for the missing one. Rows count downwards, so a positive slope means
      // ground dropping to the right, which is drawn brighter.
      double slope = (near[x < ArtWidth - 1 ? x + 1 : x] - near[x > 0 ? x - 1 : x]) / 2.0;
      double t = 0.85 - (y - near[x]) / 70.0 + slope * 0.12;
      if (y > 172) t -= (y - 172) / 40.0;  // the foreground lies in shadow
      c.Pixels[y * ArtWidth + x] = ShadeAlong(x, y, t, IntroSnow);
    }
  }
}

// A pine standing on (baseX, baseY): small and dark on the far hills, big and snowed on
// near by.
void DrawPine(Canvas& c, TitleRandom& random, int baseX, int baseY, int height, bool nearTree) {
  int tiers = nearTree ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    double f = y / static_cast<double>(height);
    // Rises from 0 to 1 within each tier and then starts again, which gives the branches their
    // saw-tooth outline. In a near tree of height 38, row 18 has tierPos 0.89 and is 13 pixels
    // wide; row 19 starts a new tier at 0 and is only 7 wide.
    double tierPos = std::fmod(f * tiers, 1.0);
    double halfw = (0.18 + 0.82 * f) * height * 0.32 * (0.55 + 0.45 * tierPos);
    int py = baseY - height + y;
    for (int dx = -static_cast<int>(halfw); dx <= static_cast<int>(halfw); ++dx) {
      double side = (dx + halfw) / (2 * halfw + 0.01);  // 0 left .. 1 right
      double t = nearTree ? 0.9 - side * 0.6 : 0.45 - side * 0.3;
      uint8_t col = ShadeAlong(baseX + dx, py, t, IntroPine);
      // Snow lies on the lowest part of each tier, away from the shaded right side, with about one
      // pixel in three left bare. The draw comes last in the condition, so only pixels that could
      // hold snow use one up. A tree's size thus shifts the random sequence for all that follows.
      if (nearTree && tierPos > 0.78 && side < 0.7 && RandomBelow(random, 3) != 0) {
        col = ShadeAlong(baseX + dx, py, 0.75, IntroSnow);
      }
      Plot(c, baseX + dx, py, col);
    }
  }
  // The crown ends at baseY - 1; the trunk continues from baseY down, one row plus one for each
  // full 8 of height.
  for (int y = 0; y < height / 8 + 1; ++y) {
    Plot(c, baseX, baseY + y, 15);
  }
}

void DrawFarPines(Canvas& c, TitleRandom& random, const std::vector<int>& far) {
  for (int i = 0; i < 16; ++i) {
    // The spread of 0 to 8 is less than the step of 19, so trunks keep at least 11 columns apart.
    // The last can reach 8 + 285 + 8 = 301, which must stay a valid index into far.
    int x = 8 + i * 19 + RandomBelow(random, 9);
    DrawPine(c, random, x, far[x] + 3, 12 + RandomBelow(random, 8), false);
  }
}

// The cottage's timber walls, its snowed roof with a lip over the eaves, and the chimney.
void DrawCottage(Canvas& c) {
  // CottageBase is the first row below the walls: they fill rows 126 to 149 and columns 34 to 87.
  const int hx = CottageX, hy = CottageBase, hw = CottageWidth, hh = CottageHeight;
  for (int y = hy - hh; y < hy; ++y) {
    for (int x = hx; x < hx + hw; ++x) {
      // Each fourth row, counted from the top of the wall, is a seam between the timbers; the four
      // leftmost columns are lit.
      bool plank = (y - (hy - hh)) % 4 == 0;
      Plot(c, x, y, plank ? 10 : (x < hx + 4 ? 12 : 15));
    }
  }
  for (int y = 0; y < 22; ++y) {  // roof
    // Half the roof's width, from 2 at the ridge to 33 at the eaves: at y = 0 it is 33 - 21 * 33 /
    // 22 = 33 - 31. The 6 extra pixels make the eaves overhang the walls.
    int half = hw / 2 + 6 - (21 - y) * (hw / 2 + 6) / 22;
    int cx = hx + hw / 2;
    int py = hy - hh - 22 + y;
    for (int x = cx - half; x <= cx + half; ++x) {
      double t = 0.95 - (x - (cx - half)) / (2.0 * half + 1) * 0.45;
      Plot(c, x, py, ShadeAlong(x, py, t, IntroSnow));
    }
    Plot(c, cx - half, py, 5);
  }
  // Covers the roof's last two rows and the wall's first one, so it has to come after both.
  for (int y = hy - hh - 2; y < hy - hh + 1; ++y) {  // snow lip over the eaves
    for (int x = hx - 5; x < hx + hw + 5; ++x) {
      Plot(c, x, y, y == hy - hh ? 5 : 6);
    }
  }
  for (int y = hy - hh - 30; y < hy - hh - 12; ++y) {  // chimney
    for (int x = hx + 38; x < hx + 45; ++x) {
      Plot(c, x, y, y < hy - hh - 28 ? 7 : (x < hx + 40 ? 11 : 10));
    }
  }
}

// Smoke from the chimney's mouth, blown along under the title.
void DrawSmoke(Canvas& c) {
  for (int i = 0; i < 6; ++i) {
    // The first puff is centred on the chimney, at column 75, one row above its top. Later ones
    // drift right, grow from radius 1.8 to 4.3 and fade; integer division lifts them by 0, 0, 1,
    // 1, 1 and 2 rows.
    int sx = CottageX + 41 + i * 6;
    int sy = CottageBase - CottageHeight - 31 - (i + 1) / 3;
    double r = 1.8 + i * 0.5;
    for (int y = sy - 5; y <= sy + 5; ++y) {
      for (int x = sx - 6; x <= sx + 6; ++x) {
        // The factor 1.3 flattens each puff. The box around it has room for the largest one.
        double d = std::hypot(x - sx, (y - sy) * 1.3) / r;
        if (d <= 1) {
          Plot(c, x, y, ShadeAlong(x, y, 0.95 - d * 0.45 - i * 0.08, {3, 4, 5, 6}));
        }
      }
    }
  }
}

// Two warm windows in their frames, and the door.
void DrawCottageWindowsAndDoor(Canvas& c) {
  const int hx = CottageX, hy = CottageBase, hw = CottageWidth;
  for (int w = 0; w < 2; ++w) {
    // The panes start at columns 42 and 70, leaving columns 57 to 63 between them free for the
    // door.
    int wx = hx + 8 + w * 28;
    int wy = hy - 16;
    for (int y = wy - 3; y < wy + 14; ++y) {
      for (int x = wx - 3; x < wx + 14; ++x) {
        bool inside = x >= wx && x < wx + 10 && y >= wy && y < wy + 10;
        if (inside) {
          bool bar = x == wx + 4 || x == wx + 5 || y == wy + 4;
          // Brightness falls with distance from the pane's centre; a corner, 6.4 pixels away, has
          // t = 0.29 and so is drawn at about 0.65 of the gold ramp.
          double t = 1.0 - std::hypot(x - wx - 4.5, y - wy - 4.5) / 9.0;
          Plot(c, x, y, bar ? 15 : ShadeAlong(x, y, 0.5 + t * 0.5, IntroGold));
        } else if (x >= wx - 1 && x <= wx + 10 && y >= wy - 1 && y <= wy + 10) {
          Plot(c, x, y, 10);
        }
      }
    }
  }
  for (int y = hy - 14; y < hy; ++y) {
    for (int x = hx + hw / 2 - 4; x < hx + hw / 2 + 3; ++x) {
      Plot(c, x, y, x == hx + hw / 2 - 4 ? 10 : 11);
    }
  }
}

// Fairy lights along the eaves.
void DrawFairyLights(Canvas& c) {
  const uint8_t bulbs[] = {11, 13, 9, 14};
  for (int i = 0; i < 12; ++i) {
    int bx = CottageX - 3 + i * 5;
    // Alternates between rows 127 and 128, directly under the snow lip, whose last row is 126.
    // Drawn before the cottage, the bulbs would be covered by its wall.
    int by = CottageBase - CottageHeight + 1 + (i % 2);
    Plot(c, bx, by, bulbs[i % 4]);
    Plot(c, bx + 1, by, bulbs[i % 4]);
    // The lower pixel repeats the bulb's colour, except that bulbs of colour 13 get a darker 12
    // there.
    Plot(c, bx, by + 1, i % 4 == 1 ? 12 : bulbs[i % 4]);
  }
}

// One ball of snow, lit from the top left, with a darker rim on its shadowed side.
void DrawSnowBall(Canvas& c, int bx, int by, int r) {
  for (int y = by - r; y <= by + r; ++y) {
    for (int x = bx - r; x <= bx + r; ++x) {
      double dx = (x - bx) / static_cast<double>(r);
      double dy = (y - by) / static_cast<double>(r);
      double r2 = dx * dx + dy * dy;
      if (r2 > 1.0) continue;
      double lit = Clamp01(0.55 - dx * 0.35 - dy * 0.35 + std::sqrt(1 - r2) * 0.35);
      // Limits the dark rim to the outer ring on the lower right, opposite the light. It separates
      // balls that overlap in nearly the same white.
      bool rim = r2 > 0.72 && dx + dy > 0.2;
      Plot(c, x, y, rim ? 4 : ShadeAlong(x, y, 0.15 + lit * 0.85, IntroSnow));
    }
  }
}

// A snowman by the path: three balls of snow, coal, a carrot and a red scarf.
void DrawIntroSnowman(Canvas& c) {
  const int sx0 = 214, sy0 = 170;
  // The balls overlap, so they are stacked from the bottom up, each covering the top of the one
  // below. Scarf, hat and face must follow, since they lie on the snow.
  DrawSnowBall(c, sx0, sy0, 9);
  DrawSnowBall(c, sx0, sy0 - 13, 6);
  DrawSnowBall(c, sx0, sy0 - 22, 4);
  for (int x = sx0 - 5; x <= sx0 + 5; ++x) {  // the scarf
    Plot(c, x, sy0 - 18, 11);
    Plot(c, x, sy0 - 17, x < sx0 ? 11 : 10);
  }
  // The scarf's loose end hangs for six rows and moves one column right after three.
  for (int y = sy0 - 17; y < sy0 - 11; ++y) Plot(c, sx0 + 3 + (y - (sy0 - 17)) / 3, y, 11);
  for (int x = sx0 - 4; x <= sx0 + 4; ++x) Plot(c, x, sy0 - 26, 0);  // the hat
  for (int y = sy0 - 32; y < sy0 - 26; ++y) {
    // The hat's crown stands on the brim; one red row, two above the brim, makes its band.
    for (int x = sx0 - 3; x <= sx0 + 3; ++x) Plot(c, x, y, y == sy0 - 28 ? 10 : 0);
  }
  Plot(c, sx0 - 2, sy0 - 23, 0);  // eyes and nose
  Plot(c, sx0 + 1, sy0 - 23, 0);
  Plot(c, sx0, sy0 - 21, 12);
  Plot(c, sx0 + 1, sy0 - 21, 12);
  Plot(c, sx0 + 2, sy0 - 21, 12);
  for (int i = 0; i < 3; ++i) Plot(c, sx0, sy0 - 14 + i * 3, 0);  // buttons
  for (int i = 0; i < 7; ++i) {  // twig arms
    // Integer halves make the arms rise one row for every two columns. The pixels after the loop
    // sit just above the outer ends as short forks.
    Plot(c, sx0 - 6 - i, sy0 - 14 - i / 2, 15);
    Plot(c, sx0 + 6 + i, sy0 - 14 - i / 2, 15);
  }
  Plot(c, sx0 - 12, sy0 - 18, 15);
  Plot(c, sx0 + 12, sy0 - 18, 15);
}

void DrawNearPines(Canvas& c, TitleRandom& random) {
  // Each tree takes random draws for its snow, so a new order or height changes the later trees
  // and the falling snow as well.
  DrawPine(c, random, 128, 170, 38, true);
  DrawPine(c, random, 152, 176, 28, true);
  DrawPine(c, random, 296, 170, 46, true);
  DrawPine(c, random, 270, 178, 30, true);
  DrawPine(c, random, 8, 182, 34, true);
}

// The title, gold on red, bevelled, with snow on its tops. Gives the letters' mask, or
// an empty one when a big letter is missing.
std::vector<uint8_t> DrawTitle(Canvas& c, const Letters& letters) {
  bool ok = false;
  // The letters span columns 10 to 309: eight letters of 36 with their gaps, plus 16 for the
  // space, less the last gap.
  std::vector<uint8_t> mask = MaskLetters(letters, "XMAS DEMO", 10, 52, 32, 4, 4, ok);
  if (!ok) return {};
  std::vector<double> light = LightBevel(mask, 3.5);
  std::vector<uint8_t> cap = FindSnowOn(mask);
  for (int y = 0; y < ArtHeight; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      if (!mask[y * ArtWidth + x]) {
        // Testing offsets of both 3 and 2 keeps the shadow closed, down and to the right. The
        // black outline takes precedence where the two meet.
        bool shadow = IsInk(mask, x - 3, y - 3) || IsInk(mask, x - 2, y - 2);
        bool edge = IsInk(mask, x - 1, y) || IsInk(mask, x + 1, y) || IsInk(mask, x, y - 1) ||
                    IsInk(mask, x, y + 1);
        if (edge) {
          c.Pixels[y * ArtWidth + x] = 0;
        } else if (shadow) {
          c.Pixels[y * ArtWidth + x] = 1;
        }
      }
    }
  }
  for (int y = 0; y < ArtHeight; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      if (!mask[y * ArtWidth + x]) continue;
      // Falls from 0.9 at the title's top row, 52, to 0.15 forty rows lower, so the letters run
      // from gold to red. The bevel's light is then added around its neutral 0.5.
      double base = 0.9 - (y - 52) / 40.0 * 0.75;
      double t = base * 0.7 + (light[y * ArtWidth + x] - 0.5) * 0.9 + 0.12;
      c.Pixels[y * ArtWidth + x] = ShadeAlong(x, y, t, IntroGold);
    }
  }
  // The snow comes after outline and letters because it lies over both.
  for (int y = 0; y < ArtHeight; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      if (cap[y * ArtWidth + x]) {
        // Shades each patch by row: 7 on top, 6 inside, 5 along its lower edge. On the canvas's
        // last row the test looks at the pixel itself, which keeps the index in range.
        bool bottom = !cap[(y + 1 < ArtHeight ? y + 1 : y) * ArtWidth + x];
        c.Pixels[y * ArtWidth + x] = bottom ? 5 : (IsInk(cap, x, y - 1) ? 6 : 7);
      }
    }
  }
  DrawSparkle(c, 22, 54, 4, {5, 6, 7});
  DrawSparkle(c, 160, 50, 3, {5, 6, 7});
  DrawSparkle(c, 300, 92, 4, {5, 6, 7});
  return mask;
}

// Falling snow over the night, not over the title.
void DrawFallingSnow(Canvas& c, TitleRandom& random, const std::vector<uint8_t>& title) {
  for (int i = 0; i < 260; ++i) {
    int x = RandomBelow(random, ArtWidth);
    int y = RandomBelow(random, 175);
    // The margin of two columns on both sides keeps flakes from clinging to the strokes. A skipped
    // flake has used its two position draws but not the one for its size.
    if (IsInk(title, x, y) || IsInk(title, x + 2, y) || IsInk(title, x - 2, y)) continue;
    bool big = RandomBelow(random, 5) == 0;
    Plot(c, x, y, big ? 7 : 6);
    if (big) {
      Plot(c, x + 1, y, 6);
      Plot(c, x, y + 1, 5);
    }
  }
}

// The subjects from the back to the front; the generator's draws follow the same order.
bool DrawIntro(const Letters& letters, const FontFile& font, Canvas& c, uint8_t* palette) {
  TitleRandom random{20261224u};
  SetIntroColours(palette);
  DrawIntroSky(c);
  DrawStars(c, random);
  DrawMoon(c);
  const std::vector<int> far = FarHillTops();
  DrawSnowfields(c, far);
  DrawFarPines(c, random, far);
  DrawCottage(c);
  DrawSmoke(c);
  DrawCottageWindowsAndDoor(c);
  DrawFairyLights(c);
  DrawIntroSnowman(c);
  DrawNearPines(c, random);
  const std::vector<uint8_t> title = DrawTitle(c, letters);
  if (title.empty()) return false;
  DrawFallingSnow(c, random, title);
  // The group's credit comes before its title, as it reads: small, above it, clear of
  // the moon.
  const std::string credit = "FROSTBYTE PRESENTS";
  DrawHalfText(c, font, (ArtWidth - static_cast<int>(credit.size()) * font.Width / 2) / 2, CreditTop, credit, 0,
               {5, 6, 7});
  const std::string press = "PRESS A KEY";
  DrawSmallText(c, font, (ArtWidth - static_cast<int>(press.size()) * font.Width) / 2, 181, press, 0,
                IntroGold);
  return true;
}

// ---- The group logo ----

// 0 black, 1-31 the night and its aurora, 32-63 ice, 64-79 gold.
const std::vector<uint8_t> LogoNight = ColourRange(1, 31);
// The three ranges do not overlap, which lets DrawFrozenLake tell ice, sky and gold apart by
// colour index alone.
const std::vector<uint8_t> LogoIce = ColourRange(32, 63);
const std::vector<uint8_t> LogoGold = ColourRange(64, 79);

constexpr int Horizon = 114;    // the far shore of the frozen lake
constexpr int LogoTop = 64;     // the letters' top row

void SetLogoColours(uint8_t* palette) {
  SetColour(palette, 0, {0, 0, 0});
  // The ranges here must match LogoNight, LogoIce and LogoGold, and the index tests in
  // DrawFrozenLake.
  BlendColours(palette, 1, 31, {{0, 0, 5}, {3, 2, 14}, {9, 5, 24}, {6, 18, 28}, {8, 36, 30}, {30, 58, 44}});
  BlendColours(palette, 32, 63, {{1, 4, 14}, {6, 16, 34}, {16, 34, 52}, {36, 52, 62}, {63, 63, 63}});
  BlendColours(palette, 64, 79, {{18, 8, 2}, {46, 26, 6}, {63, 48, 16}, {63, 62, 48}});
}

// Sky with aurora curtains, and golden stars.
void DrawAurora(Canvas& c, TitleRandom& random) {
  for (int y = 0; y < Horizon; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      double t = 0.05 + 0.22 * (y / static_cast<double>(Horizon));
      // The curtain's brightest row wanders between 17 and 59.
      double centre = 38 + 14 * std::sin(x / 43.0) + 7 * std::sin(x / 15.0 + 1.3);
      double below = y - centre;
      // The light drops to about a third within 7 rows below the centre but takes 26 rows above
      // it, which gives a sharp lower hem and long rays upwards.
      double curtain = below > 0 ? std::exp(-below / 7.0) : std::exp(below / 26.0);
      // The inner sine bends the phase, so the rays bunch up and spread out unevenly. The result
      // stays between 0.1 and 1.
      double rays = 0.55 + 0.3 * std::sin(x / 3.1 + std::sin(x / 11.0) * 3) +
                    0.15 * std::sin(x / 1.7);
      double fade = 0.5 + 0.5 * std::sin(x / 70.0 + 0.6);
      t += 0.85 * curtain * rays * (0.35 + 0.65 * fade);
      c.Pixels[y * ArtWidth + x] = ShadeAlong(x, y, t, LogoNight);
    }
  }
  for (int i = 0; i < 150; ++i) {
    int x = RandomBelow(random, ArtWidth);
    // Stops short of the shore, and uses gold from 68 up, leaving out the darkest four shades.
    int y = RandomBelow(random, Horizon - 6);
    Plot(c, x, y, static_cast<uint8_t>(68 + RandomBelow(random, 12)));
  }
}

// The letters: ice, bevelled, outlined, snowed on and hung with icicles. Gives the drawn
// logo (0 none, else its colour), or nothing when a big letter is missing.
std::vector<uint8_t> MakeIceLetters(const Letters& letters, TitleRandom& random) {
  bool ok = false;
  std::vector<uint8_t> mask = MaskLetters(letters, "FROSTBYTE", 9, LogoTop, 30, 4, 4, ok);
  if (!ok) return {};
  std::vector<double> light = LightBevel(mask, 4.0);
  std::vector<uint8_t> cap = FindSnowOn(mask);
  // Built apart from the canvas, so that DrawLogoLetters can cast a shadow from the whole shape,
  // icicles and snow included. 0 can mean "nothing" because all colours written here are 32 or
  // higher.
  std::vector<uint8_t> letter(ArtWidth * ArtHeight, 0);
  for (int y = 0; y < ArtHeight; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      if (mask[y * ArtWidth + x]) {
        double base = 0.78 - (y - LogoTop) / 40.0 * 0.5;
        double t = base + (light[y * ArtWidth + x] - 0.5) * 0.95;
        letter[y * ArtWidth + x] = ShadeAlong(x, y, t, LogoIce);
      } else if (IsInk(mask, x - 1, y) || IsInk(mask, x + 1, y) || IsInk(mask, x, y - 1) ||
                 IsInk(mask, x, y + 1)) {
        letter[y * ArtWidth + x] = 32;
      }
    }
  }
  // Icicles from the undersides.
  for (int x = 0; x < ArtWidth; ++x) {
    // Walks down the column to the first underside that wins the draw, then stops, so a column
    // starts at most one icicle. If an upper underside loses, a lower one still has its chance.
    for (int y = LogoTop; y < LogoTop + 44; ++y) {
      // Asks for two paper pixels below the ink, so a one-pixel notch grows no icicle. The draw is
      // last, so only true undersides use one up.
      if (IsInk(mask, x, y) && !IsInk(mask, x, y + 1) && !IsInk(mask, x, y + 2) && RandomBelow(random, 4) == 0) {
        int len = 2 + RandomBelow(random, 7);
        // Paints len + 1 pixels, 3 to 9 in all, growing darker towards the tip: for len 2 the
        // shades are about 0.73, 0.6 and 0.48.
        for (int d = 1; d <= len + 1; ++d) {
          double t = 0.85 - d / static_cast<double>(len + 2) * 0.5;
          if (y + d < ArtHeight) letter[(y + d) * ArtWidth + x] = ShadeAlong(x, y + d, t, LogoIce);
        }
        // Long icicles get a second, two-pixel column at the root, unless the letter itself
        // continues there. The scan ends at row 107, so y + 2 stays well above the canvas's lower
        // edge.
        if (len > 4 && x + 1 < ArtWidth && !IsInk(mask, x + 1, y + 1)) {
          letter[(y + 1) * ArtWidth + x + 1] = 44;
          letter[(y + 2) * ArtWidth + x + 1] = 40;
        }
        // Together with the loop's own step this skips the next column, so two icicles never start
        // side by side.
        ++x;
        break;
      }
    }
  }
  for (int y = 0; y < ArtHeight; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      if (cap[y * ArtWidth + x]) {
        bool bottom = y + 1 < ArtHeight && !cap[(y + 1) * ArtWidth + x];
        // Snow goes on last and covers letter, outline and icicles where they meet: 63 on top, 58
        // inside, 50 along the lower edge.
        letter[y * ArtWidth + x] = bottom ? 50 : (IsInk(cap, x, y - 1) ? 58 : 63);
      }
    }
  }
  return letter;
}

// The logo's shadow on the sky, then the logo itself.
void DrawLogoLetters(Canvas& c, const std::vector<uint8_t>& letter) {
  for (int y = 0; y < Horizon; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      // Tests for an empty pixel whose neighbour four up and four to the left belongs to the logo.
      // Only the sky takes a shadow; from Horizon down DrawFrozenLake repaints each row.
      if (!letter[y * ArtWidth + x] && x >= 4 && y >= 4 && letter[(y - 4) * ArtWidth + x - 4]) {
        c.Pixels[y * ArtWidth + x] = 1;
      }
    }
  }
  for (int i = 0; i < ArtWidth * ArtHeight; ++i) {
    if (letter[i]) c.Pixels[i] = letter[i];
  }
}

// The frozen lake: the logo mirrored, dimmed and rippled, over dark ice, behind a thin
// line of snow on the far shore.
void DrawFrozenLake(Canvas& c) {
  // Reads the picture above the shore straight from the canvas, so sky and letters must already be
  // there. The mirrored row is 224 - y with at most 2 rows of ripple: row 114 reads 112 at the
  // latest. No lake pixel is thus ever read back, and one buffer is enough.
  const int mirror = Horizon - 2;
  for (int y = Horizon; y < ArtHeight; ++y) {
    for (int x = 0; x < ArtWidth; ++x) {
      double depth = (y - Horizon) / static_cast<double>(ArtHeight - Horizon);
      double t = 0.06 + 0.12 * (1 - depth) + 0.03 * std::sin(y * 1.7 + x / 40.0);
      uint8_t col = ShadeAlong(x, y, t, LogoIce);
      int sy = 2 * mirror - y + static_cast<int>(std::lround(1.5 * std::sin(y * 0.9)));
      int sx = x + static_cast<int>(std::lround(2 * std::sin(y * 0.55)));
      if (sy >= 0 && sy < ArtHeight && sx >= 0 && sx < ArtWidth) {
        uint8_t src = c.Pixels[sy * ArtWidth + sx];
        // Ice colours are the letters. Their reflection weakens with depth: full white, 63, gives
        // 0.08 + 0.5 = 0.58 at the shore and 0.08 + 0.5 * 0.4 = 0.28 halfway down. Gold stars
        // match neither range and leave only dark ice.
        if (src >= 32 && src <= 63 && depth < 0.75) {
          double v = (src - 32) / 31.0;
          col = ShadeAlong(x, y, 0.08 + v * 0.5 * (1 - depth * 1.2), LogoIce);
        } else if (src >= 1 && src <= 31 && sy < Horizon && sy > 0 && depth < 0.5) {
          // the aurora, faintly
          double v = (src - 1) / 30.0;
          // Only the brighter part of the aurora shows; the ordinary night sky stays below the
          // limit and leaves the ice as it was.
          if (v > 0.45) col = ShadeAlong(x, y, v - 0.2, LogoNight);
        }
      }
      c.Pixels[y * ArtWidth + x] = col;
    }
  }
  for (int x = 0; x < ArtWidth; ++x) {
    for (int y = Horizon - 1; y < Horizon + 1; ++y) {
      // The line has two rows, a brighter one above the edge and a dimmer one on the ice, both
      // wavering by 0.2 along the shore.
      Plot(c, x, y, ShadeAlong(x, y, (y < Horizon ? 0.45 : 0.25) + 0.2 * std::sin(x / 9.0), LogoIce));
    }
  }
}

// Glints on the ice and on the letters.
void DrawGlints(Canvas& c) {
  // Column, row and arm length of each glint. The last two lie on the lake. As they are drawn
  // after it, the ones on the letters have no reflection.
  const int glints[][3] = {{14, 66, 5}, {75, 65, 3}, {118, 105, 4}, {170, 64, 5},
                           {226, 107, 3}, {262, 65, 4}, {306, 70, 5}, {48, 108, 3},
                           {140, 134, 2}, {250, 150, 2}};
  for (const auto& g : glints) {
    DrawSparkle(c, g[0], g[1], g[2], LogoGold);
  }
}

// The subjects from the back to the front; the generator's draws follow the same order.
bool DrawLogo(const Letters& letters, const FontFile& font, Canvas& c, uint8_t* palette) {
  // Has its own seed and generator, so changes to the title card's draws leave the logo as it is.
  TitleRandom random{7011990u};
  SetLogoColours(palette);
  DrawAurora(c, random);
  const std::vector<uint8_t> letter = MakeIceLetters(letters, random);
  if (letter.empty()) return false;
  DrawLogoLetters(c, letter);
  // Has to follow the aurora and the letters, which it mirrors, and come before the glints and the
  // text, which it would paint over or reflect.
  DrawFrozenLake(c);
  DrawGlints(c);
  const std::string presents = "PRESENTS";
  DrawSmallText(c, font, (ArtWidth - static_cast<int>(presents.size()) * font.Width) / 2, 176, presents, 0,
                LogoGold);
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

// Returns 0 on success or after a request for help, 2 for a wrong number of arguments, and 1 when
// reading, drawing or writing fails.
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
  FontFile font;
  std::string error;
  if (!LoadLetters(argv[1], letters)) return 1;
  // Unlike LoadLetters, this hands its message back in error, so it is printed here.
  if (!ReadFontFile(argv[2], font, error)) {
    std::fprintf(stderr, "titleart: %s\n", error.c_str());
    return 1;
  }
  const std::string dir = argv[3];
  Canvas intro, logo;
  // Room for 256 colours of three bytes. The entries a picture does not set stay black.
  std::vector<uint8_t> introColours(768, 0), logoColours(768, 0);
  // Both pictures are finished before either is written, so a missing big letter leaves no output
  // at all. If the second write fails, though, the first file is already there.
  if (!DrawIntro(letters, font, intro, introColours.data()) ||
      !DrawLogo(letters, font, logo, logoColours.data())) {
    return 1;
  }
  if (!WritePcx(dir + "/INTRO.PCX", intro.Pixels.data(), introColours.data(), error) ||
      !WritePcx(dir + "/TALVIKS.PCX", logo.Pixels.data(), logoColours.data(), error)) {
    std::fprintf(stderr, "titleart: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
