// Start-up of the host and what its options do, each run in a child process that
// ends through Halt as the program does.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/MachineReset.h"
#include "support/RunProgram.h"
#include "support/TraceFile.h"
#include "music/Probe.h"
#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "host/Host.h"
#include "screen/Screen.h"

namespace {

// The host checks that the data is there before it starts: the built data is given,
// unless the case names its own, or says --no-data to let the host look for it.
void Start(std::vector<std::string> arguments) {
  // The strings and the pointers to them are static because the run goes on after Start returns,
  // and the host was handed pointers into them.
  static std::vector<std::string> kept;
  kept = std::move(arguments);
  if (std::find(kept.begin(), kept.end(), "--data") == kept.end() &&
      std::find(kept.begin(), kept.end(), "--no-data") == kept.end()) {
    kept.insert(kept.begin(), {"--data", XMAS_BUILD_DIR});
  }
  // --no-data is a word of this helper alone, so it is taken out before the host reads the
  // options.
  kept.erase(std::remove(kept.begin(), kept.end(), "--no-data"), kept.end());
  kept.insert(kept.begin(), "xmasdemo");
  static std::vector<char*> argv;
  argv.clear();
  // The pointers are taken only after the last insertion, since inserting moves the strings. The
  // closing null is not counted in the number of arguments passed.
  for (std::string& argument : kept) argv.push_back(argument.data());
  argv.push_back(nullptr);
  HostStartup(static_cast<int>(kept.size()), argv.data(), WindowHost);
}

TEST(HostDeathTest, MaxFramesEndsTheRunWithCodeThree) {
  std::string trace = MakeTempDirectory("host-max") + "/trace";
  // The block runs in a child process; only its exit code, its error output and its files come
  // back. Five retraces pass and the sixth ends the run, hence "6 exit 3" in the trace. Without
  // the limit the loop would finish and Halt(0) would give the wrong code.
  EXPECT_EXIT(
      {
        Start({"--headless", "--max-frames", "5", "--trace", trace});
        for (int i = 0; i < 100; ++i) WaitRetrace();
        Halt(0);
      },
      ::testing::ExitedWithCode(3), "5 frames");
  std::vector<std::string> lines = SplitLines(ReadFileText(trace));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "6 exit 3");
}

TEST(HostDeathTest, MaxFramesLetsThatManyRetracesPass) {
  EXPECT_EXIT(
      {
        Start({"--headless", "--max-frames", "5"});
        for (int i = 0; i < 5; ++i) WaitRetrace();
        Halt(RetraceCount() == 5 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HostDeathTest, HeadlessRunsHaveAWatchdogByDefault) {
  // The loop has no end of its own, so only the built-in limit can stop it. At 70 retraces a
  // second, 84000 are 20 minutes of the program's time.
  EXPECT_EXIT(
      {
        Start({"--headless"});
        for (;;) WaitRetrace();
      },
      ::testing::ExitedWithCode(3), "84000");
}

TEST(HostDeathTest, SnapshotShowsTheFrameOfItsRetraceCount) {
  std::string png = MakeTempDirectory("host-snap") + "/frame2.png";
  std::string trace = png + ".trace";
  // Each pass fills the screen with frame + 1 and then waits. After two waits the count is 2 and
  // the third pass draws 3, so the snapshot for 2 must hold the value 3 everywhere.
  EXPECT_EXIT(
      {
        Start({"--headless", "--snapshot", "2:" + png, "--trace", trace});
        Palette palette;
        for (int i = 0; i < PaletteBytes; ++i) palette[i] = static_cast<uint8_t>(i % 64);
        SetPalette(palette);
        for (uint8_t frame = 0; frame < 4; ++frame) {
          std::memset(Screen, frame + 1, ScreenBytes);
          WaitRetrace();
        }
        Halt(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::string bytes = ReadFileText(png);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // Find the pixels: the IDAT chunk, inflated.
  size_t idat = bytes.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // A PNG chunk has its length in the four bytes before its name, highest byte first, and its data
  // right after the name.
  auto length = static_cast<uint32_t>((uint8_t(bytes[idat - 4]) << 24) | (uint8_t(bytes[idat - 3]) << 16) |
                                      (uint8_t(bytes[idat - 2]) << 8) | uint8_t(bytes[idat - 1]));
  // Each of the 200 rows is one filter byte and 320 pixels of one byte. The loop below starts x at
  // 1 to step over the filter byte, and compares the stored bytes directly, so it relies on rows
  // written without a filter.
  std::vector<uint8_t> rows(200 * 321);
  uLongf size = rows.size();
  ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(bytes.data() + idat + 4), length),
            Z_OK);
  ASSERT_EQ(size, rows.size());
  for (int y = 0; y < 200; ++y) {
    for (int x = 1; x <= 320; ++x) ASSERT_EQ(rows[y * 321 + x], 3) << x << "," << y;
  }
  // The trace's lines at F = 2 describe that same frame.
  std::vector<uint8_t> screen(64000, 3);
  std::string text = ReadFileText(trace);
  EXPECT_NE(text.find("2 screen " + TraceCrc(screen.data(), 64000) + "\n"), std::string::npos) << text;
}

TEST(HostDeathTest, SeedMakesRandomizeRepeatable) {
  // Eight numbers drawn after Randomize must equal the eight drawn after setting seed 77 by hand.
  EXPECT_EXIT(
      {
        Start({"--headless", "--seed", "77"});
        Randomize();
        uint16_t first[8];
        for (uint16_t& v : first) v = Random(1000);
        RandomSeed(77);
        bool same = true;
        for (uint16_t v : first) same = same && Random(1000) == v;
        Halt(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

struct CardCase {
  const char* Name;
  std::vector<std::string> Arguments;
  uint16_t Port;
  int16_t Irq;
};

class HostCard : public ::testing::TestWithParam<CardCase> {};

TEST_P(HostCard, HeadlessCardAnswersUnlessTurnedOff) {
  const CardCase& c = GetParam();
  int expected = c.Port == 0x220 && c.Irq == 5 ? 5 : 4;
  EXPECT_EXIT(
      {
        Start(c.Arguments);
        DetectedPort = 0;
        DetectSoundBlaster();
        Halt(DetectedPort == 0x220 && DetectedIrq == 5 ? 5 : DetectedPort == 0 && DetectedIrq == 0 ? 4 : 1);
      },
      ::testing::ExitedWithCode(expected), "");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HostCard,
    ::testing::Values(CardCase{"Headless", {"--headless"}, 0x220, 5},
                      CardCase{"NoSoundCard", {"--headless", "--no-sound-card"}, 0, 0}),
    NameOfCase());

TEST(HostDeathTest, DataDirectoryDefaultsToTheCurrentOneWhenItHoldsTheData) {
  std::string here = MakeTempDirectory("host-data");
  // The two folders spell the file names in different case, so the search has to ignore it.
  WriteFileText(here + "/Intro.Dat", "x");
  WriteFileText(here + "/brimwel.dat", "x");
  std::string other = MakeTempDirectory("host-data-given");
  WriteFileText(other + "/INTRO.DAT", "x");
  WriteFileText(other + "/BRIMWEL.DAT", "x");
  EXPECT_EXIT(
      {
        if (chdir(here.c_str()) != 0) Halt(1);
        Start({"--headless", "--no-data"});
        Halt(std::filesystem::equivalent(DosDataDirectory(), here) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The current folder holds the data here too, but the folder given by the option must win, and
  // come back exactly as it was written.
  EXPECT_EXIT(
      {
        if (chdir(here.c_str()) != 0) Halt(1);
        Start({"--headless", "--data", other});
        Halt(DosDataDirectory() == other ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HostDeathTest, WavHoldsOneSecondOfSilenceForSeventyRetraces) {
  std::string wav = MakeTempDirectory("host-wav") + "/out.wav";
  EXPECT_EXIT(
      {
        Start({"--headless", "--wav", wav});
        for (int i = 0; i < 70; ++i) WaitRetrace();
        Halt(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::string bytes = ReadFileText(wav);
  // The header is 44 bytes. One second is 48000 frames of two channels with two bytes each, so the
  // file has 192044 bytes.
  ASSERT_EQ(bytes.size(), 44u + 48000u * 4u);
  // WAV numbers have their lowest byte first, so the value is built from the last byte down.
  auto little = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + i]);
    return v;
  };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own field and the four letters before it.
  EXPECT_EQ(little(4, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(little(20, 2), 1u);
  EXPECT_EQ(little(22, 2), 2u);
  EXPECT_EQ(little(16, 4), 16u);
  EXPECT_EQ(little(24, 4), 48000u);
  EXPECT_EQ(little(28, 4), 48000u * 4u);
  EXPECT_EQ(little(32, 2), 4u);
  EXPECT_EQ(little(34, 2), 16u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(little(40, 4), 48000u * 4u);
  // Finding no byte other than zero after the header means that every sample is silent.
  EXPECT_EQ(bytes.find_first_not_of('\0', 44), std::string::npos);
}

// The write that fails ends the run there, with the reason and code 2.
TEST(HostDeathTest, AWavThatCannotBeWrittenInFullIsReported) {
  // /dev/full can be opened, but each write to it fails for want of space, so this reaches the
  // failing write and not a failing open.
  EXPECT_EXIT(
      {
        Start({"--headless", "--wav", "/dev/full"});
        for (int i = 0; i < 70; ++i) WaitRetrace();
        Halt(0);
      },
      ::testing::ExitedWithCode(2), "cannot write the WAV file /dev/full: No space left on device");
}

TEST(HostDeathTest, UnwritableTraceIsAUsageError) {
  // Nothing follows Start in the block: it has to end the process itself, as a return would fail
  // the test.
  EXPECT_EXIT(Start({"--headless", "--trace", "/nonexistent-dir/trace"}),
              ::testing::ExitedWithCode(2), "trace");
}

TEST(HostDeathTest, BadOptionGivesOneUsageLine) {
  EXPECT_EXIT(Start({"--headless", "--bogus"}), ::testing::ExitedWithCode(2), "usage: xmasdemo");
}

}  // namespace
