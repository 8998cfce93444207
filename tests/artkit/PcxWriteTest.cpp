// The PCX writer and the pcxwrite program: what they write reads back to the same
// pixels and palette through our loader, through a plain reader of the format and
// through ImageMagick.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ArtkitSupport.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "screen/Pcx.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "tools/pcxwrite/PcxWrite.h"

namespace {

// These tests write 320 by 200 pictures as PCX and check that the same pixels and palette come
// back. PixelCase names a pattern computed from x and y; Pixels turns it into a buffer, and
// WritePcx stores that with the palette from SomePalette. The file is then read by LoadPCX, by
// StandardDecode or by ImageMagick, so a mistake shared by writer and loader still shows. Palettes
// are 6-bit in memory and 8-bit in the file, which is why outside colours are shifted right by 2
// before comparing. The later tests run the pcxwrite program on PNG files, and those that need
// ImageMagick are skipped where it is absent.
struct PixelCase {
  const char* Name;
  std::function<uint8_t(int, int)> Pixel;
};

// Scrambles a number so that neighbouring pixels get unrelated values, yet the same ones on every
// run, so a failure can be repeated. The unsigned multiplications wrap around by design.
uint32_t Hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  return v ^ (v >> 16);
}

// Built on the first call and shared after that. The header test takes entry 3 by its index, so a
// change of order changes the picture it uses.
const std::vector<PixelCase>& Cases() {
  static const std::vector<PixelCase> cases = {
      {"all zero", [](int, int) { return uint8_t{0}; }},
      {"all 255, runs of a value above 192", [](int, int) { return uint8_t{255}; }},
      {"192 and 193 alone and in pairs",
       [](int x, int y) {
         // The pattern stops at row 50 to keep the file small enough. A row of it takes about 427
         // bytes, since a lone 193 costs two, and 200 such rows would pass 65,535.
         if (y >= 50) return uint8_t{0};
         return static_cast<uint8_t>((x / 2 + y) % 3 == 0 ? 192 : 193 - (x % 2) * 193);
       }},
      {"noise over all 256 values, high ones sparse",
       [](int x, int y) {
         uint32_t h = Hash(static_cast<uint32_t>(y * 320 + x));
         // About one pixel in 64 keeps its full byte; the others are brought below 192, where a
         // lone pixel costs one byte. That matters because 64,000 pixels with 897 bytes of header,
         // marker and palette leave only 638 bytes to spare.
         return static_cast<uint8_t>((h >> 8) % 64 == 0 ? h & 0xFF : (h & 0xFF) % 192);
       }},
      {"runs of 62 to 66 that cross 63",
       [](int x, int y) { return static_cast<uint8_t>((x / (62 + y % 5)) * 40 + 7); }},
      {"one colour per row, runs ending at the row's end",
       [](int, int y) { return static_cast<uint8_t>(y); }},
      {"single pixels below 192",
       [](int x, int y) { return static_cast<uint8_t>((x + y) % 191); }},
  };
  return cases;
}

std::vector<uint8_t> Pixels(const PixelCase& c) {
  std::vector<uint8_t> p(64000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) p[y * 320 + x] = c.Pixel(x, y);
  return p;
}

std::vector<uint8_t> SomePalette() {
  std::vector<uint8_t> pal(768);
  // Spreads values over 0 to 63, the range WritePcx accepts.
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>((i * 7 + i / 5) % 64);
  // Both ends of the range are set by hand, because the header test checks how exactly 0 and 63
  // are widened.
  pal[0] = 0;
  pal[3] = 63;
  return pal;
}

// The format as every reader takes it: a byte with both top bits set is a run of its
// low six bits; each scan line of 320 bytes is encoded on its own.
std::vector<uint8_t> StandardDecode(const std::vector<uint8_t>& file, bool& rowsWhole) {
  std::vector<uint8_t> out;
  rowsWhole = true;
  // The pixel data starts right after the 128-byte header.
  size_t d = 128;
  for (int y = 0; y < 200 && rowsWhole; ++y) {
    int row = 0;
    while (row < 320) {
      if (d >= file.size()) {
        rowsWhole = false;
        break;
      }
      uint8_t b = file[d++];
      int count = 1;
      uint8_t v = b;
      // 0xC5 followed by 7 means five pixels of 7. A lone pixel of 192 or more looks like a run
      // byte itself, so it has to be written as a run of one: 0xC1, then the value.
      if ((b & 0xC0) == 0xC0) {
        count = b & 0x3F;
        v = file[d++];
      }
      for (int i = 0; i < count; ++i) out.push_back(v);
      row += count;
    }
    // A run that goes on into the next line takes the count past 320: five runs of 63 make 315,
    // and a sixth of 63 gives 378 where a run of 5 was due.
    if (row != 320) rowsWhole = false;
  }
  return out;
}

class PcxWrite : public PlainFilesTest {
 protected:
  PcxWrite() : PlainFilesTest("artkit-pcx") {}
};

TEST_F(PcxWrite, EveryPatternReadsBackThroughOurLoaderAndAPlainReader) {
  const std::vector<uint8_t> palette = SomePalette();
  for (const PixelCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> pixels = Pixels(c);
    std::string error;
    ASSERT_TRUE(WritePcx(Dir + "/PIC.PCX", pixels.data(), palette.data(), error)) << error;
    std::vector<uint8_t> file = ReadFileBytes(Dir + "/PIC.PCX");
    // The 128 bytes of header and the 769 of marker and palette are there whatever the pixels are.
    ASSERT_GT(file.size(), 128u + 769u);
    EXPECT_LE(file.size(), 65535u);

    HeapReset();
    Picture picture = nullptr;
    LoadPCX(picture, "PIC.PCX");
    ASSERT_NE(picture, nullptr);
    // A loaded picture is its 768 palette bytes, already back at 6 bits, followed by the 64,000
    // pixels.
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), picture)) << "palette";
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture + 768)) << "pixels";
    FreePicture(picture);

    bool rowsWhole = false;
    std::vector<uint8_t> plain = StandardDecode(file, rowsWhole);
    EXPECT_TRUE(rowsWhole) << "a run crosses the end of a scan line";
    EXPECT_EQ(plain, pixels);
  }
}

TEST_F(PcxWrite, HeaderMarkerAndPaletteAreThoseOfAVersion5Picture) {
  const std::vector<uint8_t> palette = SomePalette();
  const std::vector<uint8_t> pixels = Pixels(Cases()[3]);
  std::string error;
  ASSERT_TRUE(WritePcx(Dir + "/PIC.PCX", pixels.data(), palette.data(), error)) << error;
  std::vector<uint8_t> f = ReadFileBytes(Dir + "/PIC.PCX");
  ASSERT_GT(f.size(), 1000u);
  // Header words are stored low byte first.
  auto u16 = [&](size_t at) { return f[at] | (f[at + 1] << 8); };
  EXPECT_EQ(f[0], 10);
  EXPECT_EQ(f[1], 5);
  EXPECT_EQ(f[2], 1);
  EXPECT_EQ(f[3], 8);
  EXPECT_EQ(u16(4), 0);
  EXPECT_EQ(u16(6), 0);
  // The header holds the last column and row, not the width and height, hence 319 and 199.
  EXPECT_EQ(u16(8), 319);
  EXPECT_EQ(u16(10), 199);
  EXPECT_EQ(f[65], 1);
  EXPECT_EQ(u16(66), 320);
  // The marker byte 12 stands just before the 768 palette bytes that end the file.
  EXPECT_EQ(f[f.size() - 769], 12);
  for (int i = 0; i < 768; ++i) {
    // 8-bit in the file, giving the 6-bit value back when shifted right by 2, 63 as 255.
    uint8_t v8 = f[f.size() - 768 + i];
    ASSERT_EQ(v8 >> 2, palette[i]) << "entry " << i / 3;
    // The shift alone would also accept 252 for 63, so full brightness is checked by its exact
    // value.
    if (palette[i] == 63) {
      EXPECT_EQ(v8, 255);
    }
    if (palette[i] == 0) {
      EXPECT_EQ(v8, 0);
    }
  }
}

TEST_F(PcxWrite, ImageMagickReadsTheSamePixels) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::vector<uint8_t> palette = SomePalette();
  for (const PixelCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> pixels = Pixels(c);
    std::string error;
    ASSERT_TRUE(WritePcx(Dir + "/PIC.PCX", pixels.data(), palette.data(), error)) << error;
    std::vector<uint8_t> rgb = ConvertToRgb(Dir + "/PIC.PCX");
    ASSERT_EQ(rgb.size(), 64000u * 3);
    int wrong = 0;
    // Stops after a few wrong pixels so that a broken file does not print thousands of failures.
    // The count is looked at between pixels, so the last one may still add up to three.
    for (int i = 0; i < 64000 && wrong < 5; ++i) {
      for (int ch = 0; ch < 3; ++ch) {
        int expected = palette[pixels[i] * 3 + ch];
        if ((rgb[i * 3 + ch] >> 2) != expected) {
          ADD_FAILURE() << "pixel " << i % 320 << "," << i / 320 << " channel " << ch;
          ++wrong;
        }
      }
    }
  }
}

TEST_F(PcxWrite, RefusesAPaletteAbove63AndAPathItCannotCreate) {
  std::vector<uint8_t> palette = SomePalette();
  const std::vector<uint8_t> pixels(64000, 1);
  std::string error;
  // The green part of entry 200, one step above the limit. The pixels all use entry 1, so an entry
  // must be refused even when no pixel refers to it.
  palette[3 * 200 + 1] = 64;
  EXPECT_FALSE(WritePcx(Dir + "/BAD.PCX", pixels.data(), palette.data(), error));
  EXPECT_NE(error.find("palette entry 200"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(Dir + "/BAD.PCX"));

  palette = SomePalette();
  error.clear();
  EXPECT_FALSE(WritePcx(Dir + "/no/such/folder/X.PCX", pixels.data(), palette.data(), error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST_F(PcxWrite, RefusesAPictureTooBigForTheLoadersSixteenBitSize) {
  // Single pixels of 192 and above take two bytes each: noise of them cannot fit.
  std::vector<uint8_t> pixels(64000);
  // Gives values from 192 to 255 only. With two bytes for nearly every pixel the data comes to
  // well over 100,000 bytes.
  for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<uint8_t>(192 + (Hash(static_cast<uint32_t>(i)) % 64));
  const std::vector<uint8_t> palette = SomePalette();
  std::string error;
  EXPECT_FALSE(WritePcx(Dir + "/BIG.PCX", pixels.data(), palette.data(), error));
  EXPECT_NE(error.find("more than the 65,535"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(Dir + "/BIG.PCX"));
}

// ---- The pcxwrite program ----

TEST_F(PcxWrite, ProgramHelpAndUsage) {
  ProgramResult help = RunProgram(BuiltTool("pcxwrite"), {"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Output.find("usage: pcxwrite"), std::string::npos);
  ProgramResult none = RunProgram(BuiltTool("pcxwrite"), {});
  EXPECT_EQ(none.ExitCode, 2);
  EXPECT_NE(none.Errors.find("usage"), std::string::npos);
}

TEST_F(PcxWrite, ProgramTurnsAnIndexedPngIntoThePicture) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string png = Dir + "/in.png";
  ASSERT_EQ(Shell("convert -size 320x200 plasma:red-blue -seed 3 -colors 40 -type Palette PNG8:'" +
                  png + "' 2>/dev/null"),
            0);
  ProgramResult r = RunProgram(BuiltTool("pcxwrite"), {png, Dir + "/OUT.PCX"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  // The expected colours are read from the PNG itself, so it does not matter what picture convert
  // happened to draw.
  std::vector<uint8_t> fromPng = ConvertToRgb(png);
  ASSERT_EQ(fromPng.size(), 64000u * 3);

  Picture picture = nullptr;
  LoadPCX(picture, "OUT.PCX");
  for (int i = 0; i < 64000; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      const uint8_t index = picture[768 + i];
      // Compares colours, not indexes: the pixel is looked up in the loaded palette, and the PNG's
      // 8-bit channel is cut to 6 bits to match.
      ASSERT_EQ(picture[index * 3 + ch], fromPng[i * 3 + ch] >> 2)
          << "pixel " << i % 320 << "," << i / 320;
    }
  }
  FreePicture(picture);
}

struct BadInput {
  const char* Name;
  // A null pointer means that no file is made, so the program is given a path with nothing there.
  const char* Make;      // a convert command making IN, or empty for a text file
  const char* Message;
};

TEST_F(PcxWrite, ProgramRefusesWhatIsNotA320By200IndexedPng) {
  // Each convert case is wrong in one respect only: the truecolour picture has the right size, and
  // the small one has a palette.
  const BadInput cases[] = {
      {"missing", nullptr, "cannot open"},
      {"text", "", "not a PNG"},
      {"truecolour", "convert -size 320x200 gradient:red-blue -type TrueColor PNG24:", "no palette"},
      {"wrong size", "convert -size 100x50 xc:red -type Palette PNG8:", "must be 320 x 200"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string in = Dir + "/" + c.Name + ".png";
    if (c.Make != nullptr && c.Make[0] == '\0') {
      WriteFileBytes(in, {'h', 'e', 'l', 'l', 'o'});
    } else if (c.Make != nullptr) {
      // Passes over this case alone; the two that need no convert are still checked.
      if (!HaveConvert()) continue;
      // Make ends in a format prefix such as PNG8:, which the path completes. The quotes are
      // needed because the case name, and so the file name, can hold a space.
      ASSERT_EQ(Shell(std::string(c.Make) + "'" + in + "' 2>/dev/null"), 0);
    }
    ProgramResult r = RunProgram(BuiltTool("pcxwrite"), {in, Dir + "/OUT.PCX"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Errors.find(c.Message), std::string::npos) << r.Errors;
    EXPECT_FALSE(std::filesystem::exists(Dir + "/OUT.PCX"));
  }
}

}  // namespace
