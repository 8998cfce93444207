// Screen and keyboard services over the PC stand-in.
#include "screen/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/MachineReset.h"
#include "platform/Machine.h"
#include "platform/Trace.h"
#include "host/Host.h"

namespace {

// Screen, the DAC, the interrupt flag, the key buffer and the clock are global, so the machine is
// reset before each test; otherwise one test's leftovers would decide the next one's result.
class ScreenServices : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
};

void FillPalette(Palette& palette, int seed) {
  // Values stay in 0 to 63, the range of a six-bit DAC component. Seeds 1 and 40 differ by 39
  // modulo 64, so two palettes filled with them disagree in every byte and an old entry cannot
  // pass for a new one.
  for (int i = 0; i < PaletteBytes; ++i) palette[i] = static_cast<uint8_t>((i * 5 + seed) % 64);
}

TEST_F(ScreenServices, ModesSwitchAndClearTheScreen) {
  std::memset(Screen, 9, ScreenBytes);
  SetGraphicsMode();
  EXPECT_EQ(BiosVideoMode(), 0x13);
  EXPECT_EQ(std::count(Screen, Screen + ScreenBytes, 0), ScreenBytes);
  // Filled again because the first mode switch left zeros, which would hide a second switch that
  // clears nothing.
  std::memset(Screen, 9, ScreenBytes);
  SetTextMode();
  EXPECT_EQ(BiosVideoMode(), 0x03);
  EXPECT_EQ(std::count(Screen, Screen + ScreenBytes, 0), ScreenBytes);
}

TEST_F(ScreenServices, SetPaletteLoadsAllEntries) {
  Palette palette;
  FillPalette(palette, 3);
  SetPalette(palette);
  EXPECT_EQ(std::memcmp(DacTable(), palette, PaletteBytes), 0);
}

class PaletteBytesCount : public ::testing::TestWithParam<uint16_t> {
 protected:
  void SetUp() override { ResetMachine(); }
};

TEST_P(PaletteBytesCount, LoadsOnlyTheWholeEntriesSent) {
  uint16_t count = GetParam();
  Palette before, after;
  FillPalette(before, 1);
  FillPalette(after, 40);
  SetPalette(before);
  SetPaletteBytes(after, count);
  // The DAC stores an entry on its third byte, so a remainder changes nothing: 4 bytes load entry
  // 0 only, and 767 bytes load 255 entries and leave entry 255 as it was.
  int whole = count / 3;
  for (int entry = 0; entry < 256; ++entry) {
    const uint8_t* expected = entry < whole ? &after[entry * 3] : &before[entry * 3];
    ASSERT_EQ(std::memcmp(DacTable() + entry * 3, expected, 3), 0)
        << "entry " << entry << " after " << count << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, PaletteBytesCount,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 6, 99, 100, 101, 765, 766, 767, 768));

TEST_F(ScreenServices, PaletteBytesNeverReadsPastThePalette) {
  Palette palette;
  FillPalette(palette, 11);
  // The largest count the parameter can hold; it has to be cut to the palette's 768 bytes, which
  // the count of data port writes confirms.
  SetPaletteBytes(palette, 65535);
  EXPECT_EQ(std::memcmp(DacTable(), palette, PaletteBytes), 0);
  EXPECT_EQ(PortWrites(DacDataPort), 768u);
}

TEST_F(ScreenServices, PaletteLoadsStartAtEntryZero) {
  // The DAC now expects green for entry 200. Only a fresh index write makes the next byte the red
  // of entry 0; without it the palette would continue in entry 200.
  PortOut(DacWriteIndexPort, 200);
  PortOut(DacDataPort, 5);   // half an entry left behind by someone else
  Palette palette;
  FillPalette(palette, 7);
  SetPaletteBytes(palette, 6);
  EXPECT_EQ(std::memcmp(DacTable(), palette, 6), 0);
}

// 0xFF lies outside the six-bit range, so it cannot be mistaken for a colour read from the DAC.
// These globals outlive a test, so each test zeroes HandlerRuns before raising its interrupt.
uint8_t SeenRed = 0xFF, SeenGreen = 0xFF, SeenBlue = 0xFF;
int HandlerRuns = 0;
void LookAtEntryZero() {
  ++HandlerRuns;
  SeenRed = DacTable()[0];
  SeenGreen = DacTable()[1];
  SeenBlue = DacTable()[2];
  PortIn(0x22E);
  // Ends the interrupt at the controller, which would otherwise hold back further ones of the same
  // or lower priority.
  PortOut(PicCommandPort, 0x20);
}

TEST_F(ScreenServices, WaitingInterruptStaysHeldWhileInterruptsWereOff) {
  SimulatedCard card;
  SimulateCards(&card, 1);
  SetInterruptVector(0x0D, LookAtEntryZero);
  PortOut(PicMaskPort, 0x00);
  SetColourZero(1, 2, 3);
  HandlerRuns = 0;
  DisableInterrupts();
  PortOut(0x22C, 0xF2);   // the card's interrupt is now waiting
  // Called with interrupts already off, it must leave them off; switching them on at its end would
  // let the waiting handler run here.
  SetColourZero(10, 20, 30);
  EXPECT_FALSE(InterruptsEnabled());
  EXPECT_EQ(HandlerRuns, 0);
  EnableInterrupts();
  ASSERT_EQ(HandlerRuns, 1);
  EXPECT_EQ(SeenRed, 10);
  EXPECT_EQ(SeenGreen, 20);
  EXPECT_EQ(SeenBlue, 30);
}

TEST_F(ScreenServices, AnInterruptArrivingDuringColourZeroWaitsForItsThreeBytes) {
  // The card's interrupt reaches the processor a few instruction boundaries after F2h:
  // at the index write, at red, at green, at blue, or at the end of the hold-off.
  for (uint32_t boundaries : {2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(boundaries);
    ResetMachine();
    SimulatedCard card;
    card.IrqAfterBoundaries = boundaries;
    SimulateCards(&card, 1);
    SetInterruptVector(0x0D, LookAtEntryZero);
    PortOut(PicMaskPort, 0x00);
    SetColourZero(1, 2, 3);
    HandlerRuns = 0;
    PortOut(0x22C, 0xF2);
    // The interrupt must still be on its way when SetColourZero starts, or the case would not test
    // the hold-off.
    ASSERT_EQ(HandlerRuns, 0);
    SetColourZero(10, 20, 30);
    ASSERT_EQ(HandlerRuns, 1);
    // A handler let in between the component writes would still see 1, 2, 3, since the entry
    // changes only with its third byte.
    EXPECT_EQ(SeenRed, 10);
    EXPECT_EQ(SeenGreen, 20);
    EXPECT_EQ(SeenBlue, 30);
    EXPECT_TRUE(InterruptsEnabled());
  }
}

TEST_F(ScreenServices, ColourZeroRestoresTheInterruptState) {
  for (bool enabled : {true, false}) {
    if (enabled) EnableInterrupts(); else DisableInterrupts();
    SetColourZero(1, 2, 3);
    EXPECT_EQ(InterruptsEnabled(), enabled);
    EXPECT_EQ(DacTable()[0], 1);
    EXPECT_EQ(DacTable()[1], 2);
    EXPECT_EQ(DacTable()[2], 3);
  }
}

TEST_F(ScreenServices, ShowPictureCopiesPixelsAndLeavesTheColours) {
  std::vector<uint8_t> picture(PictureBytes);
  for (int i = 0; i < PictureBytes; ++i) picture[i] = static_cast<uint8_t>(i * 13);
  // With every DAC entry zero, any colour loaded by ShowPicture would show in the count below.
  Palette black = {};
  SetPalette(black);
  ShowPicture(picture.data());
  // A picture holds its palette first, so the pixels start at byte PaletteBytes.
  EXPECT_EQ(std::memcmp(Screen, picture.data() + PaletteBytes, ScreenBytes), 0);
  EXPECT_EQ(std::count(DacTable(), DacTable() + PaletteBytes, 0), PaletteBytes);
}

TEST_F(ScreenServices, CopyPaletteTakesThePicturesFirstBytes) {
  std::vector<uint8_t> picture(PictureBytes);
  for (int i = 0; i < PictureBytes; ++i) picture[i] = static_cast<uint8_t>(i % 61);
  Palette palette = {};
  CopyPalette(picture.data(), palette);
  EXPECT_EQ(std::memcmp(palette, picture.data(), PaletteBytes), 0);
}

TEST_F(ScreenServices, KeyPressedKeepsTheKeyReadKeyTakesIt) {
  EXPECT_FALSE(KeyPressed());
  BiosKeyboardPush(' ', ScanCode::Space);
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());
  ReadKey();
  EXPECT_FALSE(KeyPressed());
}

TEST_F(ScreenServices, ExtendedKeyNeedsTwoReadKeys) {
  // A key with character code 0 is one buffer entry but takes two ReadKey calls, so these two keys
  // need three. KeyPressed does not count the outstanding second byte.
  BiosKeyboardPush(0, ScanCode::F5);
  BiosKeyboardPush('a', 0x1E);
  ReadKey();
  EXPECT_TRUE(KeyPressed());   // that is the 'a', not the F5's second byte
  ReadKey();                   // the second byte
  EXPECT_TRUE(KeyPressed());
  ReadKey();
  EXPECT_FALSE(KeyPressed());
}

TEST_F(ScreenServices, EachReadKeyIsTraced) {
  std::string path = MakeTempDirectory("screen-keys") + "/trace";
  ASSERT_TRUE(TraceOpen(path.c_str()));
  BiosKeyboardPush(0, ScanCode::Up);
  WaitRetrace();
  ReadKey();
  ReadKey();
  // Closed before reading back, so that the file is complete.
  TraceClose();
  std::string text = ReadFileText(path);
  EXPECT_NE(text.find("1 key\n1 key\n"), std::string::npos) << text;
}

TEST_F(ScreenServices, WaitRetracePacesSeventyFramesASecond) {
  uint32_t before = RetraceCount();
  for (int i = 0; i < 70; ++i) WaitRetrace();
  EXPECT_EQ(RetraceCount(), before + 70);
  // A frame is 1000000000 / 70 ns, not a whole number. Adding a truncated 14285714 each time would
  // end 20 ns short, so frame times must not accumulate rounding.
  EXPECT_EQ(InstalledBackEnd().Now(), 1000000000u);
}

TEST_F(ScreenServices, WaitRetraceInMidRetraceEndsThatRetrace) {
  // The clock starts 500000 ns into a retrace. That one does not count as the awaited retrace: the
  // wait runs on to the end of the next.
  ResetMachine(RetraceBeginTime(10) + 500000);
  WaitRetrace();
  EXPECT_EQ(InstalledBackEnd().Now(), RetraceEndTime(11));
}

}  // namespace
