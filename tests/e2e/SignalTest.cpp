// The real program ended from outside by a signal: the end still goes through Halt,
// so the music stops, the trace gets its exit line and the code is 128 + the signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace {

std::vector<std::string> TraceLines(const std::string& path) {
  std::string text = ReadFileText(path, IfMissing::Empty);
  std::vector<std::string> lines = SplitLines(text);
  if (!text.empty() && text.back() != '\n') lines.pop_back();   // still being written
  return lines;
}

bool MusicStarted(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.find(" module ") != std::string::npos) return true;
  }
  return false;
}

struct SignalCase {
  const char* Name;
  int Signal;
  bool Window;   // on SDL's dummy video and audio; else headless
};

void PrintTo(const SignalCase& test, std::ostream* out) { *out << test.Name; }

class EndedBySignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndedBySignal, GoesThroughHaltWithTheMusicStopped) {
  const SignalCase& test = GetParam();
  std::string directory = MakeTempDirectory(std::string("e2e-signal-") + test.Name);
  std::string trace = directory + "/trace";
  ProgramLaunch launch;
  // The other signals are sent to a run started the way a script starts a background
  // job (SIGINT ignored): they still end it. An interrupt the starter ignores stays
  // ignored (OutputRulesTest), so SIGINT goes to a run started plainly.
  launch.IgnoreInterrupt = test.Signal != SIGINT;
  std::vector<std::string> arguments = {"--trace", trace};
  if (test.Window) {
    launch.Environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  } else {
    // No keys: the intro waits for one until the signal comes.
    arguments.insert(arguments.end(), {"--headless", "--max-frames", "4000000000"});
  }
  int pid = StartProgram(XMASDEMO_BINARY, arguments, directory, launch);
  ASSERT_GT(pid, 0);

  // Signal once the intro runs with its music, and a moment later.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!MusicStarted(TraceLines(trace)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(MusicStarted(TraceLines(trace))) << "the show did not get going";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(pid, test.Signal), 0);
  // A hang guard only: the end takes milliseconds.
  ProgramResult result = WaitProgram(pid, 10000);

  ASSERT_TRUE(result.Exited) << "killed, or still running after the signal";
  EXPECT_EQ(result.ExitCode, 128 + test.Signal);
  std::vector<std::string> lines = TraceLines(trace);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "0 probe 220 5");
  std::string exitLine = lines.back();
  EXPECT_EQ(exitLine.substr(exitLine.find(' ')), " exit " + std::to_string(128 + test.Signal));
  const std::string& before = lines[lines.size() - 2];
  EXPECT_EQ(before.substr(before.find(' ')), " stop") << "the intro's music was not stopped first";
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndedBySignal,
    ::testing::Values(SignalCase{"WindowInterrupt", SIGINT, true},
                      SignalCase{"WindowTerminate", SIGTERM, true},
                      SignalCase{"WindowHangUp", SIGHUP, true},
                      SignalCase{"HeadlessInterrupt", SIGINT, false},
                      SignalCase{"HeadlessTerminate", SIGTERM, false}),
    [](const ::testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.Name); });

}  // namespace
