// The xmasdemo a user starts: a launcher that becomes the show's own program in the same
// process, with the same arguments and environment; found beside the launcher's real
// file, never on PATH or in the current folder; one clear line when it cannot be.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

const std::string Launcher = XMASDEMO_LAUNCHER;
const std::string Show = fs::canonical(XMASDEMO_BINARY).string();
// Where the launcher looks for the show, relative to its own folder.
const std::string ShowFromLauncher = XMAS_PROGRAM_FROM_LAUNCHER;

std::string Describe(const ProgramResult& result) {
  return "exit " + std::to_string(result.ExitCode) + "\n" + result.Output + result.Errors;
}

// A copy of the launcher in a folder of its own (resolved, as the launcher sees it).
std::string LoneLauncher(const std::string& tag) {
  const std::string folder = fs::canonical(MakeTempDirectory(tag)).string();
  fs::copy_file(Launcher, folder + "/xmasdemo");
  return folder + "/xmasdemo";
}

// A stand-in for the show that leaves a mark if it is ever run.
void WriteImpostor(const std::string& path, const std::string& mark) {
  fs::create_directories(fs::path(path).parent_path());
  WriteFileText(path, "#!/bin/sh\necho impostor > '" + mark + "'\n");
  chmod(path.c_str(), 0755);
}

// What the launcher does is what the show does: the same output, errors and exit code,
// with the environment passed on (XSCREENSAVER_WINDOW is read by the show).
struct SameCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::vector<std::string> Environment;
};

class LauncherActsAsTheShow : public ::testing::TestWithParam<SameCase> {};

TEST_P(LauncherActsAsTheShow, SameOutputErrorsAndExitCode) {
  ProgramLaunch launch;
  launch.Environment = GetParam().Environment;
  const std::string folder = MakeTempDirectory("same");
  ProgramResult show = RunProgram(XMASDEMO_BINARY, GetParam().Arguments, folder, launch);
  ProgramResult launched = RunProgram(Launcher, GetParam().Arguments, folder, launch);
  ASSERT_TRUE(show.Exited && launched.Exited);
  EXPECT_EQ(launched.ExitCode, show.ExitCode);
  EXPECT_EQ(launched.Output, show.Output);
  EXPECT_EQ(launched.Errors, show.Errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherActsAsTheShow,
    ::testing::Values(SameCase{"Version", {"--version"}, {}}, SameCase{"Help", {"--help"}, {}},
                      SameCase{"UsageError", {"--headless", "--bogus"}, {}},
                      SameCase{"ScreenSaverWindowFromTheEnvironment", {}, {"XSCREENSAVER_WINDOW=not-a-window"}},
                      SameCase{"MissingData", {"--headless", "--data", "/nonexistent"}, {}}),
    [](const ::testing::TestParamInfo<SameCase>& param) { return std::string(param.param.Name); });

// A headless show through the launcher: frame for frame the show's own trace.
TEST(Launcher, HeadlessShowGivesTheShowsOwnTrace) {
  const std::string folder = MakeTempDirectory("launched-show");
  const std::vector<std::string> arguments = {"--headless", "--seed", "7", "--keys", "100,2000",
                                              "--max-frames", "3000", "--data", XMAS_BUILD_DIR};
  auto withTrace = [&](const std::string& name) {
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"--trace", folder + "/" + name});
    return all;
  };
  ProgramResult show = RunProgram(XMASDEMO_BINARY, withTrace("show"), folder);
  ProgramResult launched = RunProgram(Launcher, withTrace("launched"), folder);
  ASSERT_TRUE(show.Exited && launched.Exited);
  EXPECT_EQ(launched.ExitCode, show.ExitCode) << Describe(launched);
  const std::string trace = ReadFileText(folder + "/show");
  EXPECT_GT(SplitLines(trace).size(), 100u);
  EXPECT_EQ(ReadFileText(folder + "/launched"), trace);
}

// exec, not fork: the process started is the one that runs the show, with argv[0] as
// given (what ps shows, what a script waits for and signals).
TEST(Launcher, BecomesTheShowInTheSameProcessWithItsArguments) {
  const std::string folder = MakeTempDirectory("same-process");
  const std::string trace = folder + "/trace";
  const std::vector<std::string> arguments = {"--headless", "--data",  XMAS_BUILD_DIR, "--max-frames",
                                              "4000000000", "--trace", trace};
  const int pid = StartProgram(Launcher, arguments, folder, {});
  ASSERT_GT(pid, 0);
  bool running = false;
  for (int i = 0; i < 2000 && !running; ++i) {
    running = ReadFileText(trace, IfMissing::Empty).find(" module ") != std::string::npos;
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string program = ProcessProgram(pid);
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string commandLine((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  kill(pid, SIGTERM);
  ProgramResult result = WaitProgram(pid, 20000);
  ASSERT_TRUE(running) << "the show did not get going";
  EXPECT_EQ(program, Show);
  std::vector<std::string> expected = {Launcher};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  std::vector<std::string> seen;
  for (size_t start = 0; start < commandLine.size();) {
    const size_t end = commandLine.find('\0', start);
    seen.push_back(commandLine.substr(start, end - start));
    start = end == std::string::npos ? commandLine.size() : end + 1;
  }
  EXPECT_EQ(seen, expected);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 128 + SIGTERM);
}

// The show's program missing, not executable, or a folder: one line that names the
// file and why, exit 1.
TEST(Launcher, WithoutTheShowItSaysWhichFileAndWhy) {
  struct Case {
    const char* Name;
    void (*Make)(const std::string& show);
    const char* Reason;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, "No such file or directory"},
      {"not executable",
       [](const std::string& show) {
         fs::create_directories(fs::path(show).parent_path());
         fs::copy_file(XMASDEMO_BINARY, show);
         chmod(show.c_str(), 0644);
       },
       "Permission denied"},
      {"a folder", [](const std::string& show) { fs::create_directories(show); }, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string launcher = LoneLauncher("no-show");
    const std::string show = fs::path(launcher).parent_path().string() + "/" + ShowFromLauncher;
    c.Make(show);
    ProgramResult result = RunProgram(launcher, {"--version"});
    ASSERT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, "");
    EXPECT_EQ(result.Errors, "xmasdemo: cannot start the show: " + fs::path(show).lexically_normal().string() + ": " +
                                 c.Reason + "\n");
  }
}

// Neither the current folder nor PATH is where the show is looked for: with an impostor
// in both and no show beside the launcher, it refuses rather than run either.
TEST(Launcher, NeverTakesTheShowFromThePathOrTheCurrentFolder) {
  const std::string launcher = LoneLauncher("no-show-here");
  const std::string here = MakeTempDirectory("impostor-here");
  const std::string mark = here + "/mark";
  WriteImpostor(here + "/" + ShowFromLauncher, mark);
  WriteImpostor(here + "/xmasdemo", mark);
  WriteImpostor(here + "/bin/xmasdemo", mark);
  ProgramLaunch launch;
  launch.Environment = {"PATH=" + here + "/bin:" + here};
  ProgramResult result = RunProgram(launcher, {"--version"}, here, launch);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 1) << Describe(result);
  EXPECT_NE(result.Errors.find("cannot start the show"), std::string::npos) << result.Errors;
  EXPECT_FALSE(fs::exists(mark)) << "an impostor was run";
}

// Started through a link from another folder (one on PATH), it finds the show beside its
// real file, not beside the link.
TEST(Launcher, ThroughALinkItFindsTheShowBesideItsRealFile) {
  const std::string elsewhere = MakeTempDirectory("link-to-launcher");
  const std::string mark = elsewhere + "/mark";
  fs::create_symlink(Launcher, elsewhere + "/xmasdemo");
  WriteImpostor(elsewhere + "/" + ShowFromLauncher, mark);
  ProgramResult launched = RunProgram(elsewhere + "/xmasdemo", {"--version"});
  ProgramResult show = RunProgram(XMASDEMO_BINARY, {"--version"});
  ASSERT_TRUE(launched.Exited);
  EXPECT_EQ(launched.ExitCode, 0) << Describe(launched);
  EXPECT_EQ(launched.Output, show.Output);
  EXPECT_FALSE(fs::exists(mark)) << "the impostor beside the link was run";
}

// The launcher is running a fraction of a millisecond after its exec because it loads the
// C library alone: no window or sound library, not even the C++ one.
TEST(Launcher, LinksTheCLibraryAlone) {
  ProgramResult dynamic = RunProgram("/usr/bin/readelf", {"--dynamic", "--wide", Launcher});
  ASSERT_TRUE(dynamic.Exited && dynamic.ExitCode == 0) << Describe(dynamic);
  std::vector<std::string> needed;
  for (const std::string& line : SplitLines(dynamic.Output)) {
    const size_t at = line.find("Shared library: [");
    if (at != std::string::npos) needed.push_back(line.substr(at + 17, line.find(']', at) - at - 17));
  }
  EXPECT_EQ(needed, std::vector<std::string>{"libc.so.6"}) << dynamic.Output;
}

}  // namespace
