// The media keys, headless from --keys: the WAV's level steps by 10 % from the retrace
// each comes at, the show never sees them, and its frames stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace {

std::vector<int16_t> Samples(const std::vector<uint8_t>& wav) {
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) samples.push_back(static_cast<int16_t>(wav[i] | wav[i + 1] << 8));
  return samples;
}

std::vector<int16_t> RunWith(const std::string& keys, const std::vector<std::string>& more, std::string& trace) {
  std::string dir = MakeTempDirectory("media");
  std::vector<std::string> arguments = {"--headless", "--seed", "3", "--keys", keys, "--max-frames", "1500",
                                        "--trace", "trace", "--wav", "sound.wav"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  ProgramResult result = RunProgram(XMASDEMO_BINARY, arguments, dir);
  EXPECT_EQ(result.ExitCode, 3) << result.Errors;
  trace = ReadFileText(dir + "/trace");
  return Samples(ReadFileBytes(dir + "/sound.wav"));
}

// The first stereo sample rendered once the retrace wait of frame has returned: the
// sound of frame F - 1 onwards, 48,000 / 70 frames a retrace.
size_t FirstSampleOf(uint32_t frame) { return 2 * (static_cast<size_t>(frame - 1) * 48000 / 70); }

// From the key's retrace on, the level it set, until the next one's.
struct Level {
  uint32_t From;
  int32_t Percent;
};

// Every sample of keyed is full's at the level of its stretch; whether any was loud.
bool ExpectLevels(const std::vector<int16_t>& keyed, const std::vector<int16_t>& full, const std::vector<Level>& levels) {
  EXPECT_EQ(keyed.size(), full.size());
  bool loud = false;
  for (size_t k = 0; k < levels.size(); ++k) {
    size_t end = k + 1 < levels.size() ? FirstSampleOf(levels[k + 1].From) : full.size();
    for (size_t i = FirstSampleOf(levels[k].From); i < end && i < keyed.size(); ++i) {
      int32_t percent = levels[k].Percent;
      if (keyed[i] != static_cast<int16_t>(full[i] * percent / 100)) {
        ADD_FAILURE() << "sample " << i << " at " << percent << "%: " << keyed[i] << " for " << full[i];
        return loud;
      }
      loud = loud || (percent > 0 && (full[i] > 1000 || full[i] < -1000));
    }
  }
  return loud;
}

TEST(MediaKeys, StepTheVolumeInTheWavFromTheirRetrace) {
  std::string fullTrace, keyTrace, trace;
  std::vector<int16_t> full = RunWith("200", {}, fullTrace);
  ASSERT_GT(full.size(), FirstSampleOf(1400));
  // Down twice, mute, mute again, up.
  std::vector<int16_t> keyed =
      RunWith("200,300:volumedown,301:volumedown,500:mute,700:mute,900:volumeup", {}, keyTrace);
  EXPECT_TRUE(ExpectLevels(keyed, full, {{1, 100}, {300, 90}, {301, 80}, {500, 0}, {700, 80}, {900, 90}}));
  // The show saw no key but the title card's.
  EXPECT_EQ(keyTrace, fullTrace);

  // From --volume 35: down, then up four times; and up against the top.
  std::vector<int16_t> fromLow = RunWith("200,300:volumedown,400:volumeup,401:volumeup,402:volumeup,403:volumeup",
                                         {"--volume", "35"}, trace);
  EXPECT_TRUE(ExpectLevels(fromLow, full, {{1, 35}, {300, 25}, {400, 35}, {401, 45}, {402, 55}, {403, 65}}));
  std::vector<int16_t> top = RunWith("200,300:volumeup,301:volumeup", {"--volume", "95"}, trace);
  ExpectLevels(top, full, {{1, 95}, {300, 100}});
  std::vector<int16_t> bottom = RunWith("200,300:volumedown,301:volumedown", {"--volume", "15"}, trace);
  ExpectLevels(bottom, full, {{1, 15}, {300, 5}, {301, 0}});
  // Muted from the start, the mute key gives the --volume level back; a volume key
  // sounds again after a mute.
  std::vector<int16_t> unmuted = RunWith("200,300:mute,400:mute,500:volumeup", {"--mute", "--volume", "50"}, trace);
  ExpectLevels(unmuted, full, {{1, 0}, {300, 50}, {400, 0}, {500, 60}});
}

}  // namespace
