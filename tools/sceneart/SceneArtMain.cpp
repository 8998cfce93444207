// sceneart: draws the main scene's background and sprite sheet.
//   sceneart OUTDIR            writes OUTDIR/HOMVERD.PCX and OUTDIR/ANIM1.PCX
//   sceneart --preview OUTDIR  also writes OUTDIR/PREVIEWnn.PCX: the background with
//                              every animation's frame nn (or its last) pasted in place
#include <cstdio>
#include <string>

#include "demo/VillageLayout.h"
#include "tools/pcxwrite/PcxWrite.h"
#include "tools/sceneart/SceneArt.h"

namespace {

void Usage(FILE* out) {
  std::fputs(
      "usage: sceneart [--preview] OUTDIR\n"
      "Draws the main scene's pictures: OUTDIR/HOMVERD.PCX (background) and\n"
      "OUTDIR/ANIM1.PCX (sprite sheet). The same pictures on every run.\n"
      "  --preview  also write OUTDIR/PREVIEW00.PCX .. PREVIEW17.PCX, the background\n"
      "             with every animation's frames pasted at their screen places\n"
      "  --help     this text\n",
      out);
}

bool Write(const std::string& path, const Canvas& c, const uint8_t* palette) {
  std::string error;
  if (!WritePcx(path, c.Pixels.data(), palette, error)) {
    std::fprintf(stderr, "sceneart: %s\n", error.c_str());
    return false;
  }
  return true;
}

void Paste(Canvas& out, const Canvas& sheet, const AnimationLayout& a, int k, int x) {
  int frame = a.Once == 1 ? (k < a.Frames ? k : a.Frames - 1) : k % a.Frames;
  SheetSpot spot = FrameSpot(a, frame);
  for (int r = 0; r < a.Height; ++r)
    for (int c = 0; c < a.Width; ++c) {
      uint8_t v = Peek(sheet, spot.X + c, spot.Y + r);
      if (a.Mode == 1 || v != 0) Plot(out, x + c, a.Y + r, v);
    }
}

// In the order the show draws them: the passer-by, the tree in front of him, the
// other animations, and the small events on top.
Canvas Composite(const Canvas& background, const Canvas& sheet, int k) {
  Canvas out = background;
  Paste(out, sheet, LayoutOf(VillageAnimation::WalkerWalk), k, 120);
  Paste(out, sheet, LayoutOf(VillageAnimation::WalkerStand), k, 224);
  Paste(out, sheet, LayoutOf(VillageAnimation::FrontTree), k, LayoutOf(VillageAnimation::FrontTree).X);
  for (VillageAnimation which : VillageDrawOrder) Paste(out, sheet, LayoutOf(which), k, LayoutOf(which).X);
  for (VillageAnimation which : VillageEvents) Paste(out, sheet, LayoutOf(which), k, LayoutOf(which).X);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool preview = false;
  std::string outDir;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    if (arg == "--preview") {
      preview = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "sceneart: unknown option %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    } else if (outDir.empty()) {
      outDir = arg;
    } else {
      std::fprintf(stderr, "sceneart: one output directory only\n");
      Usage(stderr);
      return 2;
    }
  }
  if (outDir.empty()) {
    Usage(stderr);
    return 2;
  }
  uint8_t palette[768];
  MakeScenePalette(palette);
  Canvas background;
  DrawBackground(background);
  Canvas sheet;
  DrawSheet(background, sheet);
  // The sheet carries the background's colours so it can be looked at; the show ignores them.
  if (!Write(outDir + "/HOMVERD.PCX", background, palette)) return 1;
  if (!Write(outDir + "/ANIM1.PCX", sheet, palette)) return 1;
  if (preview)
    for (int k = 0; k < 18; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "/PREVIEW%02d.PCX", k);
      if (!Write(outDir + name, Composite(background, sheet, k), palette)) return 1;
    }
  return 0;
}
