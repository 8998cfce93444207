// Our two modules through the show's own module player, as the scenes start them.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ModFile.h"
#include "platform/DosFiles.h"
#include "platform/Player.h"
#include "support/Files.h"

namespace {

struct ShownSong {
  const char* File;
  uint16_t Volume;   // the channel volume the show plays it at
};
void PrintTo(const ShownSong& song, std::ostream* out) { *out << song.File; }

class OurPlayer : public ::testing::TestWithParam<ShownSong> {
 protected:
  void SetUp() override {
    StopPlayer();
    DosSetDataDirectory(std::string(XMAS_BUILD_DIR) + "/assets/music");
    InitPlayer();
  }
  void TearDown() override {
    StopPlayer();
    DosSetDataDirectory("");
  }
};

// At the channel volume the show plays it at: the output gain is set for that, and the
// main module at 255 would go past full scale, which the show never asks of it.
TEST_P(OurPlayer, LoadsAndPlaysTheModuleQuietlyAndWithoutComplaint) {
  const ShownSong& song = GetParam();
  ModFile mod = ReadModFile(ReadFileBytes(std::string(XMAS_BUILD_DIR) + "/assets/music/" + song.File));
  ASSERT_TRUE(mod.Valid) << mod.Error;
  SetMusicVolume(255, 255, 255, 255);
  uint16_t result = 0xFFFF;
  PlayModule(result, 7, 10000, 0, 4, song.File);
  ASSERT_EQ(result, PlayerOk);
  EXPECT_TRUE(PlayerPlaying());
  EXPECT_EQ(PlayerLoadLog(), "");
  EXPECT_EQ(PlayerPoolBytesUsed(), PoolNeeded(mod));
  SetMusicVolume(song.Volume, song.Volume, song.Volume, song.Volume);

  std::vector<int16_t> sound(2 * PlayerSampleRate * 8);
  for (size_t at = 0; at < sound.size(); at += 2 * 960) PlayerRender(sound.data() + at, 960);
  double sum = 0;
  int peak = 0;
  for (int16_t v : sound) {
    sum += static_cast<double>(v) * v;
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  }
  EXPECT_GT(std::sqrt(sum / static_cast<double>(sound.size())), 300.0);
  EXPECT_LT(peak, 32767);
  StopPlayer();
  EXPECT_EQ(PlayerPoolBytesUsed(), 0u);
}

// Plays a whole pass of the named module through our player at the channel volume a
// scene sets, and gives its RMS level in dB of full scale.
double LevelAsPlayed(const char* name, uint16_t channelVolume) {
  std::vector<uint8_t> bytes = ReadFileBytes(std::string(XMAS_BUILD_DIR) + "/assets/music/" + name);
  openmpt_module* probe = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!probe) return -1000;
  double seconds = openmpt_module_get_duration_seconds(probe);
  openmpt_module_destroy(probe);

  SetMusicVolume(255, 255, 255, 255);
  uint16_t result = 0xFFFF;
  PlayModule(result, 7, 10000, 0, 4, name);
  if (result != PlayerOk) return -1000;
  SetMusicVolume(channelVolume, channelVolume, channelVolume, channelVolume);
  std::vector<int16_t> block(2 * 960);
  double sum = 0;
  size_t samples = 0;
  for (size_t frames = 0; frames < static_cast<size_t>(seconds * PlayerSampleRate); frames += 960) {
    PlayerRender(block.data(), 960);
    for (int16_t v : block) sum += static_cast<double>(v) * v;
    samples += block.size();
  }
  StopPlayer();
  return 10 * std::log10(sum / static_cast<double>(samples)) - 20 * std::log10(32768.0);
}

// In the show the intro module plays at 255 and the main module at 150 (37 of 64): the
// two must still sit within 3 dB of each other there, not only at full volume.
TEST_F(OurPlayer, TheTwoModulesSitWithinThreeDecibelsAsTheShowPlaysThem) {
  double intro = LevelAsPlayed("INTRO.MOD", 255);
  double main = LevelAsPlayed("MAIN.MOD", 150);
  ASSERT_GT(intro, -60) << "the intro module did not play";
  ASSERT_GT(main, -60) << "the main module did not play";
  EXPECT_LT(std::fabs(intro - main), 3.0) << "intro " << intro << " dB, main " << main << " dB";
}

INSTANTIATE_TEST_SUITE_P(Songs, OurPlayer, ::testing::Values(ShownSong{"INTRO.MOD", 255}, ShownSong{"MAIN.MOD", 150}),
                         [](const auto& songInfo) { return std::string(songInfo.param.File).substr(0, 4); });

}  // namespace
