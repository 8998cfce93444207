// The marks' own small font (5 x 7, lower case, the digits and the few signs the marks
// use) and where they go.
#include "platform/backends/WindowMarks.h"

#include <algorithm>

namespace {

constexpr int GlyphWidth = 5, GlyphHeight = 7;
// One blank column parts neighbouring characters, so each takes 6 font pixels across.
constexpr int Advance = GlyphWidth + 1;

// A '#' in Rows is a lit pixel. MarkRectangles reads exactly GlyphWidth characters from each row,
// so no row may be shorter.
struct Glyph {
  char Character;
  const char* Rows[GlyphHeight];
};

constexpr Glyph Font[] = {
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'c', {".....", ".....", ".####", "#....", "#....", "#....", ".####"}},
    {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'g', {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'p', {".....", "####.", "#...#", "#...#", "####.", "#....", "#...."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
};

// Null for whatever the font lacks, which includes the space and capital letters.
const Glyph* GlyphOf(char c) {
  for (const Glyph& glyph : Font) {
    if (glyph.Character == c) return &glyph;
  }
  return nullptr;
}

// Pixels of the mark at scale s: text, its margin all round.
int TextWidth(size_t characters, int s) { return (Advance * static_cast<int>(characters) - 1) * s; }
int TextHeight(int s) { return GlyphHeight * s; }
int Margin(int s) { return 4 * s; }

}  // namespace

// Every scale is tried right of the picture before any is tried below it, so a small mark on the
// right wins over a larger one below. The box returned covers the text alone; the margin is only
// kept free around it.
MarkPlace PlaceMark(int outputWidth, int outputHeight, ViewRect picture, size_t characters) {
  MarkPlace none{{0, 0, 0, 0}, 0};
  // The limit also keeps the widths well within an int: 200 characters at scale 4 come to (6 * 200
  // - 1) * 4 = 4796 pixels.
  if (characters == 0 || characters > 200) return none;
  // Large enough to read from a sofa, never large: at most 1 / 360 of the height a pixel.
  int largest = std::clamp(outputHeight / 360, 1, 4);
  // Zero or less when the picture reaches the output's edge; the fit tests below then fail by
  // themselves.
  int right = outputWidth - (picture.X + picture.Width);
  int below = outputHeight - (picture.Y + picture.Height);
  // Largest scale first, so the first that fits is the best. Take a 1920 x 1080 output, a 1440
  // wide picture at X 240 and "paused": the scale is 3, the text 105 x 21 and the margin 12. The
  // border is 240 wide and 129 are needed, so the box goes to x = 1680 + 67 = 1747, y = 1080 - 12
  // - 21 = 1047.
  for (int s = largest; s >= 1; --s) {
    int width = TextWidth(characters, s), height = TextHeight(s), margin = Margin(s);
    if (width + 2 * margin <= right && height + 2 * margin <= outputHeight) {
      // Centred across the border, and one margin above the output's bottom edge.
      int x = picture.X + picture.Width + (right - width) / 2;
      return MarkPlace{{x, outputHeight - margin - height, width, height}, s};
    }
  }
  for (int s = largest; s >= 1; --s) {
    int width = TextWidth(characters, s), height = TextHeight(s), margin = Margin(s);
    if (width + 2 * margin <= outputWidth && height + 2 * margin <= below) {
      // The other way round from the right border: centred in the height of the strip, one margin
      // from the output's right edge.
      int y = picture.Y + picture.Height + (below - height) / 2;
      return MarkPlace{{outputWidth - margin - width, y, width, height}, s};
    }
  }
  return none;
}

std::vector<ViewRect> MarkRectangles(const std::string& text, const MarkPlace& place) {
  std::vector<ViewRect> rectangles;
  // PlaceMark's answer for no room has scale 0 and draws nothing.
  if (place.Scale <= 0) return rectangles;
  const int s = place.Scale;
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = GlyphOf(text[i]);
    if (glyph == nullptr) continue;
    // Taken from the index, not from what was drawn, so a character without a glyph still leaves
    // its gap.
    int left = place.Box.X + static_cast<int>(i) * Advance * s;
    for (int row = 0; row < GlyphHeight; ++row) {
      // The loop header has no step: an unlit pixel moves on by one, a run jumps to its end.
      for (int column = 0; column < GlyphWidth;) {
        if (glyph->Rows[row][column] != '#') {
          ++column;
          continue;
        }
        // One past the last lit pixel. "##.#." gives two rectangles, columns 0 to 1 and column 3;
        // at scale 3 they are 6 x 3 and 3 x 3 pixels.
        int end = column;
        while (end < GlyphWidth && glyph->Rows[row][end] == '#') ++end;
        rectangles.push_back(ViewRect{left + column * s, place.Box.Y + row * s, (end - column) * s, s});
        column = end;
      }
    }
  }
  return rectangles;
}
