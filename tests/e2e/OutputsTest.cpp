// The real program's own output files in hostile surroundings: standard descriptors
// closed, outputs that name its data, a reader gone from its pipe, a file-size limit,
// a signal before it is set up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace {

const std::string BuiltData = XMAS_BUILD_DIR;

// A folder with the built INTRO.DAT and BRIMWEL.DAT (named as given).
std::string DataFolder(const std::string& tag, const std::string& introName = "INTRO.DAT") {
  std::string directory = MakeTempDirectory(tag);
  WriteFileBytes(directory + "/" + introName, ReadFileBytes(BuiltData + "/INTRO.DAT"));
  WriteFileBytes(directory + "/BRIMWEL.DAT", ReadFileBytes(BuiltData + "/BRIMWEL.DAT"));
  return directory;
}

ProgramResult Launch(const std::vector<std::string>& arguments, const ProgramLaunch& launch) {
  return WaitProgram(StartProgram(XMASDEMO_BINARY, arguments, "", launch), 60000);
}

uint32_t Little32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

struct ClosedCase {
  const char* Name;
  std::vector<int> Closed;
};

void PrintTo(const ClosedCase& test, std::ostream* out) { *out << test.Name; }

class ClosedDescriptors : public ::testing::TestWithParam<ClosedCase> {};

// The logo's module is damaged: its line is written while the trace and the WAV are
// open, and must land on the closed descriptor's /dev/null, not in them.
TEST_P(ClosedDescriptors, LeaveTheTraceAndTheWavAsWithThemOpen) {
  std::string directory = DataFolder("closed");
  std::vector<uint8_t> brimwel = ReadFileBytes(directory + "/BRIMWEL.DAT");
  ASSERT_GT(brimwel.size(), 1084u);
  for (size_t i = 1080; i < 1084; ++i) brimwel[i] = 'X';
  WriteFileBytes(directory + "/BRIMWEL.DAT", brimwel);
  auto run = [&](const std::string& name, const std::vector<int>& closed) {
    ProgramLaunch launch;
    launch.Closed = closed;
    ProgramResult result = Launch({"--headless", "--data", directory, "--seed", "3", "--keys", "100",
                                   "--max-frames", "2000", "--trace", directory + "/" + name + ".trace",
                                   "--wav", directory + "/" + name + ".wav"},
                                  launch);
    EXPECT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 1) << name;
  };
  run("open", {});
  run("closed", GetParam().Closed);
  std::string trace = ReadFileText(directory + "/open.trace");
  ASSERT_NE(trace.find(" module BRIMWEL.DAT 1\n"), std::string::npos) << "the module was not refused";
  EXPECT_TRUE(trace == ReadFileText(directory + "/closed.trace")) << "the traces differ";
  std::string wav = ReadFileText(directory + "/open.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_TRUE(wav == ReadFileText(directory + "/closed.wav")) << "the WAVs differ";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClosedDescriptors,
    ::testing::Values(ClosedCase{"Output", {1}}, ClosedCase{"Input", {0}}, ClosedCase{"Errors", {2}},
                      ClosedCase{"All", {0, 1, 2}}),
    [](const ::testing::TestParamInfo<ClosedCase>& param) { return std::string(param.param.Name); });

struct DataOutputCase {
  const char* Name;
  const char* Option;   // the option whose file names the data
  // The data file as stored, and the output path, relative to the test's folder (DIR
  // the data folder).
  const char* IntroStoredAs;
  const char* Output;
  const char* Data;     // the data file named in the message
};

void PrintTo(const DataOutputCase& test, std::ostream* out) { *out << test.Name; }

class OutputNamingData : public ::testing::TestWithParam<DataOutputCase> {};

TEST_P(OutputNamingData, IsRefusedBeforeAnythingIsOpened) {
  const DataOutputCase& test = GetParam();
  std::string top = MakeTempDirectory("output-data");
  std::string directory = top + "/DIR";
  std::filesystem::create_directory(directory);
  WriteFileBytes(directory + "/" + test.IntroStoredAs, ReadFileBytes(BuiltData + "/INTRO.DAT"));
  WriteFileBytes(directory + "/BRIMWEL.DAT", ReadFileBytes(BuiltData + "/BRIMWEL.DAT"));
  std::filesystem::create_symlink(directory + "/" + test.IntroStoredAs, top + "/link.dat");
  std::filesystem::create_hard_link(directory + "/BRIMWEL.DAT", top + "/hard.dat");
  std::filesystem::create_directory_symlink(directory, top + "/folder");
  const std::vector<uint8_t> intro = ReadFileBytes(directory + "/" + test.IntroStoredAs);
  const std::vector<uint8_t> brimwel = ReadFileBytes(directory + "/BRIMWEL.DAT");

  std::string output = top + "/" + test.Output;
  std::string value = std::string(test.Option) == "--snapshot" ? "5:" + output : output;
  std::string other = top + "/other.trace";
  std::vector<std::string> arguments = {"--headless", "--data", directory, "--max-frames", "20",
                                        test.Option, value};
  if (std::string(test.Option) != "--trace") arguments.insert(arguments.end(), {"--trace", other});
  ProgramResult result = RunProgram(XMASDEMO_BINARY, arguments);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 2) << result.Errors;
  EXPECT_EQ(result.Output, "");
  EXPECT_EQ(result.Errors, "xmasdemo: " + std::string(test.Option) + " " + output +
                               " would overwrite the data file " + test.Data + "; choose another name\n");
  EXPECT_TRUE(ReadFileBytes(directory + "/" + test.IntroStoredAs) == intro) << "INTRO.DAT was touched";
  EXPECT_TRUE(ReadFileBytes(directory + "/BRIMWEL.DAT") == brimwel) << "BRIMWEL.DAT was touched";
  // Nothing was opened: not even the other option's file.
  EXPECT_FALSE(std::filesystem::exists(other));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 2u) << "a file was made in the data folder";
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputNamingData,
    ::testing::Values(
        DataOutputCase{"TraceOverIntro", "--trace", "INTRO.DAT", "DIR/INTRO.DAT", "INTRO.DAT"},
        DataOutputCase{"WavOverBrimwel", "--wav", "INTRO.DAT", "DIR/BRIMWEL.DAT", "BRIMWEL.DAT"},
        DataOutputCase{"SnapshotOverIntro", "--snapshot", "INTRO.DAT", "DIR/INTRO.DAT", "INTRO.DAT"},
        DataOutputCase{"OtherCase", "--trace", "INTRO.DAT", "DIR/intro.dat", "INTRO.DAT"},
        DataOutputCase{"StoredInOtherCase", "--wav", "Intro.Dat", "DIR/Intro.Dat", "INTRO.DAT"},
        // Not there under that name, but it would be found before the stored one.
        DataOutputCase{"WouldShadowIt", "--trace", "intro.dat", "DIR/INTRO.DAT", "INTRO.DAT"},
        DataOutputCase{"OtherSpelling", "--trace", "INTRO.DAT", "DIR/./../DIR//INTRO.DAT", "INTRO.DAT"},
        DataOutputCase{"SymbolicLink", "--trace", "INTRO.DAT", "link.dat", "INTRO.DAT"},
        DataOutputCase{"HardLink", "--wav", "INTRO.DAT", "hard.dat", "BRIMWEL.DAT"},
        DataOutputCase{"FolderLink", "--trace", "INTRO.DAT", "folder/INTRO.DAT", "INTRO.DAT"},
        DataOutputCase{"FolderLinkNotThere", "--trace", "intro.dat", "folder/INTRO.DAT", "INTRO.DAT"}),
    [](const ::testing::TestParamInfo<DataOutputCase>& param) { return std::string(param.param.Name); });

TEST(Outputs, BesideTheDataAreWritten) {
  std::string directory = DataFolder("output-beside");
  ProgramResult result = RunProgram(
      XMASDEMO_BINARY, {"--headless", "--data", directory, "--max-frames", "20", "--trace",
                        directory + "/INTRO.DAT.trace", "--wav", directory + "/BRIMWEL.WAV"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 3) << result.Errors;
  EXPECT_NE(ReadFileText(directory + "/INTRO.DAT.trace").find(" exit 3"), std::string::npos);
  EXPECT_GT(ReadFileBytes(directory + "/BRIMWEL.WAV").size(), 44u);
}

// Standard output and error both a pipe nobody reads: the load failure's line cannot be
// written, and the run still ends with its own code and its trace.
TEST(Outputs, AReaderGoneFromThePipeLeavesTheLoadFailureItsCode) {
  std::string directory = MakeTempDirectory("output-pipe");
  // A link file without the intro's picture.
  WriteFileBytes(directory + "/INTRO.DAT", ReadFileBytes(BuiltData + "/BRIMWEL.DAT"));
  WriteFileBytes(directory + "/BRIMWEL.DAT", ReadFileBytes(BuiltData + "/BRIMWEL.DAT"));
  ProgramLaunch launch;
  launch.OutputToClosedPipe = true;
  ProgramResult result =
      Launch({"--headless", "--data", directory, "--trace", directory + "/trace"}, launch);
  ASSERT_TRUE(result.Exited) << "killed, by SIGPIPE most likely";
  EXPECT_EQ(result.ExitCode, 1);
  std::vector<std::string> lines = SplitLines(ReadFileText(directory + "/trace"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "0 exit 1");
}

// ulimit -f: the WAV's write fails, the run ends with its message and code 2, and the
// cut-off recording is removed.
TEST(Outputs, AFileSizeLimitEndsAWavRunWithItsMessage) {
  std::string directory = DataFolder("output-limit");
  ProgramLaunch launch;
  launch.ErrorFile = directory + "/errors";
  launch.FileSizeLimit = 100000;
  std::string wav = directory + "/sound.wav";
  ProgramResult result = Launch({"--headless", "--data", directory, "--keys", "100", "--max-frames",
                                 "2000", "--trace", directory + "/trace", "--wav", wav},
                                launch);
  ASSERT_TRUE(result.Exited) << "killed, by SIGXFSZ most likely";
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(ReadFileText(directory + "/errors"),
            "xmasdemo: cannot write the WAV file " + wav + ": File too large; the part written is removed\n");
  std::vector<std::string> lines = SplitLines(ReadFileText(directory + "/trace"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back().substr(lines.back().find(' ')), " exit 2");
  EXPECT_EQ(lines[lines.size() - 2].substr(lines[lines.size() - 2].find(' ')), " stop");
  EXPECT_FALSE(std::filesystem::exists(wav));
}

// A signal that comes before the handlers are in (held back here by blocking it in the
// child, as it would be pending in the first milliseconds) still ends the run through
// Halt: its trace line and a whole WAV.
TEST(Outputs, ASignalBeforeTheSetUpStillEndsTheRunThroughHalt) {
  std::string directory = DataFolder("output-early");
  sigset_t terminate, previous;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &terminate, &previous), 0);
  ProgramLaunch launch;
  int pid = StartProgram(XMASDEMO_BINARY,
                         {"--headless", "--data", directory, "--max-frames", "4000", "--trace",
                          directory + "/trace", "--wav", directory + "/sound.wav"},
                         "", launch);
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &previous, nullptr), 0);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ProgramResult result = WaitProgram(pid, 60000);
  ASSERT_TRUE(result.Exited) << "killed without its end";
  EXPECT_EQ(result.ExitCode, 128 + SIGTERM);
  EXPECT_EQ(SplitLines(ReadFileText(directory + "/trace")),
            std::vector<std::string>{"0 exit " + std::to_string(128 + SIGTERM)});
  std::string sound = ReadFileText(directory + "/sound.wav");
  ASSERT_EQ(sound.size(), 44u);
  EXPECT_EQ(sound.substr(0, 4), "RIFF");
  EXPECT_EQ(Little32(sound, 40), 0u);
}

}  // namespace
