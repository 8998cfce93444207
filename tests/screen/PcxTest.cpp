// The PCX loader: run-length decoding, the palette, plain and link loads, and the lines
// a failed load ends the program with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "screen/Pcx.h"
#include "support/Files.h"
#include "support/ForkRun.h"
#include "support/LinkFixture.h"
#include "support/PcxFixture.h"
#include "support/PlainFilesTest.h"

namespace {

class Pcx : public PlainFilesTest {
 protected:
  Pcx() : PlainFilesTest("pcx") {}
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) { WriteFileBytes(Dir + "/" + name, bytes); }
};

std::vector<uint8_t> Palette8() {
  std::vector<uint8_t> palette(768);
  // The cast wraps the values over 0 to 255, so the low two bits that the loader drops are often
  // set: byte 7 is 270, kept as 14, and loads as 3.
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 37 + 11);
  return palette;
}

std::vector<uint8_t> PatternPixels() {
  // The left 100 columns are flat, longer than the 63 pixels one run can hold, while the rest
  // varies with x and y, so the encoder meets both long runs and changing pixels.
  std::vector<uint8_t> pixels(ScreenBytes);
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      pixels[y * ScreenWidth + x] = static_cast<uint8_t>(x < 100 ? (y / 10) * 20 : (x * y + x / 7) & 0xFF);
  return pixels;
}

std::vector<uint8_t> Palette6() {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 5 + i / 3) % 64);
  return palette;
}

// Builds the block that LoadPCX should return: 768 palette bytes first, then the 64,000 pixels row
// by row.
std::vector<uint8_t> PictureOf(const std::vector<uint8_t>& palette6, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> block = palette6;
  block.insert(block.end(), pixels.begin(), pixels.end());
  return block;
}

std::vector<uint8_t> Loaded(const std::string& name) {
  Picture picture = nullptr;
  LoadPCX(picture, name);
  std::vector<uint8_t> block(picture, picture + PictureBytes);
  FreePicture(picture);
  return block;
}

TEST_F(Pcx, DecodesLiteralsAndRuns) {
  struct Case {
    const char* What;
    std::vector<uint8_t> Data;
    std::vector<uint8_t> Pixels;   // the first pixels; the rest come from the padding
  };
  std::vector<uint8_t> acrossRow(315, 1);
  // 202 is 192 + 10, a run of ten. After 315 literals it fills columns 315 to 319 of row 0 and
  // columns 0 to 4 of row 1.
  acrossRow.insert(acrossRow.end(), {202, 9});
  std::vector<uint8_t> acrossRowPixels(315, 1);
  acrossRowPixels.insert(acrossRowPixels.end(), 10, 9);
  const std::vector<Case> cases = {
      {"192 is a literal", {192}, {192}},
      {"193 then 192 is one pixel of 192", {193, 192}, {192}},
      {"255 then 7 is 63 pixels of 7", {255, 7}, std::vector<uint8_t>(63, 7)},
      {"a run of 2 of a value above 192", {194, 250, 3}, {250, 250, 3}},
      {"the marker value 12 is a pixel", {0, 191, 12}, {0, 191, 12}},
      {"a run across a row end", acrossRow, acrossRowPixels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<uint8_t> data = c.Data;
    std::vector<uint8_t> expected = c.Pixels;
    // Pads with runs of 63 until the picture is full. A case with one pixel takes 1,016 runs,
    // 64,009 pixels in total, so its final run is 9 longer than the room left.
    while (expected.size() < static_cast<size_t>(ScreenBytes)) {
      data.insert(data.end(), {255, 0x11});
      expected.insert(expected.end(), 63, 0x11);
    }
    expected.resize(ScreenBytes);   // the last run stops at the last pixel
    // The picture is already full here, so this byte must not be stored.
    data.insert(data.end(), {12});
    Write("CASE.PCX", PcxBytesRaw(data, Palette8().data()));
    // A hole just the picture's size with a guard block behind it: the picture lands
    // in the hole, and a run stored past its last pixel would show in the guard.
    HeapReset();
    void* hole = HeapAlloc(PictureBytes);
    // Allocated while the hole is still taken; freeing the hole first could let the guard land in
    // it.
    auto* guard = static_cast<uint8_t*>(HeapAlloc(256));
    ASSERT_NE(guard, nullptr);
    std::memset(guard, 0x5A, 256);
    HeapFree(hole);
    std::vector<uint8_t> block = Loaded("CASE.PCX");
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + PaletteBytes, block.end()), expected);
    EXPECT_EQ(std::vector<uint8_t>(guard, guard + 256), std::vector<uint8_t>(256, 0x5A));
  }
}

TEST_F(Pcx, ShiftsThePaletteToSixBits) {
  std::vector<uint8_t> palette8 = Palette8();
  palette8[0] = 0;
  palette8[1] = 3;
  palette8[2] = 4;
  palette8[3] = 255;
  std::vector<uint8_t> data;
  // 1,016 is the smallest number of 63-pixel runs that fills the picture: 64,008 pixels for 64,000
  // places.
  for (int i = 0; i < 1016; ++i) data.insert(data.end(), {255, 1});
  Write("PAL.PCX", PcxBytesRaw(data, palette8.data()));
  std::vector<uint8_t> block = Loaded("PAL.PCX");
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(block[2], 1);
  EXPECT_EQ(block[3], 63);
  for (int i = 0; i < PaletteBytes; ++i) ASSERT_EQ(block[i], palette8[i] >> 2) << i;
}

// When the data gives out, the pixels not reached must be 0 rather than whatever the heap block
// held before. In the third case 200 announces a run of 8 with no value after it, so it stores
// nothing.
TEST_F(Pcx, TruncatedDataLeavesTheRestBlack) {
  struct Case {
    const char* What;
    std::vector<uint8_t> Data;
    std::vector<uint8_t> Pixels;
  };
  const std::vector<Case> cases = {
      {"one literal", {5}, {5}},
      {"one run", {255, 7}, std::vector<uint8_t>(63, 7)},
      {"a run without its value", {1, 2, 200}, {1, 2}},
      {"literals", {9, 8, 7, 6}, {9, 8, 7, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Write("SHORT.PCX", PcxBytesRaw(c.Data, Palette8().data()));
    std::vector<uint8_t> expected = c.Pixels;
    expected.resize(ScreenBytes, 0);
    std::vector<uint8_t> block = Loaded("SHORT.PCX");
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + PaletteBytes, block.end()), expected);
    // The palette must still load in full, so short pixel data may not shift the place it is read
    // from.
    for (int i = 0; i < PaletteBytes; ++i) ASSERT_EQ(block[i], Palette8()[i] >> 2);
  }
}

TEST_F(Pcx, PlainAndLinkLoadsGiveTheSameBlock) {
  std::vector<uint8_t> pixels = PatternPixels();
  std::vector<uint8_t> palette = Palette6();
  std::vector<uint8_t> pcx = PcxBytes(pixels.data(), palette.data());
  Write("TALVIKS.PCX", pcx);
  // The older entry shares the name but decodes to a picture of 3s, so taking the first match in
  // the link file instead of the last would show.
  std::vector<uint8_t> wrongPixels(ScreenBytes, 3);
  std::vector<uint8_t> older = PcxBytes(wrongPixels.data(), palette.data());
  Write("BRIMWEL.DAT", LinkFileBytes(std::vector<uint8_t>(5000, 0x42), {{"TALVIKS.PCX", older},
                                                                        {"SCROLL1.TXT", TextBytes("hello")},
                                                                        {"TALVIKS.PCX", pcx},
                                                                        {"ANIM1.PCX", older}}));
  std::vector<uint8_t> plain = Loaded("TALVIKS.PCX");
  EXPECT_EQ(plain, PictureOf(palette, pixels));
  // LinkFileName is a global that switches LoadPCX from plain files to the link file, so the plain
  // load has to come before this. The lower-case name below must still find the upper-case entry.
  LinkFileName = "BRIMWEL.DAT";
  std::vector<uint8_t> linked = Loaded("talviks.pcx");
  EXPECT_EQ(linked, plain);
}

TEST_F(Pcx, PicturesThatCompressBadlyStillLoad) {
  // Every pixel 192 or above and unlike its neighbour: two bytes a pixel, a work block
  // of about 128,000 bytes.
  std::vector<uint8_t> pixels(ScreenBytes);
  // Neighbours in a row differ by 7 modulo 64, so no runs form, and a value above 192 can't stand
  // alone: one pixel of 250 has to be written as 193, 250.
  for (int i = 0; i < ScreenBytes; ++i) pixels[i] = static_cast<uint8_t>(192 + (i * 7 + i / 320) % 64);
  std::vector<uint8_t> palette = Palette6();
  std::vector<uint8_t> pcx = PcxBytes(pixels.data(), palette.data());
  ASSERT_GT(pcx.size(), 65535u);
  Write("BIG.PCX", pcx);
  Write("BIG.DAT", LinkFileBytes(std::vector<uint8_t>(100, 1), {{"BIG.PCX", pcx}}));
  EXPECT_EQ(Loaded("BIG.PCX"), PictureOf(palette, pixels));
  LinkFileName = "BIG.DAT";
  EXPECT_EQ(Loaded("BIG.PCX"), PictureOf(palette, pixels));
}

TEST_F(Pcx, OnlyThePictureStaysAllocated) {
  std::vector<uint8_t> pixels = PatternPixels();
  Write("P.PCX", PcxBytes(pixels.data(), Palette6().data()));
  size_t before = HeapBytesFree();
  Picture picture = nullptr;
  LoadPCX(picture, "P.PCX");
  ASSERT_NE(picture, nullptr);
  // The work block is gone: the largest free block is what the picture left.
  void* rest = HeapAlloc(HeapBytesFree());
  EXPECT_NE(rest, nullptr);
  HeapFree(rest);
  FreePicture(picture);
  // Back to the count from before the load: neither the picture nor the work block may leave
  // anything behind.
  EXPECT_EQ(HeapBytesFree(), before);
  // Two pictures at once are two blocks.
  Picture first = nullptr, second = nullptr;
  LoadPCX(first, "P.PCX");
  LoadPCX(second, "P.PCX");
  EXPECT_NE(first, second);
  EXPECT_EQ(std::vector<uint8_t>(first, first + PictureBytes), std::vector<uint8_t>(second, second + PictureBytes));
  FreePicture(first);
  FreePicture(second);
  EXPECT_EQ(HeapBytesFree(), before);
}

// Takes heap until only `left` bytes can be had in one block.
void LeaveFree(size_t left) {
  while (HeapBytesFree() > left + 4096) {
    size_t take = HeapBytesFree() - left;
    if (HeapAlloc(take) == nullptr) break;
  }
}

TEST_F(Pcx, FailedLoadsEndTheProgramWithTheirLine) {
  std::vector<uint8_t> pixels = PatternPixels();
  std::vector<uint8_t> good = PcxBytes(pixels.data(), Palette6().data());
  Write("GOOD.PCX", good);
  // 896 is 128 header bytes plus 768 palette bytes, so even the largest of these files has no room
  // for pixel data.
  for (size_t size : {0u, 1u, 100u, 768u, 895u, 896u}) Write("SMALL" + std::to_string(size) + ".PCX", std::vector<uint8_t>(size, 12));
  std::filesystem::create_directory(Dir + "/FOLDER.PCX");
  // Large enough to pass the format check, it then needs a work block of 300,000 - 896 = 299,104
  // bytes, which the heap can't give.
  std::vector<uint8_t> huge(300000, 0xC1);
  Write("HUGE.PCX", huge);
  // truncate needs an existing file, so an empty one is written first. It then grows to
  // 3,221,225,472 bytes without their being written, more than a signed 32-bit size can hold.
  Write("SPARSE.PCX", {});
  ASSERT_EQ(truncate((Dir + "/SPARSE.PCX").c_str(), 0xC0000000LL), 0);   // no 32-bit size
  std::string link = "DATA.DAT";
  Write(link, LinkFileBytes({1, 2, 3}, {{"SMALL.PCX", std::vector<uint8_t>(500, 7)}, {"GOOD.PCX", good}}));

  struct Case {
    std::string Link, Name, Line;
    size_t HeapLeft;   // 0: all of it
  };
  // The name appears in capitals even when asked for as missing.pcx, and a link file that doesn't
  // exist gives the same line as an entry that isn't in it.
  const std::string notFound = "Datafile MISSING.PCX not found in linkfile ";
  const std::vector<Case> cases = {
      {"", "MISSING.PCX", "Load PCX: File not found\r\n", 0},
      // A missing file reads as 65,535 bytes: its 64,639-byte work block comes first.
      {"", "MISSING.PCX", "Load PCX: File not found\r\n", PictureBytes + 64639 + 8192},
      {"", "MISSING.PCX", "Load PCX: Out of memory\r\n", PictureBytes + 64639 - 4096},
      {"", "NOWHERE/MISSING.PCX", "Load PCX: Path not found\r\n", 0},
      {"", "FOLDER.PCX", "Load PCX: Access denied\r\n", 0},
      {"", "SMALL0.PCX", "Load PCX: Invalid format\r\n", 0},
      {"", "SMALL1.PCX", "Load PCX: Invalid format\r\n", 0},
      {"", "SMALL100.PCX", "Load PCX: Invalid format\r\n", 0},
      {"", "SMALL768.PCX", "Load PCX: Invalid format\r\n", 0},
      {"", "SMALL895.PCX", "Load PCX: Invalid format\r\n", 0},
      {"", "SMALL896.PCX", "Load PCX: Invalid format\r\n", 0},
      {"", "HUGE.PCX", "Load PCX: Out of memory\r\n", 0},
      {"", "SPARSE.PCX", "Load PCX: Invalid format\r\n", 0},
      {"", "GOOD.PCX", "Load PCX: Out of memory\r\n", PictureBytes - 1},          // no picture block
      {"", "GOOD.PCX", "Load PCX: Out of memory\r\n", PictureBytes + 64},         // no work block
      {link, "SMALL.PCX", "Load PCX: Invalid format\r\n", 0},
      {link, "missing.pcx", notFound + link + "\r\n", 0},
      {"NOLINK.DAT", "MISSING.PCX", notFound + "NOLINK.DAT\r\n", 0},
      {link, "GOOD.PCX", "Load PCX: Out of memory\r\n", PictureBytes + 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Link + " " + c.Name);
    // A failed load ends the process, so it runs in a child; the heap taken and the LinkFileName
    // set there do not reach the next case.
    ChildResult result = RunInChild([&] {
      if (c.HeapLeft != 0) LeaveFree(c.HeapLeft);
      // Exit code 77 tells a heap that could not be made small enough apart from the failed load's
      // own exit code 1.
      if (c.HeapLeft != 0 && HeapBytesFree() > c.HeapLeft + 4096) Halt(77);
      LinkFileName = c.Link;
      Picture picture = nullptr;
      LoadPCX(picture, c.Name);
    });
    EXPECT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, c.Line);
  }
}

}  // namespace
