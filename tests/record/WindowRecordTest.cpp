// The real program recording in a window on a virtual X display (Xvfb, started here),
// its sound through SDL's disk device, to stand-ins for ffmpeg that read the picture
// slowly or not at all: the show keeps its 70 frames a second, the recording's sound
// is the headless run's, in step to within a frame, and an encoder too far
// behind ends the recording, not the show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/outputs/Recorder.h"
#include "support/FakeFfmpeg.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/VirtualDisplay.h"

namespace {

constexpr size_t PipeFrameBytes = 64000 + 1024;
constexpr int64_t FrameSamples = 48000 / 70;   // 685: one frame of sound, rounded down

constexpr int64_t Due(int64_t retraces) { return retraces * 48000 / 70; }

class WindowRecordTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { X = StartVirtualDisplay("1280x1024x24"); }
  static void TearDownTestSuite() { StopVirtualDisplay(X); }
  void SetUp() override {
    if (X.Server == 0) GTEST_SKIP() << "no Xvfb here (the xvfb package)";
    Folder = MakeTempDirectory("window-record");
  }
  void TearDown() override {
    if (!SavedPath.empty()) RestorePath(SavedPath);
  }

  // The show in the window, with the sound played into a file; PATH as it is now.
  ProgramResult RunWindow(const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {"--seed", "7", "--keys", "300,1200", "--scale", "1", "--data",
                                          XMAS_BUILD_DIR, "--frame-times", "times"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ProgramLaunch launch;
    launch.Environment = {"DISPLAY=" + X.Name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                          "SDL_DISKAUDIOFILE=" + Folder + "/device.raw"};
    return RunProgram(XMASDEMO_BINARY, arguments, Folder, launch);
  }

  // When each retrace was shown (microseconds), from --frame-times.
  std::map<uint32_t, int64_t> ShownAt() const {
    std::map<uint32_t, int64_t> shown;
    for (const std::string& line : SplitLines(ReadFileText(Folder + "/times"))) {
      std::istringstream words(line);
      uint32_t retrace = 0;
      int64_t micros = 0;
      if (words >> retrace >> micros) shown[retrace] = micros;
    }
    return shown;
  }

  // The retraces from..to in real time: no frame held up, the stretch as long as the
  // show says (a loaded machine may be late by a few frames, never by seconds).
  void ExpectSeventyHertz(uint32_t from, uint32_t to) const {
    std::map<uint32_t, int64_t> shown = ShownAt();
    ASSERT_TRUE(shown.count(from) && shown.count(to)) << "frames " << from << " and " << to << " were not shown";
    std::vector<int64_t> gaps;
    for (uint32_t r = from; r < to; ++r) {
      ASSERT_TRUE(shown.count(r) && shown.count(r + 1)) << r;
      gaps.push_back(shown[r + 1] - shown[r]);
    }
    std::sort(gaps.begin(), gaps.end());
    EXPECT_NEAR(static_cast<double>(gaps[gaps.size() / 2]), 1e6 / 70, 1000.0);
    // A show that waited for the encoder has gaps of tenths of seconds.
    EXPECT_LT(gaps.back(), 5 * 1000000 / 70) << "a frame was held up";
    EXPECT_NEAR(static_cast<double>(shown[to] - shown[from]), (to - from) * 1e6 / 70, 5 * 1e6 / 70);
  }

  // The headless run's sound with the same seed and keys, as samples.
  std::vector<int16_t> HeadlessSound() const {
    std::string wav = Folder + "/headless.wav";
    ProgramResult result = RunProgram(
        XMASDEMO_BINARY, {"--headless", "--seed", "7", "--keys", "300,1200", "--data", XMAS_BUILD_DIR, "--wav", wav});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    std::vector<uint8_t> bytes = ReadFileBytes(wav);
    std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<int16_t>(bytes[44 + 2 * i] | bytes[44 + 2 * i + 1] << 8);
    }
    return samples;
  }

  static VirtualDisplay X;
  std::string Folder, SavedPath;
};

VirtualDisplay WindowRecordTest::X;

// Where a stretch of the recording's sound (stereo frames at..at+count) is in the
// headless sound, as an offset in frames from the same place: the played sound is the
// same samples, later or earlier. Searched within reach of around, the nearest first;
// false when it is nowhere there.
bool OffsetOf(const std::vector<int16_t>& recorded, const std::vector<int16_t>& headless, int64_t at,
              int64_t headlessAt, int64_t around, int64_t reach, int64_t& offset) {
  const int64_t count = 400;
  if (2 * (at + count) > static_cast<int64_t>(recorded.size())) return false;
  for (int64_t step = 0; step <= reach; ++step) {
    for (int64_t candidate : {around + step, around - step}) {
      int64_t start = headlessAt + candidate;
      if (start < 0 || 2 * (start + count) > static_cast<int64_t>(headless.size())) continue;
      if (std::equal(recorded.begin() + 2 * at, recorded.begin() + 2 * (at + count), headless.begin() + 2 * start)) {
        offset = candidate;
        return true;
      }
      if (step == 0) break;
    }
  }
  return false;
}

TEST_F(WindowRecordTest, ASlowEncoderNeitherSlowsTheShowNorMovesTheSoundOffItsPicture) {
  // Half the show's speed: seven frames, then a fifth of a second's rest.
  SavedPath = InstallSlowFfmpeg(Folder, PipeFrameBytes, 7, "0.2");
  const uint32_t from = 700, to = 1120;   // six seconds of the village, one module
  ProgramResult result = RunWindow({"--record-from", std::to_string(from), "--record-to", std::to_string(to),
                                    "--record", "clip.mkv"});
  ASSERT_TRUE(result.Exited);
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  ExpectSeventyHertz(from, to);
  // Every frame and every sample of the clip, though ffmpeg took twice as long.
  std::string file = Folder + "/clip.mkv";
  EXPECT_EQ(FfmpegVideoBytes(file), (to - from) * PipeFrameBytes);
  std::vector<int16_t> sound = FfmpegSound(file);
  ASSERT_EQ(static_cast<int64_t>(sound.size()), 2 * (Due(to) - Due(from)));
  EXPECT_EQ(ReadFileText(file), "recorded\n");
  // Against the headless sound: one offset at the start, and the same to within a frame
  // all through the clip.
  std::vector<int16_t> headless = HeadlessSound();
  int64_t first = 0;
  ASSERT_TRUE(OffsetOf(sound, headless, 0, Due(from), 0, 48000 / 4, first))
      << "the recording's sound is not the show's";
  // The window starts a song up to a block of its audio device late; the recording puts
  // its sound back where the song's retrace has it.
  EXPECT_LT(std::abs(first), FrameSamples) << "the sound is a frame or more off its picture";
  std::vector<int64_t> offsets;
  for (int64_t at = 0; at + 400 < Due(to) - Due(from); at += Due(1) * 35) {
    int64_t offset = 0;
    ASSERT_TRUE(OffsetOf(sound, headless, at, Due(from) + at, first, FrameSamples, offset))
        << "at " << at << ": not within a frame of " << first;
    offsets.push_back(offset);
  }
  EXPECT_GE(offsets.size(), 10u);
  EXPECT_LE(*std::max_element(offsets.begin(), offsets.end()) - *std::min_element(offsets.begin(), offsets.end()),
            FrameSamples);
  std::printf("the recording's sound is %lld samples (%.1f ms) from the headless run's\n",
              static_cast<long long>(first), static_cast<double>(first) / 48.0);
}

TEST_F(WindowRecordTest, AnEncoderTooFarBehindEndsTheRecordingWithALineAndTheShowGoesOn) {
  // It takes no picture for fourteen seconds (the clip is five seconds behind after
  // about eleven), then all of it.
  SavedPath = InstallCountingFfmpeg(Folder, "sleep 14; cat");
  const uint32_t from = 400;
  ProgramResult result = RunWindow({"--record-from", std::to_string(from), "--record", "clip.mkv"});
  ASSERT_TRUE(result.Exited);
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  EXPECT_NE(result.Errors.find("ffmpeg fell 5 s behind, so the recording clip.mkv ends here"), std::string::npos)
      << result.Errors;
  // The show went on to its end at its pace.
  std::map<uint32_t, int64_t> shown = ShownAt();
  ASSERT_FALSE(shown.empty());
  EXPECT_GT(shown.rbegin()->first, 1200u);
  ExpectSeventyHertz(from, 1150);
  // The file is whole up to where it ended: the queue and what the pipe held.
  std::string file = Folder + "/clip.mkv";
  uint64_t frames = FfmpegVideoBytes(file) / PipeFrameBytes;
  EXPECT_EQ(FfmpegVideoBytes(file) % PipeFrameBytes, 0u);
  EXPECT_GE(frames, RecorderQueueFrames);
  EXPECT_LT(frames, RecorderQueueFrames + 40);
  EXPECT_EQ(static_cast<int64_t>(FfmpegSound(file).size()), 2 * (Due(from + frames) - Due(from)));
  EXPECT_EQ(ReadFileText(file), "recorded\n");
}

}  // namespace
