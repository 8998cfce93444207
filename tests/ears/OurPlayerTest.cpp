// Our two modules through the show's own module player, as the scenes start them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ModFile.h"
#include "platform/DosFiles.h"
#include "platform/Player.h"

namespace {

class OurPlayer : public ::testing::TestWithParam<const char*> {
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

TEST_P(OurPlayer, LoadsAndPlaysTheModuleQuietlyAndWithoutComplaint) {
  ModFile mod = ReadModFile(ReadBytes(std::string(XMAS_BUILD_DIR) + "/assets/music/" + GetParam()));
  ASSERT_TRUE(mod.Valid) << mod.Error;
  SetMusicVolume(255, 255, 255, 255);
  uint16_t result = 0xFFFF;
  PlayModule(result, 7, 10000, 0, 4, GetParam());
  ASSERT_EQ(result, PlayerOk);
  EXPECT_TRUE(PlayerPlaying());
  EXPECT_EQ(PlayerLoadLog(), "");
  EXPECT_EQ(PlayerPoolBytesUsed(), PoolNeeded(mod));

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

INSTANTIATE_TEST_SUITE_P(Songs, OurPlayer, ::testing::Values("INTRO.MOD", "MAIN.MOD"),
                         [](const auto& songInfo) { return std::string(songInfo.param).substr(0, 4); });

}  // namespace
