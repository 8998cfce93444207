// fontbuild: its sources round trip through our font loader, its shading follows its
// rules, and each fault in a source is named with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ArtkitSupport.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "screen/Font.h"
#include "support/Files.h"
#include "support/RunProgram.h"

namespace {

// These tests run the fontbuild program on small text sources and check either the font it writes
// or the fault it reports. A source goes through Build into the test's folder and then through the
// tool. On success LoadFont reads the result back, so builder and loader are checked against each
// other. Two tests compare every pixel with values worked out by hand, and the others look at exit
// codes and at pieces of the error text. A file name is reused between runs, so a test that builds
// in a loop has to clear the output itself.
class FontBuild : public PlainFilesTest {
 protected:
  FontBuild() : PlainFilesTest("artkit-font") {}
  // Overwrites the source of an earlier call but leaves any earlier OUT.ZGF in place. The caller
  // must look at ExitCode before loading the font.
  ProgramResult Build(const std::string& source) {
    WriteFileBytes(Dir + "/font.txt", std::vector<uint8_t>(source.begin(), source.end()));
    return RunProgram(BuiltTool("fontbuild"), {Dir + "/font.txt", Dir + "/OUT.ZGF"});
  }
};

// The value a source character stands for: '7' gives 7 and 'B' gives 11. The '.' of an empty pixel
// falls through to 0, which is what the font holds there.
int HexValue(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

TEST_F(FontBuild, ExplicitValuesRoundTripColumnByColumn) {
  // Three glyphs 5 wide and 3 high, every pixel a different explicit value or empty.
  const std::vector<std::vector<std::string>> glyphs = {
      {"12345", "6789A", "BCDEF"},
      {"F.E.D", ".C.B.", "A.9.8"},
      {".....", "..7..", "....."},
  };
  std::ostringstream src;
  // The comment line and the blank lines are part of the test: the builder has to pass over them.
  src << "// a test font\nsize 5 3\nfirst 65\nlast 67\n\n";
  for (size_t g = 0; g < glyphs.size(); ++g) {
    // Glyph letters start at 'A', code 65, to agree with the first and last lines above.
    src << "glyph " << static_cast<char>('A' + g) << "\n";
    for (const std::string& row : glyphs[g]) src << row << "\n";
    src << "\n";
  }
  ProgramResult r = Build(src.str());
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;

  Font font{};
  LoadFont(font, "OUT.ZGF");
  EXPECT_EQ(font.FirstChar, 65);
  EXPECT_EQ(font.LastChar, 67);
  EXPECT_EQ(font.Width, 5);
  EXPECT_EQ(font.Height, 3);
  for (size_t g = 0; g < glyphs.size(); ++g) {
    for (int k = 0; k < 5; ++k) {
      for (int row = 0; row < 3; ++row) {
        // Glyphs are stored one after another, 15 bytes each, and within a glyph column by column
        // from the top. Glyph 1, column 2, row 0 is at 15 + 6 + 0 = 21 and must hold 14, the 'E'
        // of "F.E.D".
        EXPECT_EQ(font.Glyphs[g * 15 + k * 3 + row], HexValue(glyphs[g][row][k]))
            << "glyph " << g << " column " << k << " row " << row;
      }
    }
  }
  // One byte for each pixel and four bytes besides, 49 in all; anything extra in the file would
  // show here.
  EXPECT_EQ(std::filesystem::file_size(Dir + "/OUT.ZGF"), 4u + 3 * 15);
  FreeFont(font);
}

TEST_F(FontBuild, ShadedPixelsFollowRampBevelAndShadow) {
  // One ramp value for each of the six rows. Only rows 1 to 3 have a '#', so 6, 7 and 8 are the
  // ones that reach the result.
  const int ramp[6] = {3, 6, 7, 8, 9, 4};
  const int up = 4, down = 2, shadow = 1, top = 10;
  const std::vector<std::string> rows = {"......", ".###..", ".###..", ".###..", "......", "......"};
  std::ostringstream src;
  src << "size 6 6\nfirst 48\nlast 48\nramp";
  for (int v : ramp) src << " " << v;
  src << "\nbevel " << up << " " << down << "\nshadow " << shadow << "\ntop " << top << "\nglyph 0\n";
  for (const std::string& row : rows) src << row << "\n";
  ProgramResult r = Build(src.str());
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  Font font{};
  LoadFont(font, "OUT.ZGF");
  // The same column order as above with six rows to a column; the font has a single glyph, so no
  // glyph offset is needed.
  auto at = [&](int k, int row) { return static_cast<int>(font.Glyphs[k * 6 + row]); };
  // Row by row. A '#' takes its row's ramp value; with an empty pixel above or left it is
  // lit by 4 (and that wins over a darkening), with one below or right it loses 2; no
  // '#' goes above the top of 10. The shadow falls one down and right of each '#'.
  const int expected[6][6] = {
      {0, 0, 0, 0, 0, 0},
      {0, 10, 10, 10, 0, 0},   // 6 + 4 = 10 along the top
      {0, 10, 7, 5, 1, 0},     // 7 + 4 held to 10; 7 plain; 7 - 2 at the right edge
      {0, 10, 6, 6, 1, 0},     // 8 + 4 held to 10; 8 - 2 along the foot
      {0, 0, 1, 1, 1, 0},
      {0, 0, 0, 0, 0, 0},
  };
  // The shadow shows only where the source is empty: the one cast by column 1, row 1 would land on
  // column 2, row 2, which is itself a '#' and keeps its 7.
  for (int row = 0; row < 6; ++row) {
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(at(k, row), expected[row][k]) << "column " << k << " row " << row;
    }
  }
  FreeFont(font);
}

// One faulty source and the report it must bring; Name only labels the case in a failure.
struct BadSource {
  const char* Name;
  const char* Text;
  int Line;              // 0: a fault of the whole file
  const char* Message;
};

TEST_F(FontBuild, FaultsAreNamedWithTheirLine) {
  // Where a glyph ends early, the line expected is that of its glyph line, not of its last row.
  // The "too big" source asks for 256 glyphs of 256 pixels, 65,536 bytes before anything else is
  // counted, so it is refused without a single glyph being given.
  const BadSource cases[] = {
      {"unknown line", "size 2 2\nfirst 65\nlast 65\nwobble 3\n", 4, "unknown line"},
      {"row too short", "size 2 2\nfirst 65\nlast 65\nglyph A\n##\n#\n", 6, "row has 1 pixels"},
      {"bad pixel", "size 2 2\nfirst 65\nlast 65\nglyph A\n#x\n..\n", 5, "pixel 'x' in column 2"},
      {"twice", "size 1 1\nfirst 65\nlast 65\nglyph A\n#\nglyph A\n#\n", 6, "defined twice (first at line 4)"},
      {"outside", "size 1 1\nfirst 65\nlast 65\nglyph B\n#\n", 4, "outside"},
      {"missing glyph", "size 1 1\nfirst 65\nlast 66\nglyph A\n#\n", 0, "no glyph for code 66 'B'"},
      {"ends early", "size 2 3\nfirst 65\nlast 65\nglyph A\n##\n", 4, "ends after 1 of its 3 rows"},
      {"size after glyph", "size 1 1\nfirst 65\nlast 66\nglyph A\n#\nsize 2 2\n", 6, "after the first glyph"},
      {"glyph before size", "first 65\nlast 65\nglyph A\n#\n", 3, "glyph before size"},
      {"ramp length", "size 2 3\nramp 1 2\n", 2, "ramp needs 3 values"},
      {"not a number", "size 2 x\n", 1, "whole numbers"},
      {"too big", "size 16 16\nfirst 0\nlast 255\n", 0, "more than the 65,535"},
      {"no size", "first 1\nlast 2\n", 0, "no size line"},
  };
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without this, a file left by one case would make the check at the end of the following cases
    // fail too.
    std::filesystem::remove(Dir + "/OUT.ZGF");
    ProgramResult r = Build(c.Text);
    EXPECT_EQ(r.ExitCode, 1);
    std::string where = Dir + "/font.txt:" + (c.Line > 0 ? std::to_string(c.Line) + ":" : "");
    EXPECT_NE(r.Errors.find("fontbuild: " + where), std::string::npos) << r.Errors;
    EXPECT_NE(r.Errors.find(c.Message), std::string::npos) << r.Errors;
    EXPECT_FALSE(std::filesystem::exists(Dir + "/OUT.ZGF"));
  }
}

TEST_F(FontBuild, HelpUsageAndFiles) {
  ProgramResult help = RunProgram(BuiltTool("fontbuild"), {"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Output.find("usage: fontbuild"), std::string::npos);
  // A wrong number of arguments exits with 2, which sets it apart from the 1 of a file that cannot
  // be read, built or written.
  EXPECT_EQ(RunProgram(BuiltTool("fontbuild"), {"one"}).ExitCode, 2);
  ProgramResult missing = RunProgram(BuiltTool("fontbuild"), {Dir + "/none.txt", Dir + "/O.ZGF"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Errors.find("cannot open"), std::string::npos);
  // A complete, valid source of one pixel, so that the output path is the only thing that can
  // fail.
  WriteFileBytes(Dir + "/ok.txt", {'s', 'i', 'z', 'e', ' ', '1', ' ', '1', '\n', 'f', 'i', 'r', 's',
                                   't', ' ', '6', '5', '\n', 'l', 'a', 's', 't', ' ', '6', '5', '\n',
                                   'g', 'l', 'y', 'p', 'h', ' ', 'A', '\n', '#', '\n'});
  ProgramResult unwritable =
      RunProgram(BuiltTool("fontbuild"), {Dir + "/ok.txt", Dir + "/no/such/dir/O.ZGF"});
  EXPECT_EQ(unwritable.ExitCode, 1);
  EXPECT_NE(unwritable.Errors.find("cannot create"), std::string::npos);
}

}  // namespace
