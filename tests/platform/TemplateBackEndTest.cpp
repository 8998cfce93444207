// The template back end knows nothing of the host: the host's wrapper around it types
// the scripted keys, writes the WAV and takes the snapshots, as for any back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Host.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "screen/Screen.h"
#include "support/Files.h"
#include "support/MachineReset.h"

namespace {

class TemplateBackEnd : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
  void TearDown() override {
    HostMachine().Stop();
    InstallBackEnd(NullBackEnd);
    KeyboardReset();
  }
};

TEST_F(TemplateBackEnd, TheHostTypesTheScriptedKeysAtTheirRetraces) {
  HostOptions options;
  options.Keys = {{0, 'a', 0x1E}, {3, 'b', 0x30}};
  EXPECT_FALSE(HostStartBackEnd(TemplateHost, options)) << "the template has no sound output";
  EXPECT_EQ(DosReadCharacter(), 'a');
  EXPECT_EQ(RetraceCount(), 0u);
  // The template's clock jumps to what is slept to; the wait passes three retraces.
  EXPECT_EQ(DosReadCharacter(), 'b');
  EXPECT_EQ(RetraceCount(), 3u);
}

void ReadPastTheScript() {
  ResetMachine();
  HostOptions options;
  options.Keys = {{1, 'a', 0x1E}};
  HostStartBackEnd(TemplateHost, options);
  DosReadCharacter();
  DosReadCharacter();
}

TEST(TemplateBackEndDeathTest, AWaitForAKeyThatCannotComeEndsTheRun) {
  EXPECT_EXIT(ReadPastTheScript(), ::testing::ExitedWithCode(3), "no key");
}

TEST_F(TemplateBackEnd, TheHostWritesTheWavAndTheSnapshots) {
  std::string folder = MakeTempDirectory("template");
  HostOptions options;
  options.WavFile = folder + "/silent.wav";
  options.Snapshots = {{2, folder + "/two.png"}};
  HostStartBackEnd(TemplateHost, options);
  for (int i = 0; i < 4; ++i) WaitRetrace();
  HostMachine().Stop();
  // It played nothing: a WAV of no samples, its header whole.
  std::vector<uint8_t> wav = ReadFileBytes(options.WavFile);
  ASSERT_EQ(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(wav[40] | wav[41] << 8 | wav[42] << 16 | wav[43] << 24, 0);
  std::vector<uint8_t> png = ReadFileBytes(options.Snapshots[0].File);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

}  // namespace
