// fontbuild: a text pixel grid into the show's font file.
//
// The source holds directives, one a line, and glyphs:
//   size W H            glyph width and height (once, before the first glyph)
//   first C / last C    the codes the font covers (decimal)
//   ramp v0 ... v(H-1)  the value a '#' pixel takes in each row
//   bevel UP DOWN       added where a '#' has an empty pixel above or left of it,
//                       taken off where it has one below or right of it
//   shadow V            value of the drop shadow, one pixel down and right of each '#'
//   top V               the highest value shading may give a '#' (255 unless told)
//   glyph X             X is the character (or "space"); H rows of W pixels follow
// Pixels: '.' is 0 (background), '#' is shaded as above, 1-9 and A-F are set as they stand.
// Lines starting with "//" and blank lines between glyphs are skipped.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/artkit/WholeFile.h"

namespace {

void Usage(std::FILE* to) {
  std::fputs(
      "usage: fontbuild SOURCE.txt OUT.ZGF\n"
      "Builds a bitmap font file (first code, last code, width, height, then the\n"
      "glyphs column by column) from a text pixel grid. See the head of\n"
      "assets/font/THEFONT.txt for the source format.\n",
      to);
}

// What the source says, filled in by ParseSource and only read after that. A Width of 0 and codes
// of -1 mean "not given yet", which the order checks rely on.
struct Source {
  int Width = 0;
  int Height = 0;
  int FirstCode = -1;
  int LastCode = -1;
  std::vector<int> Ramp;
  int BevelUp = 0;
  int BevelDown = 0;
  int Shadow = 0;
  int Top = 255;
  // One grid of Width x Height characters per code, empty until defined.
  std::vector<std::vector<std::string>> Grids = std::vector<std::vector<std::string>>(256);
  // The line of each code's glyph, 0 until defined.
  std::vector<int> DefinedAt = std::vector<int>(256, 0);
};

// The source's path as the user typed it, for messages.
std::string SourcePath;

bool Fail(int line, const std::string& message) {
  if (line > 0) {
    std::fprintf(stderr, "fontbuild: %s:%d: %s\n", SourcePath.c_str(), line, message.c_str());
  } else {
    std::fprintf(stderr, "fontbuild: %s: %s\n", SourcePath.c_str(), message.c_str());
  }
  return false;
}

// Takes the rest of the line as decimal numbers. Each word must be used up whole, so "12x" fails,
// and the range test keeps the cast to int lossless. No words at all is a success with an empty
// list, so the caller must check the count.
bool ReadNumbers(std::istringstream& in, std::vector<int>& out) {
  out.clear();
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || v < -100000 || v > 100000) {
      return false;
    }
    out.push_back(static_cast<int>(v));
  }
  return true;
}

// Reads directives and glyphs in one pass, then makes the checks that need the whole source: size
// and codes given, total within bounds, no code left out. The rows of a glyph are pulled from the
// same stream inside its branch, so a blank or "//" line there is taken as a row and not skipped.
// The first fault ends the parse.
bool ParseSource(std::istream& in, Source& s) {
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    // The stream is binary, so a line ending in CR LF still carries its CR here.
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    if (text.empty() || text.rfind("//", 0) == 0) {
      continue;
    }
    std::istringstream words(text);
    std::string key;
    words >> key;
    std::vector<int> n;
    if (key == "glyph") {
      // The rest of the line with the spaces around it trimmed off, which is why the space
      // character itself has to be spelled out as a word.
      std::string rest = text.substr(5);
      size_t at = rest.find_first_not_of(' ');
      rest = at == std::string::npos ? "" : rest.substr(at);
      while (!rest.empty() && rest.back() == ' ') {
        rest.pop_back();
      }
      int code = -1;
      if (rest == "space") {
        code = 32;
      } else if (rest.size() == 1) {
        // Through unsigned char, so that a byte above 127 gives a code of 128 to 255 and not a
        // negative index.
        code = static_cast<unsigned char>(rest[0]);
      } else {
        return Fail(line, "glyph needs one character or \"space\", not \"" + rest + "\"");
      }
      if (s.Width == 0) {
        return Fail(line, "glyph before size");
      }
      if (s.FirstCode < 0 || s.LastCode < 0) {
        return Fail(line, "glyph before first and last");
      }
      if (code < s.FirstCode || code > s.LastCode) {
        return Fail(line, "glyph '" + rest + "' (code " + std::to_string(code) +
                              ") is outside first.." + std::to_string(s.LastCode));
      }
      // Lines count from 1, which leaves 0 free to mean undefined.
      if (s.DefinedAt[code] != 0) {
        return Fail(line, "glyph '" + rest + "' is defined twice (first at line " +
                              std::to_string(s.DefinedAt[code]) + ")");
      }
      s.DefinedAt[code] = line;
      // line moves on with each row read, but a glyph that is cut short is reported at its
      // heading.
      const int glyphLine = line;
      std::vector<std::string>& grid = s.Grids[code];
      for (int r = 0; r < s.Height; ++r) {
        std::string row;
        if (!std::getline(in, row)) {
          return Fail(glyphLine, "glyph '" + rest + "' ends after " + std::to_string(r) +
                                " of its " + std::to_string(s.Height) + " rows");
        }
        ++line;
        if (!row.empty() && row.back() == '\r') {
          row.pop_back();
        }
        // ShadeGlyph indexes the rows by Width without looking at their length, so a short row
        // must not get through.
        if (static_cast<int>(row.size()) != s.Width) {
          return Fail(line, "row has " + std::to_string(row.size()) + " pixels, the font is " +
                                std::to_string(s.Width) + " wide");
        }
        for (size_t k = 0; k < row.size(); ++k) {
          char c = row[k];
          bool ok = c == '.' || c == '#' || (c >= '1' && c <= '9') || (c >= 'A' && c <= 'F');
          if (!ok) {
            return Fail(line, std::string("pixel '") + c + "' in column " +
                                  std::to_string(k + 1) + " is not '.', '#', 1-9 or A-F");
          }
        }
        grid.push_back(row);
      }
    } else if (key == "size" || key == "first" || key == "last" || key == "ramp" ||
               key == "bevel" || key == "shadow" || key == "top") {
      if (!ReadNumbers(words, n)) {
        return Fail(line, key + ": the values must be whole numbers");
      }
      // Directives are closed once a glyph exists: a new size, for one, would leave the grids
      // already read with the wrong number of rows and columns.
      bool anyGlyph = false;
      for (int d : s.DefinedAt) {
        anyGlyph = anyGlyph || d != 0;
      }
      if (anyGlyph) {
        return Fail(line, key + " after the first glyph");
      }
      if (key == "size") {
        // Both go into single bytes of the font's header, hence 255 at most.
        if (n.size() != 2 || n[0] < 1 || n[0] > 255 || n[1] < 1 || n[1] > 255) {
          return Fail(line, "size needs a width and a height from 1 to 255");
        }
        s.Width = n[0];
        s.Height = n[1];
      } else if (key == "first" || key == "last") {
        if (n.size() != 1 || n[0] < 0 || n[0] > 255) {
          return Fail(line, key + " needs one code from 0 to 255");
        }
        (key == "first" ? s.FirstCode : s.LastCode) = n[0];
      } else if (key == "ramp") {
        if (s.Height == 0) {
          return Fail(line, "ramp before size");
        }
        if (static_cast<int>(n.size()) != s.Height) {
          return Fail(line, "ramp needs " + std::to_string(s.Height) + " values, one a row");
        }
        for (int v : n) {
          if (v < 0 || v > 255) {
            return Fail(line, "ramp values must be 0 to 255");
          }
        }
        s.Ramp = n;
      } else if (key == "bevel") {
        if (n.size() != 2 || n[0] < 0 || n[1] < 0 || n[0] > 255 || n[1] > 255) {
          return Fail(line, "bevel needs two values from 0 to 255");
        }
        s.BevelUp = n[0];
        s.BevelDown = n[1];
      } else {
        if (n.size() != 1 || n[0] < 0 || n[0] > 255) {
          return Fail(line, key + " needs one value from 0 to 255");
        }
        (key == "shadow" ? s.Shadow : s.Top) = n[0];
      }
    } else {
      return Fail(line, "unknown line \"" + text + "\"");
    }
  }
  if (s.Width == 0) {
    return Fail(0, "no size line");
  }
  if (s.FirstCode < 0 || s.LastCode < 0 || s.LastCode < s.FirstCode) {
    return Fail(0, "first and last must be given, first not above last");
  }
  // Without a ramp line a '#' starts from 15 in each row.
  if (s.Ramp.empty()) {
    s.Ramp.assign(s.Height, 15);
  }
  // Glyph bytes alone, without the four of the header: codes 32 to 126 at 8 x 16 make 95 x 128 =
  // 12160.
  long total = static_cast<long>(s.LastCode - s.FirstCode + 1) * s.Width * s.Height;
  if (total > 65535) {
    return Fail(0, "the glyphs need " + std::to_string(total) +
                       " bytes, more than the 65,535 a font may have");
  }
  // The glyphs are written back to back with no index, so a gap in the codes would have no way to
  // show in the font.
  for (int c = s.FirstCode; c <= s.LastCode; ++c) {
    if (s.DefinedAt[c] == 0) {
      return Fail(0, "no glyph for code " + std::to_string(c) +
                         (c > 32 && c < 127 ? std::string(" '") + static_cast<char>(c) + "'" : ""));
    }
  }
  return true;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The glyph's values, row by row.
std::vector<int> ShadeGlyph(const Source& s, const std::vector<std::string>& g) {
  // True for a '#' inside the grid only: beyond the edge counts as empty, and so do pixels set by
  // a digit or letter.
  auto body = [&](int k, int r) {
    return k >= 0 && r >= 0 && k < s.Width && r < s.Height && g[r][k] == '#';
  };
  std::vector<int> v(static_cast<size_t>(s.Width * s.Height), 0);
  for (int r = 0; r < s.Height; ++r) {
    for (int k = 0; k < s.Width; ++k) {
      char c = g[r][k];
      int value = 0;
      if (c == '#') {
        value = s.Ramp[r];
        // Above and left are tested first, so a '#' bare on both sides, as in a line one pixel
        // thick, is raised and never lowered. With a ramp value of 100 and "bevel 20 30", one bare
        // above gets 120, one bare only below gets 70, and one enclosed on all four sides keeps
        // 100.
        if (!body(k, r - 1) || !body(k - 1, r)) {
          value += s.BevelUp;
        } else if (!body(k, r + 1) || !body(k + 1, r)) {
          value -= s.BevelDown;
        }
        // Not below 1, since 0 is the background: a ramp value of 5 less a bevel of 20 gives -15
        // and ends as 1. A top of 0 counts as 1, so that the lower bound is not above the upper.
        value = Clamp(value, 1, s.Top < 1 ? 1 : s.Top);
      } else if (c >= '1' && c <= '9') {
        value = c - '0';
      } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
      } else if (body(k - 1, r - 1)) {
        // Only a '.' gets this far, so the shadow never covers a drawn pixel, and what would fall
        // outside the cell is lost.
        value = s.Shadow;
      }
      v[static_cast<size_t>(r * s.Width + k)] = value;
    }
  }
  return v;
}

}  // namespace

// Exits with 0 when done, 1 when the source or the output fails and 2 for wrong arguments. Nothing
// is written until the whole source has been parsed and shaded.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc != 3) {
    Usage(stderr);
    return 2;
  }
  SourcePath = argv[1];
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    Fail(0, "cannot open the file");
    return 1;
  }
  Source s;
  if (!ParseSource(in, s)) {
    return 1;
  }
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(s.FirstCode));
  out.push_back(static_cast<uint8_t>(s.LastCode));
  out.push_back(static_cast<uint8_t>(s.Width));
  out.push_back(static_cast<uint8_t>(s.Height));
  for (int c = s.FirstCode; c <= s.LastCode; ++c) {
    std::vector<int> v = ShadeGlyph(s, s.Grids[c]);
    // Turns the rows of ShadeGlyph into the font's columns. In an 8 x 16 glyph the pixel in column
    // 2, row 3 is read from v[3 x 8 + 2] = v[26] and becomes byte 2 x 16 + 3 = 35 of the glyph.
    for (int k = 0; k < s.Width; ++k) {
      for (int r = 0; r < s.Height; ++r) {
        out.push_back(static_cast<uint8_t>(v[static_cast<size_t>(r * s.Width + k)]));
      }
    }
  }
  std::string error;
  if (!WriteWholeFile(argv[2], out, error)) {
    std::fprintf(stderr, "fontbuild: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
