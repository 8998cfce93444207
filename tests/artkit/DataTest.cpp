// The data the build makes: the two link files hold the right entries, byte for byte
// the files our tools made; the pictures keep to the colours that are ever visible; the
// font and the texts are what the scrollers can show; the same sources give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ArtkitSupport.h"
#include "demo/VillageLayout.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "screen/Font.h"
#include "screen/Pcx.h"
#include "screen/Scroller.h"
#include "demo/Events.h"
#include "demo/Scenes.h"
#include "support/Files.h"
#include "support/ForkRun.h"
#include "support/MachineReset.h"
#include "support/RunProgram.h"

namespace {

const std::string IntroDat = std::string(XMAS_BUILD_DIR) + "/INTRO.DAT";
const std::string BrimwelDat = std::string(XMAS_BUILD_DIR) + "/BRIMWEL.DAT";

class Data : public ::testing::Test {
 protected:
  void SetUp() override {
    DosSetDataDirectory("");
    LinkFileName.clear();
    HeapReset();
  }
  void TearDown() override {
    DosCloseAll();
    LinkFileName.clear();
    HeapReset();
  }
};

std::vector<std::string> EntryNames(const std::string& link) {
  std::vector<std::string> names;
  uint16_t n = LinkEntryCount(link);
  for (uint16_t i = 1; i <= n; ++i) names.push_back(LinkEntryName(link, i));
  return names;
}

// The bytes of a datafile as the link file holds them.
std::vector<uint8_t> Entry(const std::vector<uint8_t>& link, const std::string& linkPath,
                           const std::string& name) {
  int32_t offset = DatafileOffset(linkPath, name);
  int32_t size = DatafileSize(linkPath, name);
  size_t start = link.size() - static_cast<size_t>(offset);
  return std::vector<uint8_t>(link.begin() + static_cast<long>(start),
                              link.begin() + static_cast<long>(start + static_cast<size_t>(size)));
}

TEST_F(Data, LinkFilesListTheirEntriesInOrder) {
  EXPECT_EQ(EntryNames(IntroDat), std::vector<std::string>{"INTRO.PCX"});
  EXPECT_EQ(EntryNames(BrimwelDat),
            (std::vector<std::string>{"TALVIKS.PCX", "HOMVERD.PCX", "ANIM1.PCX", "THEFONT.ZGF",
                                      "SCROLL1.TXT", "SCROLL2.TXT"}));
  ProgramResult listed = RunProgram(BuiltTool("linktool"), {"list", BrimwelDat});
  EXPECT_EQ(listed.ExitCode, 0) << listed.Errors;
  for (const char* name : {"TALVIKS.PCX", "HOMVERD.PCX", "ANIM1.PCX", "THEFONT.ZGF",
                           "SCROLL1.TXT", "SCROLL2.TXT"}) {
    EXPECT_NE(listed.Output.find(name), std::string::npos) << name;
  }
}

TEST_F(Data, EachLinkFileStartsWithItsModuleAndHoldsTheBuiltFiles) {
  struct Packed {
    std::string Link;
    std::string Module;
    std::vector<std::pair<std::string, std::string>> Files;   // entry, file it came from
  };
  const std::vector<Packed> packs = {
      {IntroDat, BuiltData("music/INTRO.MOD"), {{"INTRO.PCX", BuiltData("INTRO.PCX")}}},
      {BrimwelDat, BuiltData("music/MAIN.MOD"),
       {{"TALVIKS.PCX", BuiltData("TALVIKS.PCX")},
        {"HOMVERD.PCX", BuiltData("HOMVERD.PCX")},
        {"ANIM1.PCX", BuiltData("ANIM1.PCX")},
        {"THEFONT.ZGF", BuiltData("THEFONT.ZGF")},
        {"SCROLL1.TXT", SourceFile("assets/text/SCROLL1.TXT")},
        {"SCROLL2.TXT", SourceFile("assets/text/SCROLL2.TXT")}}},
  };
  for (const Packed& p : packs) {
    SCOPED_TRACE(p.Link);
    std::vector<uint8_t> link = ReadFileBytes(p.Link);
    std::vector<uint8_t> module = ReadFileBytes(p.Module);
    ASSERT_GT(module.size(), 1084u);
    ASSERT_GT(link.size(), module.size());
    EXPECT_TRUE(std::equal(module.begin(), module.end(), link.begin())) << "module at 0";
    EXPECT_EQ(std::string(module.begin() + 1080, module.begin() + 1084), "M.K.");
    for (const auto& [name, file] : p.Files) {
      SCOPED_TRACE(name);
      std::vector<uint8_t> built = ReadFileBytes(file);
      ASSERT_FALSE(built.empty());
      EXPECT_EQ(Entry(link, p.Link, name), built);
      // Every datafile lies after the module, before the directory.
      EXPECT_GE(link.size() - static_cast<size_t>(DatafileOffset(p.Link, name)), module.size());
    }
  }
}

// Loads a picture from its link file as the show does.
std::vector<uint8_t> LoadFrom(const std::string& link, const std::string& name) {
  LinkFileName = link;
  Picture picture = nullptr;
  LoadPCX(picture, name);
  std::vector<uint8_t> block(picture, picture + PictureBytes);
  FreePicture(picture);
  LinkFileName.clear();
  return block;
}

struct Visible {
  const char* Link;
  const char* Name;
  int Last;        // highest colour that is ever shown
  int MinColours;  // a rich picture uses most of them
};

TEST_F(Data, PicturesUseOnlyTheColoursTheirFadesShow) {
  const Visible cases[] = {{"INTRO.DAT", "INTRO.PCX", 15, 14}, {"BRIMWEL.DAT", "TALVIKS.PCX", 79, 60}};
  for (const Visible& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> block = LoadFrom(std::string(XMAS_BUILD_DIR) + "/" + c.Link, c.Name);
    std::set<int> used;
    int above = 0;
    for (int i = 0; i < ScreenBytes; ++i) {
      used.insert(block[768 + i]);
      if (block[768 + i] > c.Last) ++above;
    }
    EXPECT_EQ(above, 0) << "pixels in colours that stay black";
    EXPECT_GE(static_cast<int>(used.size()), c.MinColours);
    // Every colour the picture uses is a colour: no two used entries alike, none all black
    // but colour 0.
    for (int colour : used) {
      if (colour == 0) continue;
      int sum = block[colour * 3] + block[colour * 3 + 1] + block[colour * 3 + 2];
      EXPECT_GT(sum, 0) << "colour " << colour << " is black";
    }
  }
}

// The group's credit reads before the title, as credits do: "FROSTBYTE PRESENTS" in
// small snow-white letters (colours 5 to 7) stands above the gold title (10 to 14). The
// credit is found as a band of eight rows in which at least 15 letters stand apart (runs
// of columns with two or more such pixels), clear of the snow on the title's letters;
// stars and snowflakes make no such band.
TEST_F(Data, TheTitleCardCreditsTheGroupAboveItsTitle) {
  std::vector<uint8_t> block = LoadFrom(std::string(XMAS_BUILD_DIR) + "/INTRO.DAT", "INTRO.PCX");
  auto pixel = [&](int x, int y) { return block[768 + y * 320 + x]; };
  int titleTop = -1;
  for (int y = 0; y < 200 && titleTop < 0; ++y) {
    int gold = 0;
    for (int x = 0; x < 320; ++x) gold += pixel(x, y) >= 10 && pixel(x, y) <= 14;
    if (gold >= 20) titleTop = y;
  }
  ASSERT_GT(titleTop, 8) << "no title";
  int creditTop = -1;
  // The snow on the title's letters lies in the rows just over its gold: leave them out.
  for (int y0 = 0; y0 + 8 <= titleTop - 6 && creditTop < 0; ++y0) {
    int letters = 0;
    bool inLetter = false;
    for (int x = 0; x < 320; ++x) {
      int white = 0;
      for (int y = y0; y < y0 + 8; ++y) white += pixel(x, y) >= 5 && pixel(x, y) <= 7;
      if (white >= 2 && !inLetter) ++letters;
      inLetter = white >= 2;
    }
    if (letters >= 15) creditTop = y0;
  }
  RecordProperty("credit_top", creditTop);
  RecordProperty("title_top", titleTop);
  EXPECT_GE(creditTop, 0) << "no credit above the title (its top at row " << titleTop << ")";
}

TEST_F(Data, ImageMagickReadsOurPicturesAsOurLoaderDoes) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  for (const char* name : {"INTRO.PCX", "TALVIKS.PCX"}) {
    SCOPED_TRACE(name);
    DosSetDataDirectory(BuiltData(""));
    Picture picture = nullptr;
    LoadPCX(picture, name);
    std::vector<uint8_t> rgb = ConvertToRgb(BuiltData(name));
    ASSERT_EQ(rgb.size(), 64000u * 3);
    int wrong = 0;
    for (int i = 0; i < ScreenBytes; ++i) {
      const uint8_t index = picture[768 + i];
      for (int ch = 0; ch < 3; ++ch) {
        if ((rgb[i * 3 + ch] >> 2) != picture[index * 3 + ch]) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    FreePicture(picture);
  }
}

TEST_F(Data, TheBandRampsBrightenWithTheGlyphValue) {
  // The font's shading means higher value = brighter: the background's two band ramps
  // must agree, or the letters come out as negatives.
  std::vector<uint8_t> block = LoadFrom(BrimwelDat, "HOMVERD.PCX");
  for (int band : {48, 64}) {
    SCOPED_TRACE(band);
    int previous = -1;
    for (int v = 1; v <= 15; ++v) {
      int c = band + v;
      int light = block[c * 3] * 3 + block[c * 3 + 1] * 6 + block[c * 3 + 2];
      EXPECT_GE(light, previous) << "value " << v;
      previous = light;
    }
    int first = block[(band + 1) * 3] * 3 + block[(band + 1) * 3 + 1] * 6 + block[(band + 1) * 3 + 2];
    EXPECT_GT(previous, first) << "a ramp that does not rise";
  }
}

TEST_F(Data, TheFontCoversTheScrollersCodesReadably) {
  LinkFileName = BrimwelDat;
  Font font{};
  LoadFont(font, "THEFONT.ZGF");
  ASSERT_EQ(font.FirstChar, 32);
  ASSERT_EQ(font.LastChar, 90);
  ASSERT_EQ(font.Width, 16);
  ASSERT_EQ(font.Height, 16);
  const int glyphBytes = 256;
  std::set<std::vector<uint8_t>> seen;
  for (int code = 32; code <= 90; ++code) {
    SCOPED_TRACE(std::string(1, static_cast<char>(code)));
    const uint8_t* g = font.Glyphs + (code - 32) * glyphBytes;
    std::vector<uint8_t> glyph(g, g + glyphBytes);
    int lit = 0;
    int top = 0;
    for (uint8_t v : glyph) {
      EXPECT_LE(v, 15) << "a value past the band's ramp";
      if (v != 0) ++lit;
      if (v > top) top = v;
    }
    bool cap = code == ';' || code == '<';
    if (code == ' ') {
      EXPECT_EQ(lit, 0);
      continue;
    }
    EXPECT_TRUE(seen.insert(glyph).second) << "two glyphs alike";
    if (cap) {
      EXPECT_GE(lit, 60) << "an end cap should be a solid ornament";
    } else if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
      EXPECT_GE(lit, 50) << "a bold letter";
      EXPECT_GE(top, 12) << "bright enough to read";
      // The bottom scroller moves 3 pixels a step and never shows column 15.
      for (int r = 0; r < 16; ++r) EXPECT_EQ(g[15 * 16 + r], 0) << "row " << r;
    }
  }
  FreeFont(font);
}

TEST_F(Data, TheCandyCaneIsRedAndWhiteInBothBands) {
  // The cane is drawn in glyph values like every glyph, so each band's ramp colours it:
  // the values it is drawn in must be red and white in the ice band and in the ember
  // band alike, and no other glyph may take the cane's reds.
  std::vector<uint8_t> palette = LoadFrom(BrimwelDat, "HOMVERD.PCX");
  LinkFileName = BrimwelDat;
  Font font{};
  LoadFont(font, "THEFONT.ZGF");
  auto value = [&](int code, int k, int r) { return font.Glyphs[(code - 32) * 256 + k * 16 + r]; };
  const std::set<int> reds = {2, 4}, whites = {14, 15};
  int red = 0, white = 0;
  for (int k = 0; k < 16; ++k)
    for (int r = 0; r < 16; ++r) {
      int v = value('<', k, r);
      red += reds.count(v) ? 1 : 0;
      white += whites.count(v) ? 1 : 0;
      EXPECT_TRUE(v <= 1 || reds.count(v) || whites.count(v)) << "value " << v << " at " << k << "," << r;
    }
  EXPECT_GE(red, 25);
  EXPECT_GE(white, 25);
  for (int band : {48, 64}) {
    SCOPED_TRACE(band);
    for (int v : reds) {
      const uint8_t* c = &palette[(band + v) * 3];
      EXPECT_GE(c[0], 24) << "value " << v;
      EXPECT_GE(c[0], 3 * c[1]) << "value " << v << " is not red";
      EXPECT_GE(c[0], 3 * c[2]) << "value " << v << " is not red";
    }
    for (int v : whites) {
      const uint8_t* c = &palette[(band + v) * 3];
      int low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
      EXPECT_GE(low, 40) << "value " << v << " is not white";
      EXPECT_LE(high - low, 20) << "value " << v << " is tinted, not white";
    }
  }
  for (int code = 32; code <= 90; ++code) {
    if (code == '<') continue;
    for (int k = 0; k < 16; ++k)
      for (int r = 0; r < 16; ++r)
        EXPECT_EQ(reds.count(value(code, k, r)), 0u) << "'" << static_cast<char>(code) << "' takes the cane's red";
  }
  FreeFont(font);
}

TEST_F(Data, NarrowPunctuationSitsByItsWord) {
  // The scroller gives every character a 16-pixel cell. A mark that follows a word keeps
  // its ink at the cell's left, where the word's last letter ends; an opening bracket
  // keeps it at the right, by the word it opens. The apostrophe, between two letters,
  // keeps it in the middle, so neither gap beside it opens into a word space (it left
  // 12 pixels before the next letter at the cell's left).
  LinkFileName = BrimwelDat;
  Font font{};
  LoadFont(font, "THEFONT.ZGF");
  struct Mark {
    char Code;
    int FirstColumn, LastColumn;   // where its ink (values above the shadow's 1) may lie
  };
  const Mark marks[] = {{'.', 0, 5}, {',', 0, 5}, {'!', 0, 5}, {':', 0, 5}, {'\'', 5, 9}, {')', 0, 6}, {'(', 7, 13}};
  for (const Mark& m : marks) {
    SCOPED_TRACE(std::string(1, m.Code));
    int ink = 0;
    for (int k = 0; k < 16; ++k)
      for (int r = 0; r < 16; ++r) {
        if (font.Glyphs[(m.Code - 32) * 256 + k * 16 + r] <= 1) continue;
        ++ink;
        EXPECT_GE(k, m.FirstColumn);
        EXPECT_LE(k, m.LastColumn);
      }
    EXPECT_GT(ink, 0);
  }
  FreeFont(font);
}

TEST_F(Data, ScrollTextsShowOnlyWhatTheFontDrawsAndFitTheHeap) {
  size_t total = 0;
  for (const char* name : {"SCROLL1.TXT", "SCROLL2.TXT"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> text = ReadFileBytes(SourceFile(std::string("assets/text/") + name));
    ASSERT_GE(text.size(), 300u);
    EXPECT_LE(text.size(), 6000u);
    total += text.size();
    EXPECT_EQ(text[0], ' ') << "byte 0 is never shown";
    // The last words leave the band (288 pixels between the caps, 18 characters)
    // before the first come round again.
    size_t gap = 0;
    while (gap < text.size() && text[text.size() - 1 - gap] == ' ') ++gap;
    EXPECT_GE(gap, 18u) << "the text runs straight into its own start";
    for (size_t i = 0; i < text.size(); ++i) {
      uint8_t c = text[i];
      ASSERT_TRUE(c >= 32 && c <= 90 && c != ';' && c != '<')
          << "byte " << i << " (" << static_cast<int>(c) << ")";
    }
    // Loaded as the show loads it, nothing is turned into a space.
    LinkFileName = BrimwelDat;
    ScrollText loaded = nullptr;
    LoadScrollText(loaded, name);
    EXPECT_TRUE(std::equal(text.begin(), text.end(), loaded));
    EXPECT_EQ(loaded[text.size()], 0);
  }
  EXPECT_LT(total, 10000u);
}

TEST_F(Data, TheWholeMainSceneFitsTheHeapWithRoomToSpare) {
  // The opening scenes free their pictures, so the main scene starts with an empty heap.
  ChildResult r = RunInChild([] {
    ResetMachine();
    LinkFileName = BrimwelDat;
    SetUpMainScene();
    std::printf("free %zu\n", HeapBytesFree());
    std::fflush(stdout);
  });
  ASSERT_TRUE(r.Exited);
  ASSERT_EQ(r.ExitCode, 99) << "the set-up ended the program: " << r.Output;
  size_t free = 0;
  ASSERT_EQ(std::sscanf(r.Output.c_str() + r.Output.find("free "), "free %zu", &free), 1) << r.Output;
  RecordProperty("heap_free_bytes", static_cast<int>(free));
  // Room for a longer greeting or a bigger frame without a rebuild of the budget.
  EXPECT_GE(free, 4000u);
}

TEST_F(Data, TheShowCutsEachFrameWhereTheArtistDrewIt) {
  // The art tool draws the sheet by the village's layout and places frames by FrameSpot;
  // the show cuts it with its own cursor. Set the scene up from the built link file and
  // hold every animation against the layout and against the sheet's pixels at the places
  // FrameSpot gives.
  ChildResult r = RunInChild([] {
    ResetMachine();
    LinkFileName = BrimwelDat;
    SetUpMainScene();
    int checked = 0;
    for (const AnimationLayout& a : VillageLayout) {
      const Animation& m = SceneAnimation(a.Which);
      if (m.X != a.X || m.Y != a.Y || m.Delay != a.Delay || m.LastFrame != a.Frames - 1 ||
          m.Width != a.Width || m.Height != a.Height || (m.Mode == 1) != (a.Mode == 1) ||
          (m.Once == 1) != (a.Once == 1)) {
        std::printf("record %s\n", a.Name);
        continue;
      }
      for (int f = 0; f < a.Frames; ++f) {
        SheetSpot spot = FrameSpot(a, f);
        for (int row = 0; row < a.Height; ++row) {
          const uint8_t* cut = m.Frames + f * m.FrameSize + row * a.Width;
          const uint8_t* drawn = SpriteSheet + 768 + (spot.Y + row) * 320 + spot.X;
          if (!std::equal(cut, cut + a.Width, drawn)) {
            std::printf("frame %s %d row %d\n", a.Name, f, row);
            row = a.Height;
            f = a.Frames;
          }
        }
      }
      ++checked;
    }
    std::printf("checked %d\n", checked);
    std::fflush(stdout);
  });
  ASSERT_TRUE(r.Exited);
  ASSERT_EQ(r.ExitCode, 99) << "the set-up ended the program: " << r.Output;
  EXPECT_EQ(r.Output, "checked 17\n");
}

TEST_F(Data, TheSameSourcesGiveTheSameBytes) {
  std::string dir = MakeTempDirectory("artkit-again");
  ProgramResult font = RunProgram(BuiltTool("fontbuild"),
                                  {SourceFile("assets/font/THEFONT.txt"), dir + "/THEFONT.ZGF"});
  ASSERT_EQ(font.ExitCode, 0) << font.Errors;
  ProgramResult art = RunProgram(BuiltTool("titleart"),
                                 {SourceFile("assets/title/LETTERS.txt"), dir + "/THEFONT.ZGF", dir});
  ASSERT_EQ(art.ExitCode, 0) << art.Errors;
  ProgramResult scene = RunProgram(BuiltTool("sceneart"), {dir});
  ASSERT_EQ(scene.ExitCode, 0) << scene.Errors;
  for (const char* name : {"THEFONT.ZGF", "INTRO.PCX", "TALVIKS.PCX", "HOMVERD.PCX", "ANIM1.PCX"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> again = ReadFileBytes(dir + "/" + name);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again, ReadFileBytes(BuiltData(name)));
  }
  RemoveDirectory(dir);
}

TEST_F(Data, TitleArtNamesItsFaults) {
  std::string dir = MakeTempDirectory("artkit-title");
  ProgramResult help = RunProgram(BuiltTool("titleart"), {"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Output.find("usage: titleart"), std::string::npos);
  const std::string bad = dir + "/letters.txt";
  const std::string text = "size 2 2\nletter A\n#.\n#x\n";
  WriteFileBytes(bad, std::vector<uint8_t>(text.begin(), text.end()));
  ProgramResult r = RunProgram(BuiltTool("titleart"), {bad, BuiltData("THEFONT.ZGF"), dir});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Errors.find(bad + ":4:"), std::string::npos) << r.Errors;
  const std::string few = "size 2 2\nletter A\n#.\n##\n";
  WriteFileBytes(bad, std::vector<uint8_t>(few.begin(), few.end()));
  r = RunProgram(BuiltTool("titleart"), {bad, BuiltData("THEFONT.ZGF"), dir});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Errors.find("no big letter"), std::string::npos) << r.Errors;
  EXPECT_FALSE(std::filesystem::exists(dir + "/INTRO.PCX"));
  RemoveDirectory(dir);
}

}  // namespace
