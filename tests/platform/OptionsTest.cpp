// The host's command line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Pc.h"
#include "host/Options.h"
#include "host/Outputs.h"
#include "support/MachineReset.h"

namespace {

// Puts a program name in argv[0], so the given arguments start at index 1 as in a real main. The
// pointers borrow from the by-value vector, which lives until the call returns. There is no null
// after the last pointer, so argc alone marks the end.
ParseResult Parse(std::vector<std::string> arguments, HostOptions& options, std::string& error) {
  std::vector<const char*> argv = {"xmasdemo"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseHostOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(Options, NoArgumentsIsTheShowInAWindow) {
  HostOptions options;
  std::string error;
  ASSERT_EQ(Parse({}, options, error), ParseResult::Run);
  EXPECT_FALSE(options.Headless);
  EXPECT_FALSE(options.NoSoundCard);
  EXPECT_FALSE(options.HaveSeed);
  EXPECT_FALSE(options.HaveMaxFrames);
  EXPECT_TRUE(options.Keys.empty());
  EXPECT_TRUE(options.Snapshots.empty());
  EXPECT_TRUE(options.TraceFile.empty());
  EXPECT_TRUE(options.WavFile.empty());
  EXPECT_TRUE(options.FrameTimesFile.empty());
  EXPECT_TRUE(options.DataDirectory.empty());
  EXPECT_TRUE(options.RecordFile.empty());
  EXPECT_FALSE(options.FullScreen);
  // Typing --scale 0 is refused (see BadOptions), so 0 here can only mean that no scale was given.
  EXPECT_EQ(options.Scale, 0u);
  EXPECT_EQ(options.Pixels, PixelMode::Sharp);
  EXPECT_EQ(options.Shape, Aspect::FourByThree);
  EXPECT_EQ(PlayedVolume(options), 100u);
}

// Values come both as a separate argument and after an equals sign. The same options object is
// parsed into again and again, so each later block also shows what an earlier command line leaves
// behind.
TEST(Options, TheViewersOptionsFillTheirFields) {
  HostOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--fullscreen", "--scale", "4", "--pixels", "even", "--aspect=square", "--volume", "35",
                   "--record", "show.MKV", "--wav", "played.wav"},
                  options, error),
            ParseResult::Run)
      << error;
  EXPECT_TRUE(options.FullScreen);
  EXPECT_EQ(options.Scale, 4u);
  EXPECT_EQ(options.Pixels, PixelMode::Even);
  EXPECT_EQ(options.Shape, Aspect::Square);
  EXPECT_EQ(options.Volume, 35u);
  EXPECT_EQ(PlayedVolume(options), 35u);
  // The extension is recognised in capitals, and the name is kept as typed.
  EXPECT_EQ(options.RecordFile, "show.MKV");
  // The window writes what it played.
  EXPECT_EQ(options.WavFile, "played.wav");
  ASSERT_EQ(Parse({"--volume", "100", "--mute", "--pixels", "sharp", "--aspect", "4:3", "--scale=16"}, options,
                  error),
            ParseResult::Run)
      << error;
  // Mute wins over the volume given beside it: 100 was asked for, 0 is played.
  EXPECT_EQ(PlayedVolume(options), 0u);
  EXPECT_EQ(options.Pixels, PixelMode::Sharp);
  EXPECT_EQ(options.Shape, Aspect::FourByThree);
  // 16 is the largest scale taken; 17 is among the usage errors.
  EXPECT_EQ(options.Scale, 16u);
  // A name that starts with a dash is still the file's name.
  ASSERT_EQ(Parse({"--record", "-show.webm"}, options, error), ParseResult::Run) << error;
  EXPECT_EQ(options.RecordFile, "-show.webm");
  EXPECT_EQ(options.RecordFrom, 0u);
  // A separate flag tells whether an end was given, so RecordTo means something only when it is
  // set.
  EXPECT_FALSE(options.HaveRecordTo);
  // A clip; the order does not matter, and a GIF is one.
  ASSERT_EQ(Parse({"--record-to=790", "--record", "wave.GIF", "--record-from", "670"}, options, error),
            ParseResult::Run)
      << error;
  // A GIF needs an end: with --record-to=790 this one is accepted, while the WholeShowGif case,
  // which gives only a start, is refused.
  EXPECT_EQ(options.RecordFrom, 670u);
  EXPECT_TRUE(options.HaveRecordTo);
  EXPECT_EQ(options.RecordTo, 790u);
  // The options still hold a start of 670 from the parse before. An end of 1 is accepted, so that
  // start does not carry over; if it did, the end would come before it, and an end must lie after
  // its start.
  ASSERT_EQ(Parse({"--record", "a.mp4", "--record-to", "1"}, options, error), ParseResult::Run) << error;
  EXPECT_EQ(options.RecordTo, 1u);
}

// Parsed here without --headless, because the two together are a usage error (FrameTimesHeadless).
TEST(Options, FrameTimesAreTheWindows) {
  HostOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--frame-times", "times.txt"}, options, error), ParseResult::Run) << error;
  EXPECT_EQ(options.FrameTimesFile, "times.txt");
  ASSERT_EQ(Parse({"--frame-times=t2"}, options, error), ParseResult::Run) << error;
  EXPECT_EQ(options.FrameTimesFile, "t2");
}

TEST(Options, EveryOptionFillsItsField) {
  HostOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--headless", "--no-sound-card", "--seed", "4294967295", "--trace", "t.txt",
                   "--snapshot", "5:a.png", "--snapshot=0:b.png", "--wav", "out.wav",
                   "--max-frames", "700", "--data", "/d", "--keys", "9:esc,2,2:f1,0:Q"},
                  options, error),
            ParseResult::Run)
      << error;
  EXPECT_TRUE(options.Headless);
  EXPECT_TRUE(options.NoSoundCard);
  EXPECT_TRUE(options.HaveSeed);
  // The top of 32 bits is still a seed; one more, 4294967296, is refused rather than wrapped to 0.
  EXPECT_EQ(options.Seed, 4294967295u);
  EXPECT_EQ(options.TraceFile, "t.txt");
  ASSERT_EQ(options.Snapshots.size(), 2u);
  // Snapshots keep the order of the command line, 5 before 0, unlike the keys below.
  EXPECT_EQ(options.Snapshots[0].Frame, 5u);
  EXPECT_EQ(options.Snapshots[0].File, "a.png");
  EXPECT_EQ(options.Snapshots[1].Frame, 0u);
  EXPECT_EQ(options.Snapshots[1].File, "b.png");
  EXPECT_EQ(options.WavFile, "out.wav");
  EXPECT_TRUE(options.HaveMaxFrames);
  EXPECT_EQ(options.MaxFrames, 700u);
  EXPECT_EQ(options.DataDirectory, "/d");
  // In frame order; keys of one frame in the order given.
  ASSERT_EQ(options.Keys.size(), 4u);
  // "9:esc,2,2:f1,0:Q" becomes Q at 0, space at 2, F1 at 2, Esc at 9. A bare number means the
  // space bar at that frame. Sorting must be stable, or space and F1 could change places.
  EXPECT_EQ(options.Keys[0].Frame, 0u);
  EXPECT_EQ(options.Keys[0].Character, 'Q');
  // The capital keeps its own character but has the scan code of the Q key, 0x10, as 'q' would.
  EXPECT_EQ(options.Keys[0].ScanCode, 0x10);
  EXPECT_EQ(options.Keys[1].Frame, 2u);
  EXPECT_EQ(options.Keys[1].Character, ' ');
  EXPECT_EQ(options.Keys[1].ScanCode, ScanCode::Space);
  EXPECT_EQ(options.Keys[2].Frame, 2u);
  EXPECT_EQ(options.Keys[2].Character, 0);
  EXPECT_EQ(options.Keys[2].ScanCode, ScanCode::F1);
  EXPECT_EQ(options.Keys[3].Frame, 9u);
  EXPECT_EQ(options.Keys[3].Character, 0x1B);
}

// The retrace count is 32 bits: a watchdog at its very top would never act, so the
// largest value is taken as the largest that does.
TEST(Options, TheLargestMaxFramesIsOneTheCountCanPass) {
  // The first pair names its type because the list takes its element type from it; the bare braces
  // after it could not supply one. Just the top value is changed, by one; 4294967294, 0 and 84000
  // pass as they are.
  for (auto [given, taken] : {std::pair<const char*, uint32_t>{"4294967295", 4294967294u},
                              {"4294967294", 4294967294u}, {"0", 0u}, {"84000", 84000u}}) {
    SCOPED_TRACE(given);
    // Fresh for each value, so HaveMaxFrames cannot be left over from the round before.
    HostOptions options;
    std::string error;
    ASSERT_EQ(Parse({"--headless", "--max-frames", given}, options, error), ParseResult::Run) << error;
    EXPECT_TRUE(options.HaveMaxFrames);
    EXPECT_EQ(options.MaxFrames, taken);
  }
}

TEST(Options, EveryFileTheRunWritesIsAnOutput) {
  // So that none of them can name the data.
  HostOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--trace", "t", "--snapshot", "3:s.png", "--frame-times", "f"}, options, error),
            ParseResult::Run)
      << error;
  std::vector<OutputFile> outputs = OutputFiles(options);
  // Exactly three: an output option that was not given adds no entry.
  ASSERT_EQ(outputs.size(), 3u);
  EXPECT_EQ(outputs[0].Option, "--trace");
  EXPECT_EQ(outputs[1].Option, "--snapshot");
  // The path is the part after the colon, without the frame number of "3:s.png".
  EXPECT_EQ(outputs[1].Path, "s.png");
  EXPECT_EQ(outputs[2].Option, "--frame-times");
  EXPECT_EQ(outputs[2].Path, "f");
}

// One command line that must be refused, without the program name, which Parse adds.
struct BadCase {
  const char* Name;
  std::vector<std::string> Arguments;
};

class BadOptions : public ::testing::TestWithParam<BadCase> {};

// A refusal needs both the Error result and some message; the wording is left open.
TEST_P(BadOptions, AreUsageErrors) {
  HostOptions options;
  std::string error;
  EXPECT_EQ(Parse(GetParam().Arguments, options, error), ParseResult::Error);
  EXPECT_FALSE(error.empty());
}

// Several rows sit one step past an accepted value: scale 17, volume 101, seed 4294967296. Others
// are wrong only in combination, such as --record-to without --record, or an end of 70 with a
// start of 70. When a limit or a rule between options changes, its row here has to change too.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    ::testing::Values(
        BadCase{"Unknown", {"--bogus"}}, BadCase{"Positional", {"extra"}},
        BadCase{"SingleDash", {"-h"}}, BadCase{"SeedMissing", {"--seed"}},
        BadCase{"SeedNegative", {"--seed", "-1"}}, BadCase{"SeedTooBig", {"--seed", "4294967296"}},
        BadCase{"SeedNotANumber", {"--seed", "12x"}}, BadCase{"SeedEmpty", {"--seed="}},
        BadCase{"MaxFramesMissing", {"--headless", "--max-frames"}},
        BadCase{"MaxFramesWords", {"--max-frames", "many"}},
        BadCase{"KeysMissing", {"--keys"}}, BadCase{"KeyFrameMissing", {"--keys", ":esc"}},
        BadCase{"KeyUnknown", {"--keys", "5:bogus"}}, BadCase{"KeyEmptyItem", {"--keys", "1,,2"}},
        BadCase{"KeyTwoLetters", {"--keys", "1:ab"}}, BadCase{"KeyTrailingComma", {"--keys", "1,"}},
        BadCase{"SnapshotNoColon", {"--snapshot", "5"}},
        BadCase{"SnapshotNoFile", {"--snapshot", "5:"}},
        BadCase{"SnapshotBadFrame", {"--snapshot", "x:a.png"}},
        BadCase{"TraceMissing", {"--trace"}}, BadCase{"TraceEmpty", {"--trace", ""}},
        BadCase{"DataMissing", {"--data"}}, BadCase{"WavMissing", {"--wav"}},
        BadCase{"FlagWithValue", {"--headless=yes"}},
        BadCase{"RecordMissing", {"--record"}}, BadCase{"RecordNoExtension", {"--record", "show"}},
        BadCase{"RecordUnknownExtension", {"--record", "show.avi"}},
        BadCase{"RecordOnlyExtension", {"--record", ".mp4"}},
        BadCase{"RecordFolderName", {"--record", "videos/.mp4"}},
        BadCase{"RecordFromWords", {"--record", "a.mkv", "--record-from", "soon"}},
        BadCase{"RecordToMissing", {"--record", "a.mkv", "--record-to"}},
        BadCase{"RecordToWithoutRecord", {"--record-to", "70"}},
        BadCase{"RecordFromWithoutRecord", {"--record-from", "70"}},
        BadCase{"RecordToNotAfterFrom", {"--record", "a.mkv", "--record-from", "70", "--record-to", "70"}},
        BadCase{"WholeShowGif", {"--record", "a.gif", "--record-from", "70"}},
        BadCase{"ScaleZero", {"--scale", "0"}}, BadCase{"ScaleTooBig", {"--scale", "17"}},
        BadCase{"ScaleWords", {"--scale", "big"}}, BadCase{"PixelsUnknown", {"--pixels", "round"}},
        BadCase{"PixelsMissing", {"--pixels"}}, BadCase{"AspectUnknown", {"--aspect", "16:9"}},
        BadCase{"VolumeTooLoud", {"--volume", "101"}}, BadCase{"VolumeNegative", {"--volume", "-1"}},
        BadCase{"VolumeEmpty", {"--volume="}}, BadCase{"MuteWithValue", {"--mute=1"}},
        BadCase{"FullScreenWithValue", {"--fullscreen=no"}},
        BadCase{"FrameTimesMissing", {"--frame-times"}},
        BadCase{"FrameTimesEmpty", {"--frame-times="}},
        BadCase{"FrameTimesHeadless", {"--headless", "--frame-times", "t.txt"}}),
    NameOfCase());

// Help and version have results of their own, distinct from Run, and an ordinary option in front,
// here --headless, does not turn the result into Run.
TEST(Options, HelpAndVersionWin) {
  HostOptions options;
  std::string error;
  EXPECT_EQ(Parse({"--help"}, options, error), ParseResult::Help);
  EXPECT_EQ(Parse({"--headless", "--version"}, options, error), ParseResult::Version);
}

// Name does double duty: it is the key name looked up as well as the label of the case.
struct KeyCase {
  const char* Name;
  uint8_t Character;
  uint8_t Scan;
};

class KeyNames : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyNames, GiveThePcCharacterAndScanCode) {
  // No row of the table expects 0xEE, so an output that KeyByName left unwritten would fail the
  // comparison. Starting from 0 would hide that for the keys whose character is 0.
  uint8_t character = 0xEE, scan = 0xEE;
  ASSERT_TRUE(KeyByName(GetParam().Name, character, scan));
  EXPECT_EQ(character, GetParam().Character);
  EXPECT_EQ(scan, GetParam().Scan);
}

// Keys with no character give 0 and are known by scan code alone. The function keys are not one
// run: f1 to f10 are 0x3B to 0x44, but f11 jumps to 0x85, so counting on from f1 would give a
// wrong 0x45. Among the digits, 0 comes last, at 0x0B, not before 1 at 0x02.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyNames,
    ::testing::Values(KeyCase{"space", ' ', 0x39}, KeyCase{"esc", 0x1B, 0x01},
                      KeyCase{"enter", 0x0D, 0x1C}, KeyCase{"a", 'a', 0x1E},
                      KeyCase{"m", 'm', 0x32}, KeyCase{"z", 'z', 0x2C}, KeyCase{"1", '1', 0x02},
                      KeyCase{"0", '0', 0x0B}, KeyCase{"f1", 0, 0x3B}, KeyCase{"f10", 0, 0x44},
                      KeyCase{"f11", 0, 0x85}, KeyCase{"f12", 0, 0x86},
                      KeyCase{"left", 0, 0x4B}, KeyCase{"right", 0, 0x4D},
                      KeyCase{"up", 0, 0x48}, KeyCase{"down", 0, 0x50}),
    NameOfCase());

// Near misses: f0 and f13 lie just outside the function keys, "leftt" has a letter too many, and
// "Space" differs only in its capital. A name must match whole and in lower case, although a
// single capital letter such as Q is taken in a key script.
TEST(Options, UnknownKeyNamesAreRefused) {
  uint8_t character = 0, scan = 0;
  for (const char* name : {"", "f0", "f13", "escape", "Space", "!", "leftt"}) {
    EXPECT_FALSE(KeyByName(name, character, scan)) << name;
  }
}

}  // namespace
