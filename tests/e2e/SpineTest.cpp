// The real program, headless: its trace, its files and its exit code.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace {

// Keys that get a headless run through the whole show: one for the intro, and then
// one every few thousand frames so that one lands in the main scene.
const char* const ShowKeys = "100,2000,4000,6000,8000";

// Trace stays empty when the run wrote no trace file, so the tests check its size before they
// index it. Directory is kept so that a test can open files the program was given by a relative
// name.
struct HeadlessRun {
  ProgramResult Result;
  std::vector<std::string> Trace;
  std::string Directory;
};

// The given arguments follow the two options every run here needs. The run's own new folder goes
// to RunProgram as well, and relative output names land there: "--wav sound.wav" is read back as
// Directory + "/sound.wav".
HeadlessRun RunHeadless(const std::string& name, std::vector<std::string> arguments) {
  HeadlessRun run;
  run.Directory = MakeTempDirectory("e2e-" + name);
  arguments.insert(arguments.begin(), {"--headless", "--trace", run.Directory + "/trace"});
  run.Result = RunProgram(XMASDEMO_BINARY, arguments, run.Directory);
  run.Trace = SplitLines(ReadFileText(run.Directory + "/trace", IfMissing::Empty));
  return run;
}

TEST(Spine, HeadlessShowProbesChoosesTheCardAndEnds) {
  HeadlessRun run = RunHeadless("show", {"--keys", ShowKeys});
  ASSERT_TRUE(run.Result.Exited);
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Result.Errors;
  ASSERT_GE(run.Trace.size(), 4u);
  EXPECT_EQ(run.Trace[0], "0 probe 220 5");
  EXPECT_EQ(run.Trace[1], "0 device 2");
  EXPECT_EQ(run.Trace[2], "0 mode 13");
  EXPECT_NE(run.Trace.back().find(" exit 0"), std::string::npos) << run.Trace.back();
}

// Without a card the probe line holds zeros and the device changes from 2 to 4, but the show must
// still run to its normal end with code 0.
TEST(Spine, WithoutASoundCardTheDeviceIsNoSound) {
  HeadlessRun run = RunHeadless("nocard", {"--no-sound-card", "--keys", ShowKeys});
  ASSERT_TRUE(run.Result.Exited);
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Result.Errors;
  ASSERT_GE(run.Trace.size(), 3u);
  EXPECT_EQ(run.Trace[0], "0 probe 0 0");
  EXPECT_EQ(run.Trace[1], "0 device 4");
  EXPECT_EQ(run.Trace[2], "0 mode 13");
}

TEST(Spine, SameOptionsGiveTheSameRun) {
  HeadlessRun first = RunHeadless("same1", {"--seed", "5", "--keys", ShowKeys, "--wav", "sound.wav"});
  HeadlessRun second = RunHeadless("same2", {"--seed", "5", "--keys", ShowKeys, "--wav", "sound.wav"});
  // Without this check two runs that both failed to write a trace would compare equal.
  ASSERT_GT(first.Trace.size(), 10u);
  EXPECT_EQ(first.Trace, second.Trace);
  std::string sound = ReadFileText(first.Directory + "/sound.wav");
  // The whole run's sound: 48,000 / 70 frames of 4 bytes a retrace, the fraction carried.
  unsigned long frames = std::stoul(first.Trace.back().substr(0, first.Trace.back().find(' ')));
  // Multiplying before dividing carries the fraction, and dividing before the last factor keeps
  // whole 4-byte frames. A run that ends at 100 gives 4,800,000 / 70 = 68,571 frames, so 274,284
  // bytes after the 44-byte header.
  EXPECT_EQ(sound.size(), 44u + frames * 48000u / 70u * 4u);
  EXPECT_NE(sound.find_first_not_of('\0', 44), std::string::npos) << "the music is silent";
  EXPECT_TRUE(sound == ReadFileText(second.Directory + "/sound.wav")) << "the sound differs";
}

struct UsageCase {
  const char* Name;
  std::vector<std::string> Arguments;
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, ErrorIsOneLineOnStandardErrorAndCodeTwo) {
  ProgramResult result = RunProgram(XMASDEMO_BINARY, GetParam().Arguments);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(result.Output, "");
  ASSERT_FALSE(result.Errors.empty());
  // The first newline being the last character proves there is exactly one line. The check for
  // empty text must come first: on an empty string both sides would be npos and compare equal.
  EXPECT_EQ(result.Errors.find('\n'), result.Errors.size() - 1) << result.Errors;
  EXPECT_NE(result.Errors.find("usage: xmasdemo"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Usage,
    ::testing::Values(UsageCase{"Bogus", {"--bogus"}},
                      UsageCase{"BogusAfterGoodOnes", {"--headless", "--no-sound-card", "--bogus"}},
                      UsageCase{"BadSeed", {"--headless", "--seed", "x"}},
                      UsageCase{"MissingValue", {"--headless", "--max-frames"}},
                      UsageCase{"BadKey", {"--headless", "--keys", "3:nokey"}}),
    [](const ::testing::TestParamInfo<UsageCase>& param) { return std::string(param.param.Name); });

TEST(Spine, HelpAndVersion) {
  ProgramResult help = RunProgram(XMASDEMO_BINARY, {"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  for (const char* option : {"--headless", "--keys", "--seed", "--no-sound-card", "--trace",
                             "--snapshot", "--wav", "--max-frames", "--data", "--version", "--record",
                             "--fullscreen", "--scale", "--pixels", "--aspect", "--volume", "--mute", "--loop",
                             "--fullscreen", "--scale", "--pixels", "--aspect", "--volume", "--mute", "--loop",
                             "--window-id", "XSCREENSAVER_WINDOW", "F11", "Alt+Enter", "F12", "--record-from",
                             "--record-to", ".gif", "Shift+F12", "Pause", "Volume Up/Down", "Mute", "click"}) {
    EXPECT_NE(help.Output.find(option), std::string::npos) << option;
  }
  ProgramResult version = RunProgram(XMASDEMO_BINARY, {"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Output.rfind("xmasdemo ", 0), 0u) << version.Output;
}

// Code 3 tells a run cut off by the limit from a show that ended by itself with 0. With a limit of
// 10 the closing lines carry the time 11.
TEST(Spine, MaxFramesEndsTheRunWithCodeThreeAndTheMusicStopped) {
  HeadlessRun run = RunHeadless("max", {"--max-frames", "10"});
  ASSERT_TRUE(run.Result.Exited);
  EXPECT_EQ(run.Result.ExitCode, 3);
  EXPECT_NE(run.Result.Errors.find("10 frames"), std::string::npos) << run.Result.Errors;
  ASSERT_GE(run.Trace.size(), 2u);
  EXPECT_EQ(run.Trace.back(), "11 exit 3");
  // A module is playing in the intro: it is stopped before the end.
  EXPECT_EQ(run.Trace[run.Trace.size() - 2], "11 stop");
}

// Reads a big-endian number, the byte order of PNG. Each byte goes through uint8_t first, since a
// signed char such as 0x89 would spread its sign over the higher bits. The caller must make sure
// that four bytes are there.
uint32_t Big32(const std::string& bytes, size_t at) {
  return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
         (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
}

TEST(Spine, SnapshotIsAnIndexedPngOfTheTracedFrame) {
  const uint32_t frame = 60;
  std::string directory = MakeTempDirectory("e2e-snapshot-files");
  std::string png = directory + "/shot.png";
  HeadlessRun run = RunHeadless("snapshot", {"--snapshot", std::to_string(frame) + ":" + png, "--max-frames", "80"});
  ASSERT_TRUE(run.Result.Exited);
  EXPECT_EQ(run.Result.ExitCode, 3);
  std::string bytes = ReadFileText(png);
  // The least a 256-colour PNG needs before its pixels: the 8-byte signature, 25 bytes of IHDR
  // chunk (12 around 13 of data) and 780 of palette chunk (12 around 768).
  ASSERT_GT(bytes.size(), 8u + 25u + 780u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(Big32(bytes, 16), 320u);
  EXPECT_EQ(Big32(bytes, 20), 200u);
  EXPECT_EQ(uint8_t(bytes[24]), 8);
  EXPECT_EQ(uint8_t(bytes[25]), 3);
  // Every chunk's CRC holds; gather the pixels on the way.
  size_t at = 8;
  std::string packed;
  // A chunk is a length, a type, the data and a CRC, so 12 bytes more than its length says. The
  // CRC covers type and data but not the length. The bound is asserted before crc32 reads, and
  // IDAT data is joined because a PNG may split it over several chunks.
  while (at + 12 <= bytes.size()) {
    uint32_t length = Big32(bytes, at);
    ASSERT_LE(at + 12 + length, bytes.size());
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), 4 + length);
    EXPECT_EQ(crc, Big32(bytes, at + 8 + length)) << bytes.substr(at + 4, 4);
    if (bytes.substr(at + 4, 4) == "IDAT") packed += bytes.substr(at + 8, length);
    at += 12 + length;
  }
  EXPECT_EQ(at, bytes.size());
  std::vector<uint8_t> rows(200 * 321);
  uLongf size = rows.size();
  ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
            Z_OK);
  ASSERT_EQ(size, rows.size());
  std::vector<uint8_t> screen;
  // Each row is one filter byte and 320 pixels. The filter byte is dropped and the rest is taken
  // as it stands, so the CRC below matches only if the rows were stored unfiltered.
  for (int y = 0; y < 200; ++y) screen.insert(screen.end(), &rows[y * 321 + 1], &rows[y * 321 + 321]);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lx", crc32(0L, screen.data(), 64000));
  // The screen the trace last reported at or before that frame is the one in the picture.
  std::string shown;
  // The last "screen" line not later than the frame wins: with such lines at 40, 58 and 63, frame
  // 60 is compared with the one at 58. Should there be none, shown stays empty and the comparison
  // fails.
  for (const std::string& line : run.Trace) {
    size_t space = line.find(' ');
    if (std::stoul(line.substr(0, space)) > frame) break;
    if (line.compare(space + 1, 7, "screen ") == 0) shown = line.substr(space + 8);
  }
  EXPECT_EQ(shown, crc);
}

}  // namespace
