/*
 * Makes the show's input from fixed formulas, so a test can build a picture a second time and
 * compare it with the screen. Each picture joins a pixel pattern with a palette, and its salts set
 * it apart from the others. The datafile lists then lose the missing entry and take the replaced
 * bytes, in that order, before they are written. Both writers share the main list, so the link
 * file and the plain files carry the same datafiles.
 */
#include "demo/ShowData.h"

#include <string>

#include "support/Files.h"
#include "support/FontFixture.h"
#include "support/LinkFixture.h"
#include "support/ModuleFixture.h"
#include "support/PcxFixture.h"

namespace {

// A palette whose bytes below `fadedBytes` reach `top` and never pass it; the colours
// above the faded range are bright, so a fade that touched them would show.
std::vector<uint8_t> PaletteWithTop(uint8_t top, int fadedBytes, int salt) {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) {
    palette[i] = static_cast<uint8_t>(i < fadedBytes ? (i * 37 + salt) % (top + 1) : 63);
  }
  // The formula alone may never reach the top, and the fade lengths depend on it. Byte 5 lies in
  // the faded range of each caller: with top 63 and salt 1 it would be 186 % 64 = 58.
  palette[5] = top;
  return palette;
}

std::vector<uint8_t> Pixels(int salt, int colours) {
  std::vector<uint8_t> pixels(64000);
  for (int i = 0; i < 64000; ++i) {
    const int x = i % 320, y = i / 320;
    // The remainder keeps each pixel among the faded colours. With salt 3 and 16 colours, x = 1, y
    // = 1 gives 0 + 3 + 1 = 4.
    pixels[i] = static_cast<uint8_t>((x / 3 + y * salt + (x * y) % 7) % colours);
  }
  return pixels;
}

std::vector<uint8_t> Pcx(const MadePicture& picture) {
  return PcxBytes(picture.Pixels.data(), picture.Palette.data());
}

std::vector<uint8_t> Font() {
  // Each glyph a frame with its code's pattern inside; 0 for the background.
  return FontFileBytes(32, 90, 16, 16, [](int code, int column, int row) {
    if (column == 0 || row == 0 || column == 15 || row == 15) return static_cast<uint8_t>(0);
    // Adding 1 keeps a set pixel from being background: code 65 draws in 1 + 5 = 6.
    return static_cast<uint8_t>(((code + column * row) % 5 == 0) ? 1 + code % 15 : 0);
  });
}

std::vector<LinkFixtureEntry> Without(std::vector<LinkFixtureEntry> entries, const std::string& name) {
  std::erase_if(entries, [&](const LinkFixtureEntry& entry) { return entry.Name == name; });
  return entries;
}

// Only entries already in the list change, so a missing datafile stays missing even if it has a
// replacement. If a name is replaced twice, the last bytes win.
std::vector<LinkFixtureEntry> Replacing(std::vector<LinkFixtureEntry> entries, const ShowData& data) {
  for (LinkFixtureEntry& entry : entries) {
    for (const LinkFixtureEntry& replaced : data.Replaced)
      if (replaced.Name == entry.Name) entry.Bytes = replaced.Bytes;
  }
  return entries;
}

std::vector<LinkFixtureEntry> MainEntries(const ShowData& data) {
  return Replacing(Without({
      {"TALVIKS.PCX", Pcx(LogoPicture(data))},
      {"HOMVERD.PCX", Pcx(BackgroundPicture(data))},
      {"ANIM1.PCX", Pcx(SheetPicture())},
      {"THEFONT.ZGF", Font()},
      {"SCROLL1.TXT", TextBytes("MERRY CHRISTMAS FROM THE TESTS!   ")},
      {"SCROLL2.TXT", TextBytes("a lower-case text, made spaces; AND 1234567890   ")},
  }, data.Missing), data);
}

std::vector<uint8_t> Module(int sample) {
  ModuleDescription song = SmallModule();
  song.Title = sample == 1 ? "intro" : "main";
  return WriteModule(song);
}

}  // namespace

MadePicture IntroPicture(const ShowData& data) {
  // 16 colours of 3 bytes make the 48 faded bytes; the 80-colour pictures have 240.
  return {Pixels(3, 16), PaletteWithTop(data.IntroTop, 48, 1)};
}
MadePicture LogoPicture(const ShowData& data) {
  return {Pixels(5, 80), PaletteWithTop(data.LogoTop, 240, 2)};
}
MadePicture BackgroundPicture(const ShowData& data) {
  return {Pixels(7, 80), PaletteWithTop(data.MainTop, 240, 3)};
}
MadePicture SheetPicture() {
  MadePicture sheet{Pixels(11, 80), std::vector<uint8_t>(768, 9)};
  // Some transparent holes in the transparent animations' frames.
  for (int i = 0; i < 64000; i += 5) sheet.Pixels[i] = 0;
  return sheet;
}

void WriteShowData(const std::string& directory, const ShowData& data) {
  WriteFileBytes(directory + "/INTRO.DAT",
                 LinkFileBytes(Module(1), Replacing(Without({{"INTRO.PCX", Pcx(IntroPicture(data))}}, data.Missing), data)));
  WriteFileBytes(directory + "/BRIMWEL.DAT",
                 LinkFileBytes(data.MainModule.empty() ? Module(2) : data.MainModule, MainEntries(data)));
}

void WriteMainSceneFiles(const std::string& directory, const ShowData& data) {
  for (const LinkFixtureEntry& entry : MainEntries(data)) {
    WriteFileBytes(directory + "/" + entry.Name, entry.Bytes);
  }
}
