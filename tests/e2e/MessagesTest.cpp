// What the program says when the machine lacks something: a sound device, a display.
// One line each on standard error, in the program's words, and no library's noise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/Shell.h"

namespace {

struct Said {
  int Code = -1;
  std::vector<std::string> Errors;
};

// The built program in the window back end, with no Wayland display (nor the folder
// its socket would be in) and SDL's choices of driver given only by environment
// (NAME=VALUE words).
Said RunWithEnvironment(const std::string& environment, const std::string& arguments) {
  std::string folder = MakeTempDirectory("messages");
  std::string errors = folder + "/errors";
  Said said;
  said.Code = Shell("env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER " + environment + " '" +
                    XMASDEMO_BINARY + "' " + arguments + " < /dev/null > /dev/null 2> '" + errors + "'");
  said.Errors = SplitLines(ReadFileText(errors));
  return said;
}

TEST(Messages, WithoutAnAudioDeviceOneLineSaysTheShowRunsSilentAndWhy) {
  Said said = RunWithEnvironment("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nonexistent", "--max-frames 20");
  EXPECT_EQ(said.Code, 3);
  ASSERT_EQ(said.Errors.size(), 2u) << ::testing::PrintToString(said.Errors);
  EXPECT_EQ(said.Errors[0], "xmasdemo: no audio device, so the show runs silent (SDL: Audio target 'nonexistent' not available)");
  EXPECT_EQ(said.Errors[1], "xmasdemo: stopped after 20 frames (--max-frames)") << "no watchdog in a window";
}

TEST(Messages, TheAudioLibraryKeepsItsOwnComplaintsToItself) {
  // ALSA on a machine without a sound card prints its errors itself; with one, the
  // device opens and nothing is said at all.
  Said said = RunWithEnvironment("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa", "--max-frames 20");
  EXPECT_EQ(said.Code, 3);
  for (const std::string& line : said.Errors) EXPECT_EQ(line.rfind("xmasdemo: ", 0), 0u) << line;
  ASSERT_FALSE(said.Errors.empty());
  EXPECT_EQ(said.Errors.back(), "xmasdemo: stopped after 20 frames (--max-frames)");
}

TEST(Messages, WithoutADisplayTheLineNamesWhatWasLookedForAndSuggestsHeadless) {
  Said said = RunWithEnvironment("DISPLAY=:4321", "");
  EXPECT_EQ(said.Code, 1);
  ASSERT_EQ(said.Errors.size(), 1u) << "no library's noise: " << ::testing::PrintToString(said.Errors);
  const std::string& line = said.Errors.back();
  EXPECT_EQ(line.rfind("xmasdemo: cannot open a window: no X or Wayland display to open it on (DISPLAY=:4321, "
                       "WAYLAND_DISPLAY is not set; SDL: ", 0), 0u) << line;
  EXPECT_NE(line.find("); try --headless"), std::string::npos) << line;
}

TEST(Messages, AHeadlessRunSaysItsWatchdogStoppedIt) {
  ProgramResult result = RunProgram(XMASDEMO_BINARY, {"--headless", "--max-frames", "20"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.Errors, "xmasdemo: stopped after 20 frames (the headless watchdog; see --max-frames)\n");
}

}  // namespace
