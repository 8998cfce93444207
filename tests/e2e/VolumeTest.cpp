// The viewer's volume, headless: the WAV is the full-volume sound scaled, sample for
// sample, and the show's own volume changes still act underneath.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace {

// Skips the 44-byte header and joins low and high byte: 18 FC becomes 0xFC18, which is -1000 as a
// signed sample. A file no longer than the header gives no samples.
std::vector<int16_t> Samples(const std::vector<uint8_t>& wav) {
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) samples.push_back(static_cast<int16_t>(wav[i] | wav[i + 1] << 8));
  return samples;
}

// Seed, key and frame limit are fixed, so the volume options are the only thing that differs
// between runs. Code 3 is the normal end here, as the run stops at its frame limit.
std::vector<int16_t> RunAt(const std::vector<std::string>& volume, std::string& trace) {
  std::string dir = MakeTempDirectory("volume");
  std::vector<std::string> arguments = {"--headless", "--seed", "3", "--keys", "200", "--max-frames", "700",
                                        "--trace", "trace", "--wav", "sound.wav"};
  arguments.insert(arguments.end(), volume.begin(), volume.end());
  ProgramResult result = RunProgram(XMASDEMO_BINARY, arguments, dir);
  EXPECT_EQ(result.ExitCode, 3) << result.Errors;
  trace = ReadFileText(dir + "/trace");
  return Samples(ReadFileBytes(dir + "/sound.wav"));
}

TEST(Volume, ScalesThePlayedSoundAndLeavesTheShowAsItIs) {
  std::string fullTrace, halfTrace, muteTrace, hundredTrace;
  std::vector<int16_t> full = RunAt({}, fullTrace);
  std::vector<int16_t> half = RunAt({"--volume", "50"}, halfTrace);
  std::vector<int16_t> muted = RunAt({"--mute"}, muteTrace);
  std::vector<int16_t> hundred = RunAt({"--volume=100"}, hundredTrace);
  ASSERT_GT(full.size(), 100000u);
  ASSERT_EQ(half.size(), full.size());
  ASSERT_EQ(muted.size(), full.size());
  EXPECT_EQ(hundred, full);
  bool loud = false;
  for (size_t i = 0; i < full.size(); ++i) {
    // Integer division rounds towards zero, so -3 must become -1; an arithmetic shift would give
    // -2.
    ASSERT_EQ(half[i], static_cast<int16_t>(full[i] / 2)) << i;
    ASSERT_EQ(muted[i], 0) << i;
    // Silence would pass the half and mute checks too, so some sample must be clearly audible.
    loud = loud || full[i] > 1000 || full[i] < -1000;
  }
  EXPECT_TRUE(loud);
  // The show's frames and its own volume commands are the same.
  EXPECT_EQ(halfTrace, fullTrace);
  EXPECT_EQ(muteTrace, fullTrace);
  EXPECT_NE(fullTrace.find(" volume "), std::string::npos);
}

}  // namespace
