// The music of the whole show, run headless: our link files with modules the tests
// write put in front of the built datafiles, the sound taken from --wav and lined up
// with the trace's volume calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ModuleFixture.h"
#include "support/RunProgram.h"
#include "support/TraceFile.h"
#include "support/Wav.h"

namespace {

// Runs the built program with generated modules and checks the sound it recorded against the
// events it traced. Each test puts its modules in front of datafiles cut from the built link
// files, runs the program, then reads the trace and the recording from the same scratch directory.
// The link files must be written before Run, which points the program at that directory. The trace
// counts retraces and the recording counts sample frames, about 685.7 to a retrace, so AtRetrace
// and AtSecond turn both times into positions for Rms.
constexpr double FramesPerRetrace = 48000.0 / 70.0;

// The datafiles and directory of a built link file: everything from its first datafile
// on. Offsets count back from the end, so they stay right behind any module.
std::vector<uint8_t> DatafilesOf(const std::string& linkFile) {
  // The last two bytes hold the entry count, low byte first, and the 20-byte entries stand right
  // before them, so two entries put the directory 42 bytes before the end. A file too short for
  // its count gives an empty result.
  std::vector<uint8_t> bytes = ReadFileBytes(linkFile);
  if (bytes.size() < 2) return {};
  size_t count = bytes[bytes.size() - 2] | static_cast<size_t>(bytes[bytes.size() - 1]) << 8;
  if (bytes.size() < 2 + 20 * count) return {};
  size_t directory = bytes.size() - 2 - 20 * count;
  size_t first = directory;
  for (size_t i = 0; i < count; i++) {
    const uint8_t* e = &bytes[directory + 20 * i + 12];
    uint32_t offset = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
    // An offset is the distance from the file's end to the data, so the largest one marks the
    // earliest datafile. One beyond the file is passed over, as the unsigned subtraction would
    // wrap.
    if (offset <= bytes.size()) first = std::min(first, bytes.size() - offset);
  }
  return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end());
}

std::vector<uint8_t> Join(std::vector<uint8_t> module, const std::vector<uint8_t>& tail) {
  module.insert(module.end(), tail.begin(), tail.end());
  return module;
}

// Both stereo sides count together: frame i is samples 2i and 2i + 1. The end is cut to the
// recording's length, and an empty range gives 0, just as silence does.
double Rms(const Wav& wav, size_t from, size_t to) {
  to = std::min(to, wav.Frames());
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = 2 * from; i < 2 * to; i++) sum += static_cast<double>(wav.Samples[i]) * wav.Samples[i];
  return std::sqrt(sum / static_cast<double>(2 * (to - from)));
}

// Over retraces [a, b) and seconds [a, b).
size_t AtRetrace(uint32_t frame) { return static_cast<size_t>(frame * FramesPerRetrace); }
size_t AtSecond(double s) { return static_cast<size_t>(s * 48000); }

std::vector<TraceLine> ReadTrace(const std::string& path) { return ParseTrace(ReadFileText(path)); }

// Gives -1 when the event never comes. The text must match in full, numbers included.
int FirstFrame(const std::vector<TraceLine>& trace, const std::string& event, size_t after = 0) {
  for (size_t i = after; i < trace.size(); i++)
    if (trace[i].Event == event) return static_cast<int>(trace[i].Frame);
  return -1;
}
// A missing event gives the trace's size, from which a further search finds nothing either, so
// calls can be nested.
size_t IndexOf(const std::vector<TraceLine>& trace, const std::string& event, size_t after = 0) {
  for (size_t i = after; i < trace.size(); i++)
    if (trace[i].Event == event) return i;
  return trace.size();
}

class MusicShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Directory = MakeTempDirectory("music");
    ASSERT_FALSE(Directory.empty());
    IntroTail = DatafilesOf(std::string(XMAS_BUILD_DIR) + "/INTRO.DAT");
    MainTail = DatafilesOf(std::string(XMAS_BUILD_DIR) + "/BRIMWEL.DAT");
    ASSERT_FALSE(IntroTail.empty()) << "the built INTRO.DAT is missing";
    ASSERT_FALSE(MainTail.empty()) << "the built BRIMWEL.DAT is missing";
  }
  void TearDown() override { RemoveDirectory(Directory); }

  void Install(const std::vector<uint8_t>& introModule, const std::vector<uint8_t>& mainModule) {
    ASSERT_TRUE(WriteFileBytes(Directory + "/INTRO.DAT", Join(introModule, IntroTail)));
    ASSERT_TRUE(WriteFileBytes(Directory + "/BRIMWEL.DAT", Join(mainModule, MainTail)));
  }
  ProgramResult Run(const std::string& keys, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--headless", "--data",  Directory,           "--keys", keys,
                                          "--seed",     "1225",    "--trace",           Directory + "/trace.txt",
                                          "--wav",      Directory + "/sound.wav"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunProgram(XMASDEMO_BINARY, arguments);
  }

  std::string Directory;
  std::vector<uint8_t> IntroTail, MainTail;
};

// A main module that waits two seconds before its first note.
ModuleDescription LateStart() {
  ModuleDescription module = SmallModule();
  // The only note stands at row 16. At 0.12 s a row it sounds at 1.92 s, between the 1.8 s and 2.2
  // s the test below uses.
  module.Notes = {{0, 16, 1, 2, PeriodC2, 0, 0}};
  return module;
}

TEST_F(MusicShowTest, SoundFollowsTheVolumeCallsAndStopsWithTheScenes) {
  Install(WriteModule(SmallModule()), WriteModule(LateStart()));
  ProgramResult run = Run("420,1500");
  ASSERT_TRUE(run.Exited);
  ASSERT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  Wav wav = ReadWav(Directory + "/sound.wav");
  ASSERT_TRUE(wav.Valid);
  std::vector<TraceLine> trace = ReadTrace(Directory + "/trace.txt");

  ASSERT_EQ(FirstFrame(trace, "module INTRO.DAT 0"), 0);
  const int fadeStart = FirstFrame(trace, "volume 254 254 254 254");
  const int introStop = FirstFrame(trace, "stop");
  ASSERT_GT(fadeStart, 100);
  // From 254 down in steps of 2 takes 127 retraces, so the stop comes when the volume has run out.
  ASSERT_EQ(introStop, fadeStart + 127);
  // The volume of each retrace from the intro's fade: one call a frame.
  std::map<uint32_t, int> volumeAt;
  for (const TraceLine& e : trace) {
    unsigned a, b, c, d;
    if (std::sscanf(e.Event.c_str(), "volume %u %u %u %u", &a, &b, &c, &d) == 4 && a == b && b == c && c == d)
      volumeAt[e.Frame] = static_cast<int>(a);
  }

  const double full = Rms(wav, AtSecond(0.2), AtRetrace(static_cast<uint32_t>(fadeStart)));
  ASSERT_GT(full, 1000) << "the intro's module is not heard";
  // Quieter and quieter as the volume falls: each stretch of the fade as loud as its
  // volumes say, to within the library's 64 steps and its tick of delay.
  double last = full;
  // Each stretch is 16 retraces long. Counted from the fade's start they begin at 8, 32, 56, 80
  // and 104, and the last ends at 120, before the stop at 127.
  for (int from = fadeStart + 8; from + 16 <= introStop; from += 24) {
    double sum = 0;
    for (int f = from; f < from + 16; f++) {
      // The first division is in whole numbers, because the library's steps round down: 240 gives
      // 60, and 60 / 63 is 0.952, while 255 gives exactly 1. A retrace without a call counts as
      // 255.
      double v = (volumeAt.count(static_cast<uint32_t>(f - 1)) ? volumeAt[static_cast<uint32_t>(f - 1)] : 255) / 4 / 63.0;
      sum += v * v;
    }
    // Loudness is a root mean square, so the gains are averaged the same way; a plain mean would
    // come out lower.
    double expected = std::sqrt(sum / 16);
    double loudness = Rms(wav, AtRetrace(static_cast<uint32_t>(from)), AtRetrace(static_cast<uint32_t>(from + 16)));
    EXPECT_NEAR(loudness / full, expected, 0.05) << "retraces " << from << " to " << from + 16;
    EXPECT_LT(loudness, last);
    last = loudness;
  }
  // Stopped: the intro's module is gone; the main module is silent for its first 1.9 s.
  const int mainStart = FirstFrame(trace, "module BRIMWEL.DAT 0");
  ASSERT_GE(mainStart, introStop);
  EXPECT_EQ(Rms(wav, AtRetrace(static_cast<uint32_t>(introStop + 2)),
                AtRetrace(static_cast<uint32_t>(mainStart)) + AtSecond(1.8)),
            0);
  // The main module at 150, then its fade to 0 and the stop at the end.
  const size_t mainFadeIndex = IndexOf(trace, "volume 148 148 148 148", IndexOf(trace, "module BRIMWEL.DAT 0"));
  ASSERT_LT(mainFadeIndex, trace.size());
  const int mainFade = static_cast<int>(trace[mainFadeIndex].Frame);
  const double at150 = Rms(wav, AtRetrace(static_cast<uint32_t>(mainStart)) + AtSecond(2.2),
                           AtRetrace(static_cast<uint32_t>(mainFade)));
  EXPECT_GT(at150, 1000);
  // At two counts a retrace the volume runs from 68 to 30 here, which is step 17 down to 7 against
  // 37 at 150. The ratio is then 0.46 at most.
  const double later = Rms(wav, AtRetrace(static_cast<uint32_t>(mainFade + 40)),
                           AtRetrace(static_cast<uint32_t>(mainFade + 60)));
  EXPECT_LT(later, at150 * 0.6);
  const int silentFrom = FirstFrame(trace, "volume 0 0 0 0", mainFadeIndex);
  ASSERT_GT(silentFrom, mainFade);
  EXPECT_EQ(Rms(wav, AtRetrace(static_cast<uint32_t>(silentFrom + 3)), wav.Frames()), 0);
  const size_t finalStop = IndexOf(trace, "exit 0");
  ASSERT_LT(finalStop, trace.size());
  EXPECT_EQ(trace[finalStop - 1].Event, "stop");
}

TEST_F(MusicShowTest, IntroMusicLoopsPastTheSongsEnd) {
  Install(WriteModule(ShortSong()), WriteModule(SmallModule()));
  ProgramResult run = Run("560,1700");
  ASSERT_TRUE(run.Exited);
  ASSERT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  Wav wav = ReadWav(Directory + "/sound.wav");
  ASSERT_TRUE(wav.Valid);
  EXPECT_GT(Rms(wav, AtSecond(0.1), AtSecond(0.9)), 1000);
  EXPECT_EQ(Rms(wav, AtSecond(1.0), AtSecond(2.0)), 0);
  // A pass of the song lasts 2.04 s, or 17 rows of 0.12 s, and its note is silenced at row 8, 0.96
  // s in. The first window ends before that and the second starts after it.
  for (double loop : {2.04, 4.08, 6.12}) {
    EXPECT_GT(Rms(wav, AtSecond(loop + 0.1), AtSecond(loop + 0.8)), 1000) << "the repeat at " << loop << " s";
    EXPECT_EQ(Rms(wav, AtSecond(loop + 1.0), AtSecond(loop + 1.9)), 0) << "the repeat at " << loop << " s";
  }
}

// A main module that can't be played and the line the program prints for it. Module is a function,
// so the bytes are built only when the test runs.
struct BrokenMain {
  const char* What;
  std::function<std::vector<uint8_t>()> Module;
  std::string Line;
};
void PrintTo(const BrokenMain& c, std::ostream* out) { *out << c.What; }


class MusicShowFailureTest : public MusicShowTest, public ::testing::WithParamInterface<BrokenMain> {};

TEST_P(MusicShowFailureTest, EndsWithItsLineAndNoSoundAfter) {
  const BrokenMain& c = GetParam();
  Install(WriteModule(SmallModule()), c.Module());
  ProgramResult run = Run("420");
  ASSERT_TRUE(run.Exited);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, c.Line + "\r\n");
  std::vector<TraceLine> trace = ReadTrace(Directory + "/trace.txt");
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace.back().Event, "exit 1");
  EXPECT_NE(IndexOf(trace, "module BRIMWEL.DAT " + std::string(c.Line == "Out of memory" ? "4" : "1")),
            trace.size());
  Wav wav = ReadWav(Directory + "/sound.wav");
  ASSERT_TRUE(wav.Valid);
  EXPECT_GT(Rms(wav, AtSecond(0.2), AtSecond(2)), 1000);   // the intro played
  // The main module never starts, so this is the intro's stop. From that very retrace to the
  // recording's end the samples must be 0.
  const int stop = FirstFrame(trace, "stop");
  ASSERT_GT(stop, 0);
  EXPECT_EQ(Rms(wav, AtRetrace(static_cast<uint32_t>(stop)), wav.Frames()), 0);
}

// The logo's picture is missing from its link file: the load fails while the main
// module plays, and the way out stops it.
TEST_F(MusicShowTest, FatalLoadWhileTheMusicPlaysStopsIt) {
  ASSERT_TRUE(WriteFileBytes(Directory + "/INTRO.DAT", Join(WriteModule(SmallModule()), IntroTail)));
  // Written by hand, because Install would put the main scene's own datafiles here.
  ASSERT_TRUE(WriteFileBytes(Directory + "/BRIMWEL.DAT", Join(WriteModule(SmallModule()), IntroTail)));
  ProgramResult run = Run("420");
  ASSERT_TRUE(run.Exited);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(run.Output.empty());
  std::vector<TraceLine> trace = ReadTrace(Directory + "/trace.txt");
  size_t started = IndexOf(trace, "module BRIMWEL.DAT 0");
  ASSERT_LT(started, trace.size());
  size_t stopped = IndexOf(trace, "stop", started);
  ASSERT_LT(stopped, trace.size());
  EXPECT_EQ(IndexOf(trace, "exit 1", stopped), stopped + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Results, MusicShowFailureTest,
    ::testing::Values(
        BrokenMain{"cut off in its patterns",
                   [] {
                     std::vector<uint8_t> bytes = WriteModule(SmallModule());
                     // The patterns end at 1084 + 2 * 1024 = 3132, so the cut at 1632 falls inside
                     // the first one. Install then puts the datafiles right behind the cut.
                     bytes.resize(LayoutOf(SmallModule()).PatternsEnd - 1500);
                     return bytes;
                   },
                   "The module is damaged"},
        BrokenMain{"too large",
                   [] {
                     ModuleDescription module = SmallModule();
                     // Three samples of 65535 words come to 393210 bytes, more than the player's
                     // pool holds.
                     module.Samples.assign(3, {131070, Waveform::Saw, 40, 50, 64, true});
                     return WriteModule(module);
                   },
                   "Out of memory"}));

TEST_F(MusicShowTest, WithoutACardTheShowIsSilentAndMakesNoMusicCalls) {
  Install(WriteModule(SmallModule()), WriteModule(SmallModule()));
  ProgramResult run = Run("420,1500", {"--no-sound-card"});
  ASSERT_TRUE(run.Exited);
  ASSERT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  Wav wav = ReadWav(Directory + "/sound.wav");
  ASSERT_TRUE(wav.Valid);
  // Rules out an empty recording, which would pass the silence check below as well.
  EXPECT_GT(wav.Frames(), AtSecond(10));
  EXPECT_EQ(Rms(wav, 0, wav.Frames()), 0);
  for (const TraceLine& e : ReadTrace(Directory + "/trace.txt")) {
    // With position 0, rfind looks only at the start of the text, so 0 means the event begins with
    // that word, whatever numbers follow.
    EXPECT_NE(e.Event.rfind("volume", 0), 0u) << e.Event;
    EXPECT_NE(e.Event.rfind("module", 0), 0u) << e.Event;
    EXPECT_NE(e.Event, "stop");
  }
}

}  // namespace
