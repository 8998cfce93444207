// The VGA stand-in: the DAC's three-bytes-per-entry rule, the mode switch and the beam.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/MachineReset.h"
#include "support/RunProgram.h"
#include "support/TraceFile.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/Trace.h"
#include "host/Host.h"
#include "screen/Screen.h"

namespace {

// Drives the emulated video hardware through its ports and BIOS calls and checks the colour table,
// screen memory, clock and trace that result. The fixture resets the machine before each test,
// since all of these are global state. Time is the installed back end's clock in nanoseconds:
// waiting for a retrace moves it on, so the tests can demand exact times. The trace tests open a
// file, wait through some retraces and read the file after closing it.
class Video : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
};

// Sends the index, then the three colours in the order the DAC wants them; they land at bytes
// entry * 3 to entry * 3 + 2.
void LoadEntry(uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
  PortOut(DacWriteIndexPort, entry);
  PortOut(DacDataPort, r);
  PortOut(DacDataPort, g);
  PortOut(DacDataPort, b);
}

// Entry 5 is bytes 15 to 17. The first two values have to stay invisible until the third comes, so
// no half-changed colour is ever in the table.
TEST_F(Video, EntryChangesOnlyWhenItsThirdByteArrives) {
  LoadEntry(5, 1, 2, 3);
  PortOut(DacWriteIndexPort, 5);
  PortOut(DacDataPort, 40);
  EXPECT_EQ(DacTable()[15], 1);
  PortOut(DacDataPort, 41);
  EXPECT_EQ(DacTable()[15], 1);
  EXPECT_EQ(DacTable()[16], 2);
  PortOut(DacDataPort, 42);
  EXPECT_EQ(DacTable()[15], 40);
  EXPECT_EQ(DacTable()[16], 41);
  EXPECT_EQ(DacTable()[17], 42);
}

TEST_F(Video, NewIndexDiscardsAHalfSentEntry) {
  LoadEntry(7, 9, 9, 9);
  PortOut(DacWriteIndexPort, 7);
  PortOut(DacDataPort, 30);
  PortOut(DacDataPort, 31);
  PortOut(DacWriteIndexPort, 8);   // the two bytes for entry 7 are lost
  PortOut(DacDataPort, 1);
  PortOut(DacDataPort, 2);
  PortOut(DacDataPort, 3);
  // Entry 7 is bytes 21 to 23 and still holds its 9s; the next three values went whole into entry
  // 8, bytes 24 to 26.
  EXPECT_EQ(DacTable()[21], 9);
  EXPECT_EQ(DacTable()[23], 9);
  EXPECT_EQ(DacTable()[24], 1);
  EXPECT_EQ(DacTable()[26], 3);
}

// Six values after one index fill two entries: 255 at bytes 765 to 767, then entry 0 at bytes 0 to
// 2.
TEST_F(Video, EntriesFollowOneAnotherAndWrapAfter255) {
  PortOut(DacWriteIndexPort, 255);
  for (int v : {10, 11, 12, 20, 21, 22}) PortOut(DacDataPort, static_cast<uint8_t>(v));
  EXPECT_EQ(DacTable()[765], 10);
  EXPECT_EQ(DacTable()[767], 12);
  EXPECT_EQ(DacTable()[0], 20);
  EXPECT_EQ(DacTable()[2], 22);
}

TEST_F(Video, ColourBytesKeepSixBits) {
  // The top two bits are dropped, not clamped or scaled: 0x40 becomes 0, where a clamp would give
  // 0x3F.
  LoadEntry(1, 0xFF, 0x40, 0x3F);
  EXPECT_EQ(DacTable()[3], 0x3F);
  EXPECT_EQ(DacTable()[4], 0x00);
  EXPECT_EQ(DacTable()[5], 0x3F);
}

TEST_F(Video, ModeSwitchClearsTheScreenButNotTheColours) {
  for (uint8_t mode : {uint8_t{0x13}, uint8_t{0x03}}) {
    // Filled again on each pass, so each of the two modes has to do its own clearing.
    std::memset(VgaMemory, 0x5A, VgaBytes);
    LoadEntry(0, 1, 2, 3);
    BiosSetVideoMode(mode);
    EXPECT_EQ(BiosVideoMode(), mode);
    for (int i = 0; i < VgaBytes; i += 997) ASSERT_EQ(VgaMemory[i], 0) << "offset " << i;
    // Steps of 997 need not land on the last byte, so it is checked by itself.
    EXPECT_EQ(VgaMemory[VgaBytes - 1], 0);
    EXPECT_EQ(DacTable()[0], 1);
    EXPECT_EQ(DacTable()[2], 3);
  }
}

TEST_F(Video, RetraceWaitsReturnSeventyTimesASecond) {
  for (uint64_t k = 1; k <= 140; ++k) {
    WaitRetrace();
    ASSERT_EQ(InstalledBackEnd().Now(), RetraceEndTime(k)) << "retrace " << k;
    ASSERT_EQ(RetraceCount(), k);
  }
  // 140 retraces are two seconds to the nanosecond. Adding a rounded 14,285,714 ns each time would
  // end 40 ns short, so the end times must not gather rounding errors.
  EXPECT_EQ(InstalledBackEnd().Now(), 2000000000u);
}

TEST_F(Video, StatusBitShowsBothPhasesWithoutSpinning) {
  // Two reads per wait: each read that would repeat the last value waits for the beam.
  uint8_t first = PortIn(InputStatus1Port);
  EXPECT_TRUE(first & RetraceBit);
  // Begin times count from 0 and end times from 1: the retrace that begins at RetraceBeginTime(k)
  // ends at RetraceEndTime(k + 1).
  EXPECT_EQ(InstalledBackEnd().Now(), RetraceBeginTime(0));
  uint8_t second = PortIn(InputStatus1Port);
  EXPECT_FALSE(second & RetraceBit);
  EXPECT_EQ(InstalledBackEnd().Now(), RetraceEndTime(1));

  PortCountersReset();
  for (int i = 0; i < 10; ++i) WaitRetrace();
  // Ten waits at two reads each, one for each phase of the bit.
  EXPECT_EQ(PortReads(InputStatus1Port), 20u);
}

// Both times are in nanoseconds on the back end's clock; Name becomes part of the test's name.
struct WaitCase {
  const char* Name;
  uint64_t Start;
  uint64_t Returns;
};

// Not built on Video, because each case resets the machine to a start time of its own.
class RetraceFrom : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RetraceFrom, ReturnsAtTheEndOfTheRightRetrace) {
  const WaitCase& c = GetParam();
  ResetMachine(c.Start);
  WaitRetrace();
  EXPECT_EQ(InstalledBackEnd().Now(), c.Returns);
  EXPECT_EQ(RetraceCount(), 1u);
}

// A retrace already under way counts, up to its last nanosecond; at its exact end the wait goes on
// to the next one. So a start at RetraceBeginTime(4) returns at RetraceEndTime(5), and a start at
// RetraceEndTime(5) returns at RetraceEndTime(6).
INSTANTIATE_TEST_SUITE_P(
    Times, RetraceFrom,
    ::testing::Values(
        WaitCase{"AtPowerOn", 0, RetraceEndTime(1)},
        WaitCase{"JustBeforeARetrace", RetraceBeginTime(4) - 1, RetraceEndTime(5)},
        WaitCase{"AtTheStartOfARetrace", RetraceBeginTime(4), RetraceEndTime(5)},
        WaitCase{"InTheMiddleOfARetrace", RetraceBeginTime(4) + 700000, RetraceEndTime(5)},
        WaitCase{"OnTheLastNanosecondOfARetrace", RetraceEndTime(5) - 1, RetraceEndTime(5)},
        WaitCase{"JustAfterARetrace", RetraceEndTime(5), RetraceEndTime(6)},
        WaitCase{"AcrossASecond", RetraceBeginTime(69) + 1, RetraceEndTime(70)}),
    NameOfCase());

TEST_F(Video, AfterAWaitTheNextOneTakesAWholeFrame) {
  // A wait entered in mid-retrace ends that retrace; the one after ends the next.
  ResetMachine(RetraceBeginTime(2) + 1000);
  WaitRetrace();
  EXPECT_EQ(InstalledBackEnd().Now(), RetraceEndTime(3));
  WaitRetrace();
  EXPECT_EQ(InstalledBackEnd().Now(), RetraceEndTime(4));
}

TEST_F(Video, TraceShowsColoursAndScreenWhenTheyChange) {
  std::string path = MakeTempDirectory("video-trace") + "/trace";
  ASSERT_TRUE(TraceOpen(path.c_str()));
  WaitRetrace();                       // first: both lines
  // Taken before anything changes, for the expected lines; each later checksum is likewise taken
  // between its change and the wait that traces it.
  std::string dac0 = TraceCrc(DacTable(), 768), screen0 = TraceCrc(VgaMemory, VgaBytes);
  WaitRetrace();                       // nothing changed: no line
  VgaMemory[1234] = 7;
  std::string screen1 = TraceCrc(VgaMemory, VgaBytes);
  WaitRetrace();                       // only the screen
  LoadEntry(3, 10, 20, 30);
  std::string dac1 = TraceCrc(DacTable(), 768);
  WaitRetrace();                       // only the colours
  VgaMemory[1234] = 0;                 // back to a checksum shown before: still a change
  WaitRetrace();
  TraceClose();
  // The number is the count of retraces before the wait, so the silent second wait still uses up
  // number 1.
  std::vector<std::string> expected = {
      "0 dac " + dac0, "0 screen " + screen0, "2 screen " + screen1, "3 dac " + dac1,
      "4 screen " + screen0};
  EXPECT_EQ(SplitLines(ReadFileText(path)), expected);
}

// Colours and screen are the same in both runs. Without VideoReset the second file would lack its
// lines, as nothing changed since the first; the second wait in each run shows that the lines come
// once.
TEST_F(Video, TheFirstWaitOfARunWritesBothLinesWhateverWasTracedBefore) {
  std::string directory = MakeTempDirectory("video-first");
  std::string dac = TraceCrc(DacTable(), 768), screen = TraceCrc(VgaMemory, VgaBytes);
  for (const char* name : {"/one", "/two"}) {
    // A new start, with colours and screen as the run before left them.
    VideoReset();
    std::string path = directory + name;
    ASSERT_TRUE(TraceOpen(path.c_str()));
    WaitRetrace();
    WaitRetrace();
    TraceClose();
    std::vector<std::string> expected = {"0 dac " + dac, "0 screen " + screen};
    EXPECT_EQ(SplitLines(ReadFileText(path)), expected) << name;
  }
}

TEST_F(Video, ModeSwitchIsTraced) {
  std::string path = MakeTempDirectory("video-mode") + "/trace";
  ASSERT_TRUE(TraceOpen(path.c_str()));
  BiosSetVideoMode(0x13);
  WaitRetrace();
  BiosSetVideoMode(0x03);
  TraceClose();
  std::vector<std::string> lines = SplitLines(ReadFileText(path));
  // The first switch, the colours and screen of the one wait, and the second switch. The mode is
  // written in hexadecimal without a prefix: 0x13 as 13, not 19.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "0 mode 13");
  EXPECT_EQ(lines[3], "1 mode 3");
}

}  // namespace
