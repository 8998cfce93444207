// The main scene's background and sprite sheet as sceneart draws them: they load,
// keep to their colours, and every animation's frames fit the sheet and the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/VillageLayout.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "screen/Pcx.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/Shell.h"
#include "tools/sceneart/SceneArt.h"

namespace {

const std::string SceneArt = std::string(XMAS_BUILD_DIR) + "/sceneart";

struct Pictures {
  std::string Dir;
  std::vector<uint8_t> Palette;      // 768 bytes, 0..63
  std::vector<uint8_t> Background;   // 64,000
  std::vector<uint8_t> Sheet;        // 64,000
};

std::vector<uint8_t> LoadThroughLoader(const std::string& dir, const char* name, std::vector<uint8_t>* palette) {
  DosSetDataDirectory(dir);
  LinkFileName.clear();
  HeapReset();
  Picture picture = nullptr;
  LoadPCX(picture, name);
  std::vector<uint8_t> pixels(picture + 768, picture + 768 + 64000);
  if (palette != nullptr) palette->assign(picture, picture + 768);
  FreePicture(picture);
  DosCloseAll();
  DosSetDataDirectory("");
  HeapReset();
  return pixels;
}

// Drawn once for the whole suite.
const Pictures& Drawn() {
  static Pictures p = [] {
    Pictures out;
    out.Dir = MakeTempDirectory("sceneart");
    ProgramResult run = RunProgram(SceneArt, {out.Dir});
    EXPECT_TRUE(run.Exited && run.ExitCode == 0) << run.Errors;
    out.Background = LoadThroughLoader(out.Dir, "HOMVERD.PCX", &out.Palette);
    out.Sheet = LoadThroughLoader(out.Dir, "ANIM1.PCX", nullptr);
    return out;
  }();
  return p;
}

uint8_t At(const std::vector<uint8_t>& pixels, int x, int y) { return pixels[y * 320 + x]; }

bool InBand(int y) { return (y >= 7 && y <= 22) || (y >= 177 && y <= 192); }

// Frame f of an animation as the show cuts it, row after row.
std::vector<uint8_t> Frame(const AnimationLayout& a, int f) {
  const std::vector<uint8_t>& sheet = Drawn().Sheet;
  SheetSpot s = FrameSpot(a, f);
  std::vector<uint8_t> out;
  for (int r = 0; r < a.Height; ++r)
    for (int c = 0; c < a.Width; ++c) out.push_back(At(sheet, s.X + c, s.Y + r));
  return out;
}

// The background under an animation's screen place.
std::vector<uint8_t> Under(const AnimationLayout& a) {
  std::vector<uint8_t> out;
  for (int r = 0; r < a.Height; ++r)
    for (int c = 0; c < a.Width; ++c) out.push_back(At(Drawn().Background, a.X + c, a.Y + r));
  return out;
}

bool OnBorder(const AnimationLayout& a, int i) {
  int r = i / a.Width, c = i % a.Width;
  return r == 0 || c == 0 || r == a.Height - 1 || c == a.Width - 1;
}

bool IsFirstOfPair(const AnimationLayout& a) {
  return a.Which == VillageAnimation::PresentOpens || a.Which == VillageAnimation::CellarLampOn;
}

double Brightness(const std::vector<uint8_t>& palette, int colour) {
  return 0.3 * palette[colour * 3] + 0.59 * palette[colour * 3 + 1] + 0.11 * palette[colour * 3 + 2];
}

}  // namespace

TEST(SceneArtSheet, FramesFollowTheCutRule) {
  // The worked examples of the cut: 29-wide frames from x 0 give eleven in a band.
  const AnimationLayout& e = LayoutOf(VillageAnimation::Shutters);
  for (int f = 0; f < 11; ++f) {
    EXPECT_EQ(FrameSpot(e, f).X, 29 * f);
    EXPECT_EQ(FrameSpot(e, f).Y, 124);
  }
  for (int f = 11; f < 14; ++f) {
    EXPECT_EQ(FrameSpot(e, f).X, 29 * (f - 11));
    EXPECT_EQ(FrameSpot(e, f).Y, 146);
  }
  const AnimationLayout twenty{VillageAnimation::Robin, "Twenty", 0, 0, 0, 16, 0, 10, 20, 5, 1, 1, true};
  EXPECT_EQ(FrameSpot(twenty, 14).X, 280);
  EXPECT_EQ(FrameSpot(twenty, 15).X, 0);
  EXPECT_EQ(FrameSpot(twenty, 15).Y, 15);
}

TEST(SceneArtSheet, EveryFrameLiesInsideTheSheetAndNoTwoOverlap) {
  struct Box {
    std::string Name;
    int X0, Y0, X1, Y1;
  };
  std::vector<Box> boxes;
  for (const AnimationLayout& a : VillageLayout)
    for (int f = 0; f < a.Frames; ++f) {
      SheetSpot s = FrameSpot(a, f);
      boxes.push_back({std::string(a.Name) + " frame " + std::to_string(f), s.X, s.Y, s.X + a.Width - 1,
                       s.Y + a.Height - 1});
    }
  for (const Box& b : boxes) {
    EXPECT_GE(b.X0, 0) << b.Name;
    EXPECT_GE(b.Y0, 0) << b.Name;
    EXPECT_LE(b.X1, 318) << b.Name << " reaches the sheet's last column";
    EXPECT_LE(b.Y1, 199) << b.Name;
  }
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& a = boxes[i];
      const Box& b = boxes[j];
      bool apart = a.X1 < b.X0 || b.X1 < a.X0 || a.Y1 < b.Y0 || b.Y1 < a.Y0;
      EXPECT_TRUE(apart) << a.Name << " overlaps " << b.Name;
    }
}

TEST(SceneArtSheet, ScreenPlacesStayOnTheScreen) {
  for (const AnimationLayout& a : VillageLayout) {
    SCOPED_TRACE(a.Name);
    EXPECT_GE(a.X, 0);
    EXPECT_LE(a.X + a.Width, 320);
    EXPECT_GE(a.Y, 0);
    EXPECT_LE(a.Y + a.Height, 200);
    EXPECT_FALSE(InBand(a.Y) || InBand(a.Y + a.Height - 1)) << "touches a scroller band";
  }
}

TEST(SceneArtFiles, ImageMagickReadsTheSamePixels) {
  if (!HaveConvert()) GTEST_SKIP() << "no ImageMagick";
  const Pictures& p = Drawn();
  for (const char* name : {"HOMVERD.PCX", "ANIM1.PCX"}) {
    SCOPED_TRACE(name);
    std::string in = p.Dir + "/" + name;
    std::string out = p.Dir + "/" + name + ".rgb";
    std::string command = "convert '" + in + "' -depth 8 'rgb:" + out + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> rgb = ReadFileBytes(out);
    ASSERT_EQ(rgb.size(), 64000u * 3);
    std::vector<uint8_t> file = ReadFileBytes(in);
    ASSERT_GT(file.size(), 769u);
    const uint8_t* palette = file.data() + file.size() - 768;
    EXPECT_EQ(file[file.size() - 769], 12) << "palette marker";
    const std::vector<uint8_t>& pixels = std::string(name) == "HOMVERD.PCX" ? p.Background : p.Sheet;
    int wrong = 0;
    for (int i = 0; i < 64000; ++i)
      for (int k = 0; k < 3; ++k)
        if (rgb[i * 3 + k] != palette[pixels[i] * 3 + k]) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SceneArtFiles, SameBytesOnEveryRun) {
  std::string again = MakeTempDirectory("sceneart-again");
  ProgramResult run = RunProgram(SceneArt, {again});
  ASSERT_TRUE(run.Exited && run.ExitCode == 0) << run.Errors;
  for (const char* name : {"HOMVERD.PCX", "ANIM1.PCX"}) {
    std::vector<uint8_t> first = ReadFileBytes(Drawn().Dir + "/" + name);
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_EQ(first, ReadFileBytes(again + "/" + name)) << name;
  }
  RemoveDirectory(again);
}

TEST(SceneArtFiles, CommandLine) {
  ProgramResult help = RunProgram(SceneArt, {"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Output.find("OUTDIR"), std::string::npos);
  struct Case {
    std::vector<std::string> Arguments;
    int Code;
  };
  const Case cases[] = {{{}, 2}, {{"--bogus", "/tmp"}, 2}, {{"a", "b"}, 2}, {{"/nonexistent/dir/for/sure"}, 1}};
  for (const Case& c : cases) {
    ProgramResult r = RunProgram(SceneArt, c.Arguments);
    EXPECT_TRUE(r.Exited);
    EXPECT_EQ(r.ExitCode, c.Code) << (c.Arguments.empty() ? "(none)" : c.Arguments[0]);
    EXPECT_FALSE(r.Errors.empty());
  }
}

TEST(SceneArtBackground, ColoursKeepTheirJobs) {
  const Pictures& p = Drawn();
  ASSERT_EQ(p.Palette.size(), 768u);
  EXPECT_EQ(p.Palette[0], 0);
  EXPECT_EQ(p.Palette[1], 0);
  EXPECT_EQ(p.Palette[2], 0);
  for (int i = 80 * 3; i < 768; ++i) EXPECT_EQ(p.Palette[i], 0) << "colour " << i / 3 << " is never shown";
  // Each band's glyph values 1..15 climb in brightness from the band's own colour.
  for (int band : {48, 64}) {
    SCOPED_TRACE(band);
    for (int v = 1; v < 16; ++v)
      EXPECT_GT(Brightness(p.Palette, band + v), Brightness(p.Palette, band + v - 1)) << "value " << v;
  }
  // The scene's colours are all different, so none is wasted.
  for (int a = 1; a < 48; ++a)
    for (int b = a + 1; b < 48; ++b)
      EXPECT_FALSE(std::equal(p.Palette.begin() + a * 3, p.Palette.begin() + a * 3 + 3, p.Palette.begin() + b * 3))
          << a << " and " << b;
}

TEST(SceneArtBackground, BandsAndSceneUseTheirOwnColours) {
  const Pictures& p = Drawn();
  std::vector<int> used(256, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t v = At(p.Background, x, y);
      if (y >= 7 && y <= 22)
        ASSERT_EQ(v, 48) << x << "," << y;
      else if (y >= 177 && y <= 192)
        ASSERT_EQ(v, 64) << x << "," << y;
      else {
        ASSERT_GE(v, 1) << x << "," << y;
        ASSERT_LE(v, 47) << x << "," << y;
        ++used[v];
      }
    }
  int kinds = static_cast<int>(std::count_if(used.begin(), used.end(), [](int n) { return n > 0; }));
  EXPECT_GE(kinds, 40) << "the picture uses only a few of its colours";
}

TEST(SceneArtOpaque, FramesBlendIntoTheBackground) {
  const std::vector<uint8_t>& bg = Drawn().Background;
  for (const AnimationLayout& a : VillageLayout) {
    if (a.Mode != 1) continue;
    SCOPED_TRACE(a.Name);
    std::vector<uint8_t> under = Under(a);
    for (int f = 0; f < a.Frames; ++f) {
      std::vector<uint8_t> frame = Frame(a, f);
      int newEdges = 0;
      for (size_t i = 0; i < frame.size(); ++i) {
        EXPECT_GE(frame[i], 1) << "frame " << f;
        EXPECT_LE(frame[i], 47) << "frame " << f;
        if (!OnBorder(a, static_cast<int>(i)) || frame[i] == under[i]) continue;
        // A pixel on the edge may change only where the picture already has an edge
        // there: its neighbour outside the box differs from it in the background.
        int c = static_cast<int>(i) % a.Width, r = static_cast<int>(i) / a.Width;
        int x = a.X + c, y = a.Y + r;
        const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& s : steps) {
          int nc = c + s[0], nr = r + s[1];
          if (nc >= 0 && nc < a.Width && nr >= 0 && nr < a.Height) continue;
          if (At(bg, x + s[0], y + s[1]) == At(bg, x, y)) ++newEdges;
        }
      }
      EXPECT_EQ(newEdges, 0) << "frame " << f << " shows the edge of its box";
    }
    // What stays on the screen once it has played: the background itself, except
    // for the first member of a toggled pair, which leaves its other state, but
    // keeps the background all around its edge.
    std::vector<uint8_t> last = Frame(a, a.Frames - 1);
    if (IsFirstOfPair(a)) {
      EXPECT_TRUE(last != under);
      for (size_t i = 0; i < last.size(); ++i)
        if (OnBorder(a, static_cast<int>(i))) {
          EXPECT_EQ(last[i], under[i]) << "pixel " << i;
        }
    } else {
      EXPECT_TRUE(last == under) << "the last frame differs from the background";
    }
  }
}

bool IsPresent(const AnimationLayout& a) {
  return a.Which == VillageAnimation::PresentOpens || a.Which == VillageAnimation::PresentCloses;
}

// The present's two animations start on the rest the other leaves (its first frame
// repeats what the screen shows) and only then move.
TEST(SceneArtOpaque, EveryFrameMoves) {
  for (const AnimationLayout& a : VillageLayout) {
    SCOPED_TRACE(a.Name);
    std::vector<uint8_t> before = a.Mode == 1 ? Under(a) : Frame(a, a.Frames - 1);
    for (int f = IsPresent(a) ? 1 : 0; f < a.Frames; ++f) {
      if (f == 1 && IsPresent(a)) before = Frame(a, 0);
      std::vector<uint8_t> frame = Frame(a, f);
      EXPECT_TRUE(frame != before) << "frame " << f << " looks like the one before it";
      before = frame;
    }
  }
}

// The present never pops: closed at rest it is the background, and opening starts
// there; opening ends on the open rest, which closing starts from; closing ends on the
// background again. Either toggle takes over from the picture on the screen.
TEST(SceneArtOpaque, ThePresentRestsWhereItsAnimationsEnd) {
  const AnimationLayout& opens = LayoutOf(VillageAnimation::PresentOpens);
  const AnimationLayout& closes = LayoutOf(VillageAnimation::PresentCloses);
  ASSERT_EQ(opens.X, closes.X);
  ASSERT_EQ(opens.Y, closes.Y);
  const std::vector<uint8_t> closed = Under(opens), open = Frame(opens, opens.Frames - 1);
  EXPECT_TRUE(open != closed);
  auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  };
  EXPECT_EQ(differing(Frame(opens, 0), closed), 0) << "opening starts off the closed rest";
  EXPECT_EQ(differing(Frame(closes, 0), open), 0) << "closing starts off the open rest";
  EXPECT_EQ(differing(Frame(closes, closes.Frames - 1), closed), 0) << "closing ends off the closed rest";
}

TEST(SceneArtOpaque, SmallEventsStayClearOfTheirLargerNeighbours) {
  // DoorLamp may play while Cat does, on top of it: Cat leaves that place alone.
  const AnimationLayout& big = LayoutOf(VillageAnimation::Cat);
  const AnimationLayout& small = LayoutOf(VillageAnimation::DoorLamp);
  ASSERT_GE(small.X, big.X);
  ASSERT_LE(small.X + small.Width, big.X + big.Width);
  std::vector<uint8_t> under = Under(big);
  for (int f = 0; f < big.Frames; ++f) {
    std::vector<uint8_t> frame = Frame(big, f);
    for (int r = 0; r < small.Height; ++r)
      for (int c = 0; c < small.Width; ++c) {
        int i = (small.Y - big.Y + r) * big.Width + (small.X - big.X + c);
        EXPECT_EQ(frame[i], under[i]) << "frame " << f;
      }
  }
}

TEST(SceneArtTransparent, FiguresStandFreeInTheirFrames) {
  for (const AnimationLayout& a : VillageLayout) {
    if (a.Mode == 1) continue;
    SCOPED_TRACE(a.Name);
    for (int f = 0; f < a.Frames; ++f) {
      std::vector<uint8_t> frame = Frame(a, f);
      int drawn = 0;
      for (size_t i = 0; i < frame.size(); ++i) {
        if (OnBorder(a, static_cast<int>(i))) {
          EXPECT_EQ(frame[i], 0) << "frame " << f << " touches its edge at " << i % a.Width << "," << i / a.Width;
        }
        if (frame[i] != 0) {
          ++drawn;
          EXPECT_LE(frame[i], 47);
        }
      }
      EXPECT_GT(drawn, a.Width * a.Height / 5) << "frame " << f << " is nearly empty";
    }
  }
}

TEST(SceneArtTransparent, PasserByKeepsHisFeetOnOneRow) {
  auto lowest = [](const AnimationLayout& a, int f) {
    std::vector<uint8_t> frame = Frame(a, f);
    for (int r = a.Height - 1; r >= 0; --r)
      for (int c = 0; c < a.Width; ++c)
        if (frame[r * a.Width + c] != 0) return r;
    return -1;
  };
  const AnimationLayout& walk = LayoutOf(VillageAnimation::WalkerWalk);
  const AnimationLayout& stand = LayoutOf(VillageAnimation::WalkerStand);
  int ground = lowest(walk, 0);
  EXPECT_GT(ground, walk.Height / 2);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(lowest(walk, f), ground) << "walk frame " << f;
    EXPECT_EQ(lowest(stand, f), ground) << "stand frame " << f;
  }
}

TEST(SceneArtTransparent, PasserByStridesOnBothFeetAndRisesAsOnePasses) {
  // Frame 0 is the stride: both boots down apart, a gap of night between them, the body
  // a pixel lower. In frames 1 and 2 one boot swings past the other, which carries the
  // body a pixel higher. The dark rim has no room above the raised cap, so the body's
  // height is read without it.
  const AnimationLayout& walk = LayoutOf(VillageAnimation::WalkerWalk);
  auto highest = [&](int f) {
    std::vector<uint8_t> frame = Frame(walk, f);
    for (int r = 0; r < walk.Height; ++r)
      for (int c = 0; c < walk.Width; ++c)
        if (frame[r * walk.Width + c] != 0 && frame[r * walk.Width + c] != Col::Ink) return r;
    return -1;
  };
  auto bootsOnTheGround = [&](int f) {
    std::vector<uint8_t> frame = Frame(walk, f);
    int ground = walk.Height - 1;
    while (ground > 0 && std::all_of(frame.begin() + ground * walk.Width, frame.begin() + (ground + 1) * walk.Width,
                                     [](uint8_t v) { return v == 0; }))
      --ground;
    int runs = 0;
    for (int c = 0; c < walk.Width; ++c)
      if (frame[ground * walk.Width + c] != 0 && (c == 0 || frame[ground * walk.Width + c - 1] == 0)) ++runs;
    return runs;
  };
  EXPECT_EQ(highest(1), highest(2));
  EXPECT_EQ(highest(1), highest(0) - 1);
  EXPECT_EQ(bootsOnTheGround(0), 2);
  EXPECT_EQ(bootsOnTheGround(1), 1);
  EXPECT_EQ(bootsOnTheGround(2), 1);
}

// The soles on the ground in a frame of the passing figure: the middle column of each run
// of drawn pixels on the lowest drawn row, in the sprite's own columns.
std::vector<double> SolesOnTheGround(const AnimationLayout& a, int f) {
  std::vector<uint8_t> frame = Frame(a, f);
  int ground = a.Height - 1;
  while (ground > 0 && std::all_of(frame.begin() + ground * a.Width, frame.begin() + (ground + 1) * a.Width,
                                   [](uint8_t v) { return v == 0; }))
    --ground;
  std::vector<double> soles;
  for (int c = 0; c < a.Width; ++c) {
    if (frame[ground * a.Width + c] == 0 || (c > 0 && frame[ground * a.Width + c - 1] != 0)) continue;
    int end = c;
    while (end + 1 < a.Width && frame[ground * a.Width + end + 1] != 0) ++end;
    soles.push_back((c + end) / 2.0);
  }
  return soles;
}

struct PlantedFeet {
  double WorstDrift = 0;    // the most a planted boot moves on the road over its plant
  int ShortestPlant = 99;   // poses a boot stays down, at the least
  int Plants = 0;
  bool AlwaysOneDown = true;
};

// Walks the figure left by speed pixels a frame for a few steps, each pose shown
// Delay + 1 frames as the show draws it, and follows its boots on the road pose by
// pose, each pose at its first frame (within a pose the sprite moves while the picture
// stands, the same in every pose): a boot on the ground within 3 pixels of one on the
// ground in the pose before is the same boot, still planted; any other has just landed.
// The drift of a plant is how far its boot has moved from where it landed when it lifts.
PlantedFeet FollowTheBoots(int speed) {
  const AnimationLayout& walk = LayoutOf(VillageAnimation::WalkerWalk);
  struct Boot {
    double Landed, At;
    int Poses;
    bool Whole;   // landed inside the walk, so its whole plant is seen
  };
  std::vector<Boot> before;
  PlantedFeet out;
  const int held = walk.Delay + 1;
  for (int k = 0; k < 6 * walk.Frames; ++k) {
    int x = 300 - speed * held * k;
    std::vector<Boot> now;
    std::vector<double> soles = SolesOnTheGround(walk, k % walk.Frames);
    if (soles.empty()) out.AlwaysOneDown = false;
    for (double sole : soles) {
      Boot b{x + sole, x + sole, 1, k > 0};
      for (const Boot& old : before)
        if (std::abs(old.At - b.At) <= 3) b = {old.Landed, b.At, old.Poses + 1, old.Whole};
      now.push_back(b);
    }
    for (const Boot& old : before) {
      bool goesOn = std::any_of(now.begin(), now.end(), [&](const Boot& b) { return b.Landed == old.Landed; });
      if (goesOn || !old.Whole) continue;
      ++out.Plants;
      out.WorstDrift = std::max(out.WorstDrift, std::abs(old.At - old.Landed));
      out.ShortestPlant = std::min(out.ShortestPlant, old.Poses);
    }
    before = now;
  }
  return out;
}

TEST(SceneArtTransparent, PasserByPlantsHisFeet) {
  // On the way in the figure moves a pixel a frame and holds each pose four frames, on
  // the way out two pixels a frame: four pixels a pose or eight. Its planted boot is put
  // six pixels further back in the next pose, so it stays within 2 pixels of where it
  // landed both ways (2 forward coming in, 2 back going out), for the two poses it stays
  // down; in every pose a boot is down.
  for (int speed : {1, 2}) {
    SCOPED_TRACE(speed == 1 ? "the way in" : "the way out");
    PlantedFeet feet = FollowTheBoots(speed);
    RecordProperty(speed == 1 ? "boot_drift_in" : "boot_drift_out", static_cast<int>(feet.WorstDrift));
    std::printf("planted boot at %d px a frame: %.1f px of drift at most over a plant, %d plants, "
                "each down for %d poses at least\n",
                speed, feet.WorstDrift, feet.Plants, feet.ShortestPlant);
    EXPECT_TRUE(feet.AlwaysOneDown) << "a pose in which no boot is on the ground";
    EXPECT_GE(feet.Plants, 6);
    EXPECT_GE(feet.ShortestPlant, 2);
    EXPECT_LE(feet.WorstDrift, 2);
  }
}

TEST(SceneArtOpaque, HareMovesAnEarOnItsOwn) {
  // A twitch of one pixel is lost; somewhere the hare holds its face still and moves
  // an ear by at least two pixels.
  const AnimationLayout& hare = LayoutOf(VillageAnimation::Hare);
  const int earRows = 3;   // the box's top border and the two rows the ears rise into
  bool seen = false;
  for (int f = 1; f < hare.Frames && !seen; ++f) {
    std::vector<uint8_t> before = Frame(hare, f - 1), after = Frame(hare, f);
    int earChanges = 0, faceChanges = 0;
    for (size_t i = 0; i < after.size(); ++i) {
      if (before[i] == after[i]) continue;
      (static_cast<int>(i) / hare.Width < earRows ? earChanges : faceChanges) += 1;
    }
    seen = faceChanges == 0 && earChanges >= 2;
  }
  EXPECT_TRUE(seen);
}

struct Rect {
  int X0, Y0, X1, Y1;   // inclusive
  bool Holds(int x, int y) const { return x >= X0 && x <= X1 && y >= Y0 && y <= Y1; }
};

Rect BoxOf(VillageAnimation which, int x) {
  const AnimationLayout& a = LayoutOf(which);
  return {x, a.Y, x + a.Width - 1, a.Y + a.Height - 1};
}

// Where Santa stands while he waves.
Rect StandingSanta() { return BoxOf(VillageAnimation::WalkerStand, 224); }

// The pixels a drawing puts on an empty canvas.
template <typename Draw>
std::vector<std::pair<int, int>> DrawnAlone(Draw draw) {
  Canvas c;
  draw(c);
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < ArtHeight; ++y)
    for (int x = 0; x < ArtWidth; ++x)
      if (Peek(c, x, y) != 0) out.emplace_back(x, y);
  return out;
}

TEST(SceneArtProps, TheSnowmanStandsInItsBoxBelowWhereSantaStops) {
  // Santa stops above and left of the snowman and is drawn over whatever the background
  // has there; the snowman stands nearer, so none of it may lie in his box. Every pose
  // of its wave keeps inside its own box and below his.
  Rect box = BoxOf(VillageAnimation::Snowman, LayoutOf(VillageAnimation::Snowman).X);
  Rect santa = StandingSanta();
  for (const SnowmanPose& pose : SnowmanWave) {
    auto pixels = DrawnAlone([&](Canvas& c) { DrawSnowman(c, pose.RightArm, pose.LeftArm, pose.Scarf); });
    ASSERT_FALSE(pixels.empty());
    for (auto [x, y] : pixels) {
      EXPECT_TRUE(box.Holds(x, y)) << "arms " << pose.RightArm << "/" << pose.LeftArm << " at " << x << "," << y;
      EXPECT_FALSE(santa.Holds(x, y)) << "arms " << pose.RightArm << "/" << pose.LeftArm << " at " << x << "," << y;
    }
  }
}

TEST(SceneArtProps, TheBackgroundHasNoSnowmanOutsideItsBox) {
  // The background is the scenery with its props at rest: without the snowman it differs
  // from the whole picture only inside the snowman's box.
  Canvas whole, without;
  DrawBackground(whole);
  DrawScenery(without);
  DrawPresent(without, {0, 0, 0, 0, 0, 0});
  DrawMound(without);
  Rect box = BoxOf(VillageAnimation::Snowman, LayoutOf(VillageAnimation::Snowman).X);
  int inside = 0;
  for (int y = 0; y < ArtHeight; ++y)
    for (int x = 0; x < ArtWidth; ++x) {
      if (Peek(whole, x, y) == Peek(without, x, y)) continue;
      EXPECT_TRUE(box.Holds(x, y)) << "snowman at " << x << "," << y;
      ++inside;
    }
  EXPECT_GT(inside, 60) << "the snowman is missing from the background";
}

TEST(SceneArtProps, NothingThatStandsInFrontOfSantaIsInHisBox) {
  // The props stand nearer than the road he walks on: none of them reaches into the box
  // where he stands and waves.
  Rect santa = StandingSanta();
  for (auto [x, y] : DrawnAlone([](Canvas& c) { DrawProps(c); }))
    EXPECT_FALSE(santa.Holds(x, y)) << x << "," << y;
}

// The pixels of a frame that differ from the background under its box.
int ChangedPixels(const AnimationLayout& a, int f, int* columns = nullptr, int* rows = nullptr) {
  std::vector<uint8_t> frame = Frame(a, f), under = Under(a);
  int n = 0, c0 = a.Width, c1 = -1, r0 = a.Height, r1 = -1;
  for (int r = 0; r < a.Height; ++r)
    for (int c = 0; c < a.Width; ++c) {
      if (frame[r * a.Width + c] == under[r * a.Width + c]) continue;
      ++n;
      c0 = std::min(c0, c);
      c1 = std::max(c1, c);
      r0 = std::min(r0, r);
      r1 = std::max(r1, r);
    }
  if (columns != nullptr) *columns = c1 - c0 + 1;
  if (rows != nullptr) *rows = r1 - r0 + 1;
  return n;
}

TEST(SceneArtOpaque, TheRobinFliesInAndOutFromAfar) {
  // An opaque box cannot let a bird cross its edge; the robin comes out of the night as
  // a speck that grows as it nears, and leaves the same way.
  const AnimationLayout& robin = LayoutOf(VillageAnimation::Robin);
  const int last = robin.Frames - 1;
  EXPECT_EQ(ChangedPixels(robin, last), 0);
  EXPECT_LE(ChangedPixels(robin, 0), 4) << "it pops up full size";
  EXPECT_LT(ChangedPixels(robin, 0), ChangedPixels(robin, 1));
  EXPECT_LT(ChangedPixels(robin, 1), ChangedPixels(robin, 2));
  EXPECT_LE(ChangedPixels(robin, last - 1), 4) << "it vanishes full size";
  EXPECT_LT(ChangedPixels(robin, last - 1), ChangedPixels(robin, last - 2));
  EXPECT_LT(ChangedPixels(robin, last - 2), ChangedPixels(robin, last - 3));
}

TEST(SceneArtOpaque, TheHareFillsItsBox) {
  // Standing up tall it takes the whole inside of its box (the box's own edge stays the
  // background, or the box would show); the old one was a blot of 4 by 4.
  const AnimationLayout& hare = LayoutOf(VillageAnimation::Hare);
  int widest = 0, tallest = 0, most = 0;
  for (int f = 0; f < hare.Frames; ++f) {
    int columns = 0, rows = 0;
    int n = ChangedPixels(hare, f, &columns, &rows);
    most = std::max(most, n);
    widest = std::max(widest, columns);
    tallest = std::max(tallest, rows);
  }
  RecordProperty("hare_columns", widest);
  RecordProperty("hare_rows", tallest);
  EXPECT_EQ(widest, hare.Width - 2);
  EXPECT_EQ(tallest, hare.Height - 2);
  EXPECT_GE(most, 20);
}

TEST(SceneArtOpaque, TheCatStandsOutFromTheDoor) {
  // A black cat on the dark red door read as a blot: wherever the cat meets the door its
  // edge differs clearly from the door in brightness, and none of it is the orange of a
  // rim drawn round a shape that could not otherwise be seen.
  const std::vector<uint8_t>& palette = Drawn().Palette;
  const AnimationLayout& cat = LayoutOf(VillageAnimation::Cat);
  std::vector<uint8_t> under = Under(cat);
  auto isDoor = [](uint8_t v) { return v == Col::Red[0] || v == Col::Red[1] || v == Col::Red[2]; };
  int edge = 0;
  for (int f = 0; f < cat.Frames; ++f) {
    std::vector<uint8_t> frame = Frame(cat, f);
    for (int r = 1; r + 1 < cat.Height; ++r)
      for (int c = 1; c + 1 < cat.Width; ++c) {
        size_t i = static_cast<size_t>(r * cat.Width + c);
        if (frame[i] == under[i]) continue;
        EXPECT_NE(frame[i], Col::Red[3]) << "frame " << f;
        if (frame[i] == Col::Ink || isDoor(frame[i])) continue;   // the flap open or swinging
        bool touches = isDoor(frame[i - 1]) || isDoor(frame[i + 1]) || isDoor(frame[i - cat.Width]) ||
                       isDoor(frame[i + cat.Width]);
        if (!touches) continue;
        ++edge;
        double step = std::abs(Brightness(palette, frame[i]) - Brightness(palette, Col::Red[1]));
        EXPECT_GE(step, 8) << "frame " << f << " at " << c << "," << r;
      }
  }
  EXPECT_GT(edge, 100) << "the cat hardly meets the door";
}

TEST(SceneArtBackground, TheLampGlowsCleanly) {
  // Round the street lamp the night is brightened through its own blues and lamplight
  // rings the lantern: no muddy browns, greys or oranges dithered into the sky.
  Canvas scenery;
  DrawScenery(scenery);
  const std::vector<uint8_t> allowed = {Col::Sky[0], Col::Sky[1], Col::Sky[2], Col::Sky[3], Col::Sky[4],
                                        Col::Sky[5], Col::Sky[6], Col::Sky[7], Col::HillDark, Col::HillLight,
                                        Col::Snow[0], Col::Snow[1], Col::Light[2]};
  const int lampX = 68, lampY = 70;
  int lifted = 0;
  for (int y = lampY - 16; y <= lampY + 16; ++y)
    for (int x = lampX - 16; x <= lampX + 16; ++x) {
      uint8_t v = Peek(scenery, x, y);
      if (v == Col::Light[0] || v == Col::Light[1] || v == Col::Stone[0]) {
        // The lamp's own post, glass and cap are drawn after the glow; the glow is not.
        bool lamp = x >= lampX - 3 && x <= lampX + 3 && y >= lampY - 3;
        EXPECT_TRUE(lamp) << "muddy glow at " << x << "," << y;
      }
      if (std::find(allowed.begin(), allowed.end(), v) != allowed.end() && v >= Col::Snow[0]) ++lifted;
    }
  EXPECT_GT(lifted, 30) << "no glow round the lamp";
}

TEST(SceneArtBackground, TheSnowfieldsDetailKeepsClearOfAllThatMoves) {
  // The still things in the snow below the road lie outside every animation's box, off
  // Santa's road (rows 75..111 all the way across) and off the scroller's band, and there
  // are enough of them to fill the empty field.
  const AnimationLayout& walk = LayoutOf(VillageAnimation::WalkerWalk);
  auto pixels = DrawnAlone([](Canvas& c) { DrawSnowfield(c); });
  EXPECT_GE(pixels.size(), 250u);
  int lowerThird = 0;
  for (auto [x, y] : pixels) {
    EXPECT_FALSE(y >= walk.Y && y < walk.Y + walk.Height) << "on Santa's road at " << x << "," << y;
    EXPECT_LT(y, 177) << x;
    for (const AnimationLayout& a : VillageLayout) {
      if (a.Which == VillageAnimation::WalkerWalk || a.Which == VillageAnimation::WalkerStand) continue;
      EXPECT_FALSE(BoxOf(a.Which, a.X).Holds(x, y)) << a.Name << " at " << x << "," << y;
    }
    lowerThird += y >= 125 ? 1 : 0;
  }
  EXPECT_GE(lowerThird, 200);
}

TEST(SceneArtTransparent, TreeLeavesTheSnowmansCornerClear) {
  // The snowman is drawn after the tree; where their places overlap the tree must be
  // see-through, or the snowman's frames would cut into it.
  const AnimationLayout& tree = LayoutOf(VillageAnimation::FrontTree);
  const AnimationLayout& snowman = LayoutOf(VillageAnimation::Snowman);
  int x0 = std::max(tree.X, snowman.X), x1 = std::min(tree.X + tree.Width, snowman.X + snowman.Width);
  int y0 = std::max(tree.Y, snowman.Y), y1 = std::min(tree.Y + tree.Height, snowman.Y + snowman.Height);
  ASSERT_LT(x0, x1);
  ASSERT_LT(y0, y1);
  for (int f = 0; f < tree.Frames; ++f) {
    std::vector<uint8_t> frame = Frame(tree, f);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) EXPECT_EQ(frame[(y - tree.Y) * tree.Width + (x - tree.X)], 0) << "frame " << f;
  }
}

TEST(SceneArtSheet, NothingIsDrawnBetweenTheFrames) {
  std::vector<bool> inFrame(64000, false);
  for (const AnimationLayout& a : VillageLayout)
    for (int f = 0; f < a.Frames; ++f) {
      SheetSpot s = FrameSpot(a, f);
      for (int r = 0; r < a.Height; ++r)
        for (int c = 0; c < a.Width; ++c) inFrame[(s.Y + r) * 320 + s.X + c] = true;
    }
  int stray = 0;
  for (int i = 0; i < 64000; ++i)
    if (!inFrame[i] && Drawn().Sheet[i] != 0) ++stray;
  EXPECT_EQ(stray, 0);
}

TEST(SceneArtFiles, PreviewPastesTheFramesOverTheBackground) {
  std::string dir = MakeTempDirectory("sceneart-preview");
  ProgramResult run = RunProgram(SceneArt, {"--preview", dir});
  ASSERT_TRUE(run.Exited && run.ExitCode == 0) << run.Errors;
  EXPECT_EQ(ReadFileBytes(dir + "/HOMVERD.PCX"), ReadFileBytes(Drawn().Dir + "/HOMVERD.PCX"));
  // Composite 0 shows every opaque animation's first frame in its place.
  std::vector<uint8_t> composite = LoadThroughLoader(dir, "PREVIEW00.PCX", nullptr);
  for (const AnimationLayout& a : VillageLayout) {
    if (a.Mode != 1) continue;
    SCOPED_TRACE(a.Name);
    std::vector<uint8_t> frame = Frame(a, 0);
    int wrong = 0;
    for (int r = 0; r < a.Height; ++r)
      for (int c = 0; c < a.Width; ++c)
        if (At(composite, a.X + c, a.Y + r) != frame[r * a.Width + c]) ++wrong;
    // The small events lie on top of their larger neighbours; only those may differ.
    if (std::find(VillageEvents.begin(), VillageEvents.end(), a.Which) != VillageEvents.end()) {
      EXPECT_EQ(wrong, 0);
    }
  }
  // Away from every animation the composite is the background.
  for (int y = 130; y < 176; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(At(composite, x, y), At(Drawn().Background, x, y)) << x << "," << y;
  RemoveDirectory(dir);
}

TEST(SceneArtOpaque, EveryChangeIsBigEnoughToSee) {
  // A swap between two neighbouring shades is lost at 70 frames a second. Every step
  // from frame to frame changes some pixel by a clear step of brightness (5 of 63), and
  // every animation has a beat in its pass that moves several pixels by a strong one.
  const std::vector<uint8_t>& palette = Drawn().Palette;
  for (const AnimationLayout& a : VillageLayout) {
    SCOPED_TRACE(a.Name);
    // What the screen shows when the pass begins: a toggled pair's second member takes
    // over from the first member's last frame.
    std::vector<uint8_t> before = a.Mode != 1 ? Frame(a, a.Frames - 1) : Under(a);
    if (a.Which == VillageAnimation::PresentCloses || a.Which == VillageAnimation::CellarLampOff) {
      const AnimationLayout& first = LayoutOf(a.Which == VillageAnimation::PresentCloses ? VillageAnimation::PresentOpens
                                                                                         : VillageAnimation::CellarLampOn);
      before = Frame(first, first.Frames - 1);
    }
    int strongestBeat = 0;
    for (int f = 0; f < a.Frames; ++f) {
      std::vector<uint8_t> frame = Frame(a, f);
      if (f == 0 && IsPresent(a)) {
        EXPECT_TRUE(frame == before) << "the present's first frame is the rest it takes over from";
        continue;
      }
      double strongest = 0;
      int strong = 0;
      for (size_t i = 0; i < frame.size(); ++i) {
        double step = std::abs(Brightness(palette, frame[i]) - Brightness(palette, before[i]));
        strongest = std::max(strongest, step);
        if (step >= 15) ++strong;
      }
      EXPECT_GE(strongest, 5) << "frame " << f << " hardly differs from the one before";
      strongestBeat = std::max(strongestBeat, strong);
      before = frame;
    }
    EXPECT_GE(strongestBeat, 4) << "no step of the pass stands out";
  }
}

TEST(SceneArtOpaque, NothingMovesUnderTheStandingFigure) {
  // While the figure stands at x 224 the show puts back the same saved box every frame,
  // taken before it stopped: an opaque animation that changed inside that box would
  // leave its old pixels behind once the figure walks on.
  const AnimationLayout& stand = LayoutOf(VillageAnimation::WalkerStand);
  const int x0 = 224, x1 = 224 + stand.Width - 1, y0 = stand.Y, y1 = stand.Y + stand.Height - 1;
  int overlapping = 0;
  for (const AnimationLayout& a : VillageLayout) {
    if (a.Mode != 1) continue;
    if (a.X > x1 || a.X + a.Width - 1 < x0 || a.Y > y1 || a.Y + a.Height - 1 < y0) continue;
    SCOPED_TRACE(a.Name);
    ++overlapping;
    std::vector<uint8_t> under = Under(a);
    for (int f = 0; f < a.Frames; ++f) {
      std::vector<uint8_t> frame = Frame(a, f);
      for (int r = 0; r < a.Height; ++r)
        for (int c = 0; c < a.Width; ++c) {
          int x = a.X + c, y = a.Y + r;
          if (x < x0 || x > x1 || y < y0 || y > y1) continue;
          EXPECT_EQ(frame[r * a.Width + c], under[r * a.Width + c]) << "frame " << f << " at " << x << "," << y;
        }
    }
  }
  EXPECT_GT(overlapping, 0) << "the box meets no animation: the test looks at nothing";
}
