// The rules every output file keeps, through the real program: no two outputs on one
// file, no link that leads into the data, no open that waits for ever, nothing the user
// had destroyed by a run that refuses to start, signals heard from the first moment,
// and a recording that a second Ctrl+C abandons. No case waits without a bound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

const std::string BuiltData = XMAS_BUILD_DIR;
const std::string Precious = "precious, not to be lost\n";

// A folder with DATA/ holding the built data files, and a fake ffmpeg in bin/ that
// takes both streams and writes a small file.
struct Scene {
  std::string Top, Data, Bin;
};

Scene MakeScene(const std::string& tag) {
  Scene scene;
  scene.Top = MakeTempDirectory(tag);
  scene.Data = scene.Top + "/DATA";
  scene.Bin = scene.Top + "/bin";
  fs::create_directory(scene.Data);
  fs::create_directory(scene.Bin);
  WriteFileBytes(scene.Data + "/INTRO.DAT", ReadFileBytes(BuiltData + "/INTRO.DAT"));
  WriteFileBytes(scene.Data + "/BRIMWEL.DAT", ReadFileBytes(BuiltData + "/BRIMWEL.DAT"));
  WriteFileText(scene.Bin + "/ffmpeg",
                "#!/bin/sh\nfor a; do last=$a; done\ncat <&3 >/dev/null &\ncat <&4 >/dev/null\nwait\n"
                "echo video > \"${last#file:}\"\n");
  chmod((scene.Bin + "/ffmpeg").c_str(), 0755);
  return scene;
}

ProgramLaunch WithFakeFfmpeg(const Scene& scene, const std::string& errors = "") {
  ProgramLaunch launch;
  const char* path = std::getenv("PATH");
  launch.Environment = {"PATH=" + scene.Bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
  launch.ErrorFile = errors;
  return launch;
}

// A program started by a test that stops early (a failed assertion) is not left running.
struct KillOnExit {
  int Pid;
  ~KillOnExit() {
    if (Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }
};

// Every run here ends within this, or the test fails (and the run is killed).
constexpr int Bound = 60000;

// Standard error is kept (in a file of its own unless launch names one).
ProgramResult RunDemo(const std::vector<std::string>& arguments, ProgramLaunch launch = {}) {
  std::string scratch;
  if (launch.ErrorFile.empty()) {
    scratch = MakeTempDirectory("errors");
    launch.ErrorFile = scratch + "/errors";
  }
  ProgramResult result = WaitProgram(StartProgram(XMASDEMO_BINARY, arguments, "", launch), Bound);
  result.Errors = ReadFileText(launch.ErrorFile, IfMissing::Empty);
  RemoveDirectory(scratch);
  return result;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An option and its value for an output at path.
std::vector<std::string> Output(const std::string& option, const std::string& path) {
  if (option == "--snapshot") return {option, "5:" + path};
  return {option, path};
}

// The arguments with that output after them.
std::vector<std::string> WithOutput(std::vector<std::string> arguments, const std::string& option,
                                    const std::string& path) {
  for (const std::string& part : Output(option, path)) arguments.push_back(part);
  return arguments;
}

// A table's case is named by its Name.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.Name;
}

// Polls done (every 10 ms) until it holds or the seconds have gone; what it last said.
bool WaitUntil(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// Until the show is going (its trace has begun the music), within 20 s.
bool WaitForTheShow(const std::string& trace) {
  return WaitUntil([&] { return ReadFileText(trace, IfMissing::Empty).find(" module ") != std::string::npos; }, 20);
}

// A show that runs until a signal ends it, with its trace in trace.
int StartEndlessShow(const Scene& scene, const std::string& trace, const std::vector<std::string>& extra,
                     const ProgramLaunch& launch, const std::string& program = XMASDEMO_BINARY) {
  std::vector<std::string> arguments = {"--headless", "--data", scene.Data, "--max-frames", "4000000000",
                                        "--trace", trace};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return StartProgram(program, arguments, "", launch);
}

// ---- Two outputs on one file ----------------------------------------------------

struct SharedCase {
  const char* Name;
  const char* First;     // option
  const char* Second;    // option
  const char* Path;      // the first's file, in the scene's top folder
  const char* Other;     // the second's: the same file by another way
  bool Exists;           // the file is there before the run (holding Precious)
};

void PrintTo(const SharedCase& test, std::ostream* out) { *out << test.Name; }

class SharedOutput : public ::testing::TestWithParam<SharedCase> {};

TEST_P(SharedOutput, IsAUsageErrorAndTouchesNothing) {
  const SharedCase& test = GetParam();
  Scene scene = MakeScene("shared");
  const std::string path = scene.Top + "/" + test.Path;
  if (test.Exists) WriteFileText(path, Precious);
  fs::create_symlink(path, scene.Top + "/link.out");
  fs::create_symlink("link.out", scene.Top + "/link2.out");
  fs::create_directory_symlink(scene.Top, scene.Top + "/here");
  if (test.Exists) fs::create_hard_link(path, scene.Top + "/hard.out");
  const std::vector<std::string> before = Names(scene.Top);

  // --frame-times belongs to the window; the run is refused before any display is opened.
  const bool window = std::string(test.First) == "--frame-times";
  std::vector<std::string> arguments = {"--data", scene.Data, "--keys", "10", "--max-frames", "50"};
  if (!window) arguments.insert(arguments.begin(), "--headless");
  arguments = WithOutput(WithOutput(arguments, test.First, path), test.Second, scene.Top + "/" + test.Other);
  ProgramResult result = RunDemo(arguments, WithFakeFfmpeg(scene));
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Errors.find(" name the same file; choose another name for one\n"), std::string::npos)
      << result.Errors;
  EXPECT_EQ(result.Errors.find('\n'), result.Errors.size() - 1) << "one line: " << result.Errors;
  EXPECT_EQ(Names(scene.Top), before) << "a file was made or removed";
  if (test.Exists) {
    EXPECT_EQ(ReadFileText(path), Precious);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedOutput,
    ::testing::Values(
        SharedCase{"TraceAndWav", "--trace", "--wav", "x", "x", false},
        SharedCase{"TraceAndSnapshot", "--trace", "--snapshot", "x", "x", false},
        SharedCase{"WavAndSnapshot", "--wav", "--snapshot", "x", "x", true},
        SharedCase{"TraceAndRecord", "--trace", "--record", "x.mp4", "x.mp4", false},
        SharedCase{"WavAndRecord", "--wav", "--record", "x.mkv", "x.mkv", true},
        SharedCase{"SnapshotAndRecord", "--snapshot", "--record", "x.webm", "here/x.webm", false},
        SharedCase{"SnapshotTwice", "--snapshot", "--snapshot", "x.png", "./x.png", true},
        SharedCase{"FrameTimesAndTrace", "--frame-times", "--trace", "x", "x", false},
        SharedCase{"AnotherSpelling", "--trace", "--wav", "x", "here//./x", true},
        SharedCase{"LinkToAFileThere", "--trace", "--wav", "x", "link.out", true},
        SharedCase{"LinkToAFileNotThereYet", "--wav", "--trace", "x", "link.out", false},
        SharedCase{"TwoLinksToAFileNotThereYet", "--trace", "--snapshot", "x", "link2.out", false},
        SharedCase{"HardLink", "--trace", "--wav", "x", "hard.out", true},
        SharedCase{"FolderLinkNotThereYet", "--record", "--trace", "x.mkv", "here/x.mkv", false}),
    CaseName<SharedCase>);

// Devices may take several outputs: each is still written in full.
TEST(SharedOutputDevice, DevNullTakesThemAll) {
  Scene scene = MakeScene("shared-null");
  ProgramResult result = RunDemo({"--headless", "--data", scene.Data, "--keys", "10", "--max-frames", "50",
                              "--trace", "/dev/null", "--wav", "/dev/null", "--snapshot", "20:/dev/null"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 3) << result.Errors;
}

// ---- Links that lead into the data folder ---------------------------------------

struct DanglingCase {
  const char* Name;
  const char* Option;
  bool IntroThere;        // INTRO.DAT is in the data folder
  const char* LinkTarget; // where the link points, relative to the scene's top folder
  bool Chain;             // through a second link
};

void PrintTo(const DanglingCase& test, std::ostream* out) { *out << test.Name; }

class DanglingLink : public ::testing::TestWithParam<DanglingCase> {};

TEST_P(DanglingLink, IntoTheDataIsRefusedBeforeAnythingIsMade) {
  const DanglingCase& test = GetParam();
  Scene scene = MakeScene("dangling");
  if (!test.IntroThere) fs::remove(scene.Data + "/INTRO.DAT");
  const std::string link = scene.Top + "/tl";
  if (test.Chain) {
    fs::create_symlink(scene.Top + "/" + test.LinkTarget, scene.Top + "/hop");
    fs::create_symlink("hop", link);
  } else {
    fs::create_symlink(test.LinkTarget, link);   // relative: resolved from the link's folder
  }
  const std::vector<std::string> before = Names(scene.Data);
  ProgramResult result =
      RunDemo(WithOutput({"--headless", "--data", scene.Data, "--max-frames", "20"}, test.Option, link));
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 2) << result.Errors;
  EXPECT_EQ(result.Errors, "xmasdemo: " + std::string(test.Option) + " " + link +
                               " would overwrite the data file INTRO.DAT; choose another name\n");
  EXPECT_EQ(Names(scene.Data), before) << "a file was made in the data folder";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DanglingLink,
    ::testing::Values(
        DanglingCase{"TraceToAMissingIntro", "--trace", false, "DATA/INTRO.DAT", false},
        DanglingCase{"WavToAMissingIntro", "--wav", false, "DATA/INTRO.DAT", false},
        DanglingCase{"SnapshotToAMissingIntro", "--snapshot", false, "DATA/INTRO.DAT", false},
        DanglingCase{"TraceToALowerCaseIntroBesideTheReal", "--trace", true, "DATA/intro.dat", false},
        DanglingCase{"WavThroughTwoLinks", "--wav", false, "DATA/intro.dat", true},
        DanglingCase{"TraceThroughAFolderSpelling", "--trace", true, "DATA/./Intro.Dat", false}),
    CaseName<DanglingCase>);

// A dangling link elsewhere is written through: the file appears where it points.
TEST(DanglingLinkElsewhere, IsWrittenWhereItPoints) {
  Scene scene = MakeScene("dangling-out");
  fs::create_directory(scene.Top + "/out");
  fs::create_symlink("out/show.trace", scene.Top + "/tl");
  ProgramResult result =
      RunDemo({"--headless", "--data", scene.Data, "--keys", "10", "--max-frames", "30", "--trace", scene.Top + "/tl"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 3) << result.Errors;
  EXPECT_TRUE(fs::is_symlink(scene.Top + "/tl"));
  EXPECT_NE(ReadFileText(scene.Top + "/out/show.trace").find(" exit 3"), std::string::npos);
}

// ---- FIFOs -----------------------------------------------------------------------

struct FifoCase {
  const char* Name;
  const char* Option;
  const char* Begins;   // what the reader gets first
};

void PrintTo(const FifoCase& test, std::ostream* out) { *out << test.Name; }

class FifoOutput : public ::testing::TestWithParam<FifoCase> {};

// A one-shot reader gets the whole output, and the run ends: the check no longer hands
// the reader an early end of file. The reader is the test's own, so that it is there
// before the show starts (a cat started first may not have opened the FIFO yet): opened
// without waiting for a writer, it reads until the writers it has seen are gone, as cat
// does, and a writer that comes and goes before the show's output ends it too.
TEST_P(FifoOutput, WithAOneShotReaderIsWrittenAndNeverHangs) {
  const FifoCase& test = GetParam();
  Scene scene = MakeScene("fifo");
  const std::string fifo = scene.Top + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  std::string got;
  bool ended = false;
  // Poll reports the end only once a writer has come and gone since the open.
  std::thread reading([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[65536];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{readEnd, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      const ssize_t n = read(readEnd, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<size_t>(n));
      } else if (n == 0) {
        ended = true;
        return;
      } else if (errno != EAGAIN && errno != EINTR) {
        return;
      }
    }
  });
  ProgramLaunch quiet;
  std::vector<std::string> arguments =
      WithOutput({"--headless", "--data", scene.Data, "--keys", "10", "--max-frames", "40"}, test.Option, fifo);
  const auto start = std::chrono::steady_clock::now();
  ProgramResult result = WaitProgram(StartProgram(XMASDEMO_BINARY, arguments, "", quiet), 20000);
  reading.join();
  close(readEnd);
  ASSERT_TRUE(result.Exited) << "hung on the FIFO";
  EXPECT_EQ(result.ExitCode, 3) << result.Errors;
  EXPECT_TRUE(ended) << "the reader did not get its end";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(got.substr(0, std::string(test.Begins).size()), test.Begins);
}

INSTANTIATE_TEST_SUITE_P(Table, FifoOutput,
                         ::testing::Values(FifoCase{"Snapshot", "--snapshot", "\x89PNG"},
                                           FifoCase{"Wav", "--wav", "RIFF"},
                                           FifoCase{"Trace", "--trace", "0 probe"}),
                         CaseName<FifoCase>);

// Nothing reads it: the run ends at once with code 2 and says why, rather than wait for
// a reader that may never come.
TEST(FifoOutputAlone, WithNoReaderEndsTheRunAtOnce) {
  Scene scene = MakeScene("fifo-alone");
  const std::string fifo = scene.Top + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const char* option : {"--wav", "--trace", "--snapshot"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> arguments =
        WithOutput({"--headless", "--data", scene.Data, "--keys", "10", "--max-frames", "40"}, option, fifo);
    ProgramResult result = WaitProgram(StartProgram(XMASDEMO_BINARY, arguments, "", {}), 10000);
    ASSERT_TRUE(result.Exited) << "hung on the FIFO";
    EXPECT_EQ(result.ExitCode, 2);
  }
  ProgramResult told = RunDemo({"--headless", "--data", scene.Data, "--wav", fifo});
  EXPECT_EQ(told.Errors, "xmasdemo: cannot write the WAV file " + fifo + ": nothing reads from it\n");
}

// ---- A FIFO whose reader stops reading --------------------------------------------

// The test's own read end of a FIFO, opened first so that the program always finds a
// reader, and never read: how much waits in the pipe shows whether the writer is held.
struct FifoProbe {
  int Descriptor = -1;
  explicit FifoProbe(const std::string& fifo) : Descriptor(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoProbe() {
    if (Descriptor >= 0) close(Descriptor);
  }
  int Waiting() const {
    int bytes = 0;
    return ioctl(Descriptor, FIONREAD, &bytes) == 0 ? bytes : -1;
  }
  int Capacity() const { return fcntl(Descriptor, F_GETPIPE_SZ); }
};

// Until the pipe is at least half full and has taken nothing more for a while: the
// writer is waiting for room (a show that runs writes to both outputs every frame).
bool WaitUntilHeld(const FifoProbe& probe) {
  int last = -1;
  auto steadySince = std::chrono::steady_clock::now();
  return WaitUntil(
      [&] {
        const int now = probe.Waiting();
        const auto time = std::chrono::steady_clock::now();
        if (now != last) {
          last = now;
          steadySince = time;
        }
        return now >= probe.Capacity() / 2 && time - steadySince > std::chrono::milliseconds(300);
      },
      40);
}

// Whether a WAV file is whole: its RIFF and data sizes say how long it is.
bool WavIsWhole(const std::vector<uint8_t>& wav) {
  auto little = [&](size_t at) {
    return static_cast<uint32_t>(wav[at]) | static_cast<uint32_t>(wav[at + 1]) << 8 |
           static_cast<uint32_t>(wav[at + 2]) << 16 | static_cast<uint32_t>(wav[at + 3]) << 24;
  };
  return wav.size() > 44 && std::string(wav.begin(), wav.begin() + 4) == "RIFF" && little(4) + 8 == wav.size() &&
         little(40) + 44 == wav.size();
}

enum class Holder {
  Test,      // the test's own end, opened and never read
  Stopped,   // a cat that read for a while and was then stopped (SIGSTOP)
};

struct StalledCase {
  const char* Name;
  const char* Option;   // the output on the FIFO (the other of --trace and --wav is a plain file)
  const char* What;     // the output's name in the message
  Holder Reader;
  int Signal;
};

void PrintTo(const StalledCase& test, std::ostream* out) { *out << test.Name; }

class StalledFifo : public ::testing::TestWithParam<StalledCase> {};

// The program waits for the reader (it is the user's), but a signal ends the wait: the
// run ends through its own end with 128 + N, says which output could not be written and
// why, finishes the plain file it also writes, and leaves the FIFO where it was.
TEST_P(StalledFifo, ASignalEndsTheWaitForItsReader) {
  const StalledCase& test = GetParam();
  Scene scene = MakeScene("stalled");
  const std::string fifo = scene.Top + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  FifoProbe probe(fifo);
  ASSERT_GE(probe.Descriptor, 0);
  int reader = -1;
  if (test.Reader == Holder::Stopped) {
    reader = StartProgram("/bin/sh", {"-c", "exec cat < '" + fifo + "' > '" + scene.Top + "/taken'"}, "", {});
    ASSERT_GT(reader, 0);
  }
  KillOnExit readerGuard{reader};
  const bool traceOnFifo = std::string(test.Option) == "--trace";
  const std::string plain = scene.Top + (traceOnFifo ? "/show.wav" : "/show.trace");
  const std::string errors = scene.Top + "/errors";
  ProgramLaunch launch;
  launch.ErrorFile = errors;
  // Into the village, whose lights and scrollers change every frame, and on for ever.
  const int pid = StartProgram(XMASDEMO_BINARY,
                               {"--headless", "--data", scene.Data, "--max-frames", "4000000000", "--keys",
                                "200,4000000000", "--trace", traceOnFifo ? fifo : plain, "--wav",
                                traceOnFifo ? plain : fifo},
                               "", launch);
  ASSERT_GT(pid, 0);
  KillOnExit guard{pid};
  if (reader > 0) {
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(scene.Top + "/taken") && fs::file_size(scene.Top + "/taken") > 0; },
                          20))
        << "the reader got nothing";
    kill(reader, SIGSTOP);
  }
  ASSERT_TRUE(WaitUntilHeld(probe)) << "the pipe never filled; " << probe.Waiting() << " bytes in it";
  kill(pid, test.Signal);
  ProgramResult result = WaitProgram(pid, 20000);
  ASSERT_TRUE(result.Exited) << "the signal did not end the wait";
  EXPECT_EQ(result.ExitCode, 128 + test.Signal);
  EXPECT_EQ(ReadFileText(errors), "xmasdemo: cannot write the " + std::string(test.What) + " " + fifo +
                                      ": its reader stopped reading, and a signal ended the wait\n");
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO was removed";
  if (traceOnFifo) {
    EXPECT_TRUE(WavIsWhole(ReadFileBytes(plain))) << "the WAV file was not finished";
  } else {
    std::vector<std::string> lines = SplitLines(ReadFileText(plain));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(lines.back().find(' ')), " exit " + std::to_string(128 + test.Signal));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StalledFifo,
    ::testing::Values(StalledCase{"TraceInterrupted", "--trace", "trace file", Holder::Test, SIGINT},
                      StalledCase{"TraceTerminatedWithItsReaderStopped", "--trace", "trace file", Holder::Stopped,
                                  SIGTERM},
                      StalledCase{"WavInterruptedWithItsReaderStopped", "--wav", "WAV file", Holder::Stopped, SIGINT},
                      StalledCase{"WavTerminated", "--wav", "WAV file", Holder::Test, SIGTERM}),
    CaseName<StalledCase>);

struct SlowCase {
  const char* Name;
  const char* Option;
  size_t Bytes;        // what the reader takes every 2 ms, far less than the show makes
  size_t HeaderBytes;  // the header, whose sizes a streamed WAV cannot know (0: none)
};

void PrintTo(const SlowCase& test, std::ostream* out) { *out << test.Name; }

class SlowFifoReader : public ::testing::TestWithParam<SlowCase> {};

// A reader that reads a little every few milliseconds holds the show up, and gets every
// byte: the same as a plain file of the same run, none lost or doubled around the waits.
TEST_P(SlowFifoReader, GetsEveryByteOfTheRun) {
  const SlowCase& test = GetParam();
  Scene scene = MakeScene("slow");
  const std::vector<std::string> run = {"--headless", "--data", scene.Data, "--seed", "7", "--keys", "200,2000"};
  const std::string plain = scene.Top + "/plain";
  ProgramResult plainRun = RunDemo(WithOutput(run, test.Option, plain));
  ASSERT_TRUE(plainRun.Exited);
  ASSERT_EQ(plainRun.ExitCode, 0) << plainRun.Errors;
  const std::string expected = ReadFileText(plain);

  const std::string fifo = scene.Top + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int end = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(end, 0);
  const std::string errors = scene.Top + "/errors";
  ProgramLaunch launch;
  launch.ErrorFile = errors;
  const int pid = StartProgram(XMASDEMO_BINARY, WithOutput(run, test.Option, fifo), "", launch);
  ASSERT_GT(pid, 0);
  KillOnExit guard{pid};
  std::string got;
  std::vector<char> buffer(test.Bytes);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    const ssize_t read = ::read(end, buffer.data(), buffer.size());
    if (read > 0) {
      got.append(buffer.data(), static_cast<size_t>(read));
    } else if (read == 0 && !got.empty()) {
      break;   // the writer has closed its end and all it wrote is read
    } else if (read < 0 && errno != EAGAIN) {
      ADD_FAILURE() << "read: " << std::strerror(errno);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "still reading after 120 s, " << got.size() << " bytes";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(end);
  ProgramResult result = WaitProgram(pid, Bound);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(ReadFileText(errors), "");
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(got.substr(0, 4), expected.substr(0, 4));
  if (test.HeaderBytes > 0) {
    EXPECT_EQ(got.substr(8, 32), expected.substr(8, 32)) << "the WAV's format differs";
  }
  EXPECT_TRUE(got.compare(test.HeaderBytes, std::string::npos, expected, test.HeaderBytes) == 0)
      << "the bytes read differ from the plain file's";
}

INSTANTIATE_TEST_SUITE_P(Table, SlowFifoReader,
                         ::testing::Values(SlowCase{"Trace", "--trace", 512, 0},
                                           SlowCase{"Wav", "--wav", 8192, 44}),
                         CaseName<SlowCase>);

struct GoneCase {
  const char* Name;
  const char* Option;   // the output on the FIFO
  const char* What;
};

void PrintTo(const GoneCase& test, std::ostream* out) { *out << test.Name; }

class GoneFifoReader : public ::testing::TestWithParam<GoneCase> {};

// A reader that takes a little and closes its end: the next write fails (the program is
// not killed by SIGPIPE), the run ends with code 2 and says so, and the trace beside a
// FIFO WAV takes that end.
TEST_P(GoneFifoReader, EndsTheRunWithCodeTwo) {
  const GoneCase& test = GetParam();
  Scene scene = MakeScene("gone");
  const std::string fifo = scene.Top + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int end = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(end, 0);
  const bool traceOnFifo = std::string(test.Option) == "--trace";
  const std::string plain = scene.Top + (traceOnFifo ? "/show.wav" : "/show.trace");
  const std::string errors = scene.Top + "/errors";
  ProgramLaunch launch;
  launch.ErrorFile = errors;
  const int pid = StartProgram(XMASDEMO_BINARY,
                               {"--headless", "--data", scene.Data, "--keys", "200,2000", "--trace",
                                traceOnFifo ? fifo : plain, "--wav", traceOnFifo ? plain : fifo},
                               "", launch);
  ASSERT_GT(pid, 0);
  KillOnExit guard{pid};
  size_t got = 0;
  char buffer[1024];
  ASSERT_TRUE(WaitUntil(
      [&] {
        const ssize_t read = ::read(end, buffer, sizeof buffer);
        if (read > 0) got += static_cast<size_t>(read);
        return got >= 4096;
      },
      20));
  close(end);
  ProgramResult result = WaitProgram(pid, Bound);
  ASSERT_TRUE(result.Exited) << "killed, by SIGPIPE most likely, or still waiting";
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(ReadFileText(errors),
            "xmasdemo: cannot write the " + std::string(test.What) + " " + fifo + ": Broken pipe\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  if (!traceOnFifo) {
    std::vector<std::string> lines = SplitLines(ReadFileText(plain));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(lines.back().find(' ')), " exit 2");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GoneFifoReader,
                         ::testing::Values(GoneCase{"Trace", "--trace", "trace file"},
                                           GoneCase{"Wav", "--wav", "WAV file"}),
                         CaseName<GoneCase>);

// ---- A file the user had, and a run that refuses to start ------------------------

struct PreciousCase {
  const char* Name;
  const char* Option;       // the output that names the precious file
  const char* File;         // its name
  const char* Failure;      // what refuses the run
  int Code;
};

void PrintTo(const PreciousCase& test, std::ostream* out) { *out << test.Name; }

class PreciousFile : public ::testing::TestWithParam<PreciousCase> {};

TEST_P(PreciousFile, OutlivesEveryEarlyFailure) {
  const PreciousCase& test = GetParam();
  Scene scene = MakeScene("precious");
  const std::string file = scene.Top + "/" + test.File;
  WriteFileText(file, Precious);
  const std::string failure = test.Failure;
  ProgramLaunch launch = WithFakeFfmpeg(scene);
  // --frame-times belongs to the window; each failure here comes before any display.
  std::vector<std::string> arguments = {"--data", scene.Data, "--keys", "200,2000"};
  if (std::string(test.Option) != "--frame-times") arguments.insert(arguments.begin(), "--headless");
  if (std::string(test.Option) == "--snapshot") {
    // A frame the run never reaches: it ends with code 2 having written nothing there.
    arguments.insert(arguments.end(), {"--snapshot", (failure == "frame never reached" ? "999999:" : "5:") + file});
  } else {
    arguments = WithOutput(arguments, test.Option, file);
  }
  if (failure == "bad option") arguments.insert(arguments.end(), {"--scale", "99"});
  if (failure == "missing data") fs::remove(scene.Data + "/BRIMWEL.DAT");
  if (failure == "output names the data") arguments.insert(arguments.end(), {"--trace", scene.Data + "/intro.dat"});
  if (failure == "two outputs on one file")
    arguments.insert(arguments.end(), {"--trace", scene.Top + "/same", "--wav", scene.Top + "/same"});
  if (failure == "unwritable output") arguments.insert(arguments.end(), {"--snapshot", "5:/nonexistent/x.png"});
  if (failure == "no ffmpeg") {
    launch.Environment = {"PATH=" + scene.Top + "/empty"};
    arguments.insert(arguments.end(), {"--record", scene.Top + "/show.mp4"});
  }
  ProgramResult result = RunDemo(arguments, launch);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, test.Code) << result.Errors;
  EXPECT_EQ(ReadFileText(file), Precious) << "the file the user had was lost";
  // One line says what refused the run, and nothing else follows it.
  EXPECT_EQ(SplitLines(result.Errors).size(), 1u) << result.Errors;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreciousFile,
    ::testing::Values(
        PreciousCase{"SnapshotFrameNeverReached", "--snapshot", "p.png", "frame never reached", 2},
        PreciousCase{"SnapshotMissingData", "--snapshot", "p.png", "missing data", 1},
        PreciousCase{"SnapshotNoFfmpeg", "--snapshot", "p.png", "no ffmpeg", 2},
        PreciousCase{"SnapshotBadOption", "--snapshot", "p.png", "bad option", 2},
        PreciousCase{"SnapshotNamesData", "--snapshot", "p.png", "output names the data", 2},
        PreciousCase{"SnapshotSharedPair", "--snapshot", "p.png", "two outputs on one file", 2},
        PreciousCase{"SnapshotOtherUnwritable", "--snapshot", "p.png", "unwritable output", 2},
        PreciousCase{"WavMissingData", "--wav", "keep.wav", "missing data", 1},
        PreciousCase{"WavNoFfmpeg", "--wav", "keep.wav", "no ffmpeg", 2},
        PreciousCase{"WavNamesData", "--wav", "keep.wav", "output names the data", 2},
        PreciousCase{"WavSharedPair", "--wav", "keep.wav", "two outputs on one file", 2},
        PreciousCase{"WavOtherUnwritable", "--wav", "keep.wav", "unwritable output", 2},
        PreciousCase{"TraceNoFfmpeg", "--trace", "keep.trace", "no ffmpeg", 2},
        PreciousCase{"TraceBadOption", "--trace", "keep.trace", "bad option", 2},
        PreciousCase{"TraceOtherUnwritable", "--trace", "keep.trace", "unwritable output", 2},
        PreciousCase{"RecordMissingData", "--record", "keep.mp4", "missing data", 1},
        PreciousCase{"RecordOtherUnwritable", "--record", "keep.mkv", "unwritable output", 2},
        PreciousCase{"FrameTimesMissingData", "--frame-times", "keep.times", "missing data", 1},
        PreciousCase{"FrameTimesNoFfmpeg", "--frame-times", "keep.times", "no ffmpeg", 2}),
    CaseName<PreciousCase>);

// The trace is the one output a refused run still writes when its data is missing: it
// records that end ("0 exit 1"), as it records every end.
TEST(PreciousTrace, TakesTheEndOfARunWithoutItsData) {
  Scene scene = MakeScene("precious-trace");
  fs::remove(scene.Data + "/INTRO.DAT");
  const std::string trace = scene.Top + "/keep.trace";
  WriteFileText(trace, Precious);
  ProgramResult result = RunDemo({"--headless", "--data", scene.Data, "--trace", trace});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(ReadFileText(trace), "0 exit 1\n");
}

// ---- Signals from the first moment -----------------------------------------------

// What the user starts (the launcher), and the show's own program it becomes.
const std::string Launcher = XMASDEMO_LAUNCHER;
const std::string Show = fs::canonical(XMASDEMO_BINARY).string();

// Whether a started run has got as far as holding back the ending signals: the launcher
// blocks them first thing and keeps them blocked into the show, which lets them through
// only once its handlers are in. Either fact, once seen, stays true of the run, so a
// signal sent after it must be handled, however the runs are scheduled.
bool HasBegun(int pid) { return ProcessHoldsSignal(pid, SIGTERM) || ProcessProgram(pid) == Show; }

// Waits (polling every 50 us, up to 20 s) until what pid runs satisfies it.
bool WaitForProgram(int pid, const std::function<bool(const std::string&)>& it) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (it(ProcessProgram(pid))) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return false;
}

// The end a handled SIGTERM gives a run: code 143 and the trace's exit line.
void ExpectEndedThroughHalt(const ProgramResult& result, const std::string& trace) {
  ASSERT_TRUE(result.Exited) << "killed by the default action";
  EXPECT_EQ(result.ExitCode, 128 + SIGTERM);
  std::vector<std::string> lines = SplitLines(ReadFileText(trace, IfMissing::Empty));
  ASSERT_FALSE(lines.empty()) << "no trace";
  EXPECT_EQ(lines.back().substr(lines.back().find(' ')), " exit 143");
}

// SIGTERM to the launcher at every moment of its first 30 ms (every 100 us of the first
// 2 ms): a run either ends through its own end (code 143 and the trace's exit line), or
// was killed before the launcher's first instruction (the kernel still starting it),
// and then it had not begun and has made no trace. The figures say how long that lasts.
TEST(EarlySignal, SweepOfTheFirstThirtyMilliseconds) {
  Scene scene = MakeScene("early");
  int throughHalt = 0, killed = 0, begun = 0, firstKilled = -1, lastKilled = -1, firstBegun = -1;
  std::vector<int> moments;
  for (int micros = 0; micros < 2000; micros += 100) moments.push_back(micros);
  for (int micros = 2000; micros <= 30000; micros += 500) moments.push_back(micros);
  for (int micros : moments) {
    const std::string trace = scene.Top + "/trace" + std::to_string(micros);
    const auto start = std::chrono::steady_clock::now();
    const int pid = StartProgram(Launcher, {"--headless", "--data", scene.Data, "--max-frames", "2000", "--trace", trace},
                                 "", {});
    ASSERT_GT(pid, 0);
    KillOnExit guard{pid};
    std::this_thread::sleep_until(start + std::chrono::microseconds(micros));
    const bool hasBegun = HasBegun(pid);
    kill(pid, SIGTERM);
    ProgramResult result = WaitProgram(pid, 20000);
    SCOPED_TRACE(std::to_string(micros) + " us");
    if (hasBegun) {
      ++begun;
      if (firstBegun < 0) firstBegun = micros;
    }
    if (result.Exited) {
      ExpectEndedThroughHalt(result, trace);
      ++throughHalt;
    } else {
      EXPECT_FALSE(hasBegun) << "killed after it held the signals back";
      EXPECT_FALSE(fs::exists(trace)) << "killed with its trace begun";
      ++killed;
      if (firstKilled < 0) firstKilled = micros;
      lastKilled = micros;
    }
  }
  std::cout << "[ figures  ] " << throughHalt << " runs ended through Halt, " << killed
            << " killed before the launcher's first instruction (from " << firstKilled << " to " << lastKilled
            << " us after the fork); seen holding the signals from " << firstBegun << " us\n";
  EXPECT_GT(throughHalt, 0);
  EXPECT_GT(begun, 0);
}

// The moment that once killed every run: the show's own program exec'd and its dynamic
// loader mapping SDL's and libopenmpt's libraries, before any instruction of the show.
// Through the launcher the signal waits there and is handled.
TEST(EarlySignal, InTheShowsLoadingItIsHandled) {
  Scene scene = MakeScene("loading");
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string trace = scene.Top + "/trace" + std::to_string(run);
    const int pid = StartProgram(Launcher, {"--headless", "--data", scene.Data, "--max-frames", "2000", "--trace", trace},
                                 "", {});
    ASSERT_GT(pid, 0);
    KillOnExit guard{pid};
    ASSERT_TRUE(WaitForProgram(pid, [](const std::string& program) { return program == Show; }))
        << "the launcher never became the show";
    kill(pid, SIGTERM);
    ExpectEndedThroughHalt(WaitProgram(pid, 20000), trace);
  }
}

// An interrupt that whoever started the program ignores (a script's background job)
// stays ignored through the launcher and the show, from the launcher's start (the
// disposition is set before the exec) to the show running; SIGTERM still ends the run.
TEST(IgnoredInterrupt, StaysIgnoredAsTheShellMeantIt) {
  struct Moment {
    const char* Name;
    std::function<bool(int pid, const std::string& trace)> Reached;
  };
  const std::string tests = ProcessProgram(getpid());
  const Moment moments[] = {
      {"the launcher started",
       [&](int pid, const std::string&) {
         return WaitForProgram(pid, [&](const std::string& program) { return !program.empty() && program != tests; });
       }},
      {"the show loading",
       [](int pid, const std::string&) {
         return WaitForProgram(pid, [](const std::string& program) { return program == Show; });
       }},
      {"the show running", [](int, const std::string& trace) { return WaitForTheShow(trace); }},
  };
  Scene scene = MakeScene("ignored");
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.Name);
    const std::string trace = scene.Top + "/trace-" + std::to_string(&moment - moments);
    ProgramLaunch launch;
    launch.IgnoreInterrupt = true;
    const int pid = StartEndlessShow(scene, trace, {}, launch, Launcher);
    ASSERT_GT(pid, 0);
    KillOnExit guard{pid};
    // Not sooner: before the exec the child may not yet have set SIGINT aside.
    ASSERT_TRUE(moment.Reached(pid, trace)) << "never reached";
    for (int i = 0; i < 4; ++i) {
      kill(pid, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(WaitForTheShow(trace)) << "the show did not get going";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended by an interrupt it was to ignore";
    kill(pid, SIGTERM);
    ExpectEndedThroughHalt(WaitProgram(pid, 10000), trace);
  }
}

// ---- A second Ctrl+C while the recording is being finished -----------------------

TEST(RecordingFinish, ASecondInterruptAbandonsItAndTheRunStillEnds) {
  Scene scene = MakeScene("finish");
  // An ffmpeg that takes everything, then takes its time over the end of the file.
  WriteFileText(scene.Bin + "/ffmpeg",
                "#!/bin/sh\nfor a; do last=$a; done\ncat <&3 >/dev/null &\ncat <&4 >/dev/null\nwait\n"
                "echo partial > \"${last#file:}\"\nexec sleep 60\n");
  const std::string trace = scene.Top + "/trace";
  const std::string errors = scene.Top + "/errors";
  ProgramLaunch launch = WithFakeFfmpeg(scene, errors);
  const int pid = StartEndlessShow(scene, trace, {"--record", scene.Top + "/v.mp4"}, launch);
  ASSERT_GT(pid, 0);
  KillOnExit guard{pid};
  ASSERT_TRUE(WaitForTheShow(trace)) << "the show did not get going";
  kill(pid, SIGINT);
  ASSERT_TRUE(
      WaitUntil([&] { return ReadFileText(errors, IfMissing::Empty).find("finishing") != std::string::npos; }, 10))
      << ReadFileText(errors, IfMissing::Empty);
  const auto second = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  ProgramResult result = WaitProgram(pid, 10000);
  ASSERT_TRUE(result.Exited) << "killed by the second interrupt, or still waiting";
  EXPECT_LT(std::chrono::steady_clock::now() - second, std::chrono::seconds(3));
  EXPECT_EQ(result.ExitCode, 128 + SIGINT);
  std::vector<std::string> lines = SplitLines(ReadFileText(trace));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().substr(lines.back().find(' ')), " exit 130");
  EXPECT_EQ(ReadFileText(errors), "xmasdemo: finishing the recording " + scene.Top +
                                      "/v.mp4; Ctrl+C again abandons it\n"
                                      "xmasdemo: the recording " + scene.Top +
                                      "/v.mp4 was not written: abandoned by a second signal\n");
  EXPECT_EQ(Names(scene.Top), (std::vector<std::string>{"DATA", "bin", "errors", "trace"})) << "a part file was left";
}

// One Ctrl+C: the recording is finished and keeps what was shown.
TEST(RecordingFinish, OneInterruptKeepsTheRecording) {
  Scene scene = MakeScene("finish-one");
  const std::string trace = scene.Top + "/trace";
  const std::string errors = scene.Top + "/errors";
  const int pid = StartEndlessShow(scene, trace, {"--record", scene.Top + "/v.mkv"}, WithFakeFfmpeg(scene, errors));
  ASSERT_GT(pid, 0);
  KillOnExit guard{pid};
  WaitForTheShow(trace);
  kill(pid, SIGINT);
  ProgramResult result = WaitProgram(pid, 20000);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 128 + SIGINT);
  EXPECT_EQ(ReadFileText(scene.Top + "/v.mkv"), "video\n");
  EXPECT_EQ(ReadFileText(errors), "xmasdemo: finishing the recording " + scene.Top +
                                      "/v.mkv; Ctrl+C again abandons it\n");
}

// ---- Smaller edges ----------------------------------------------------------------

TEST(OutputEdges, ARecordingOfTheLongestNameIsMade) {
  Scene scene = MakeScene("longname");
  const std::string name = std::string(251, 'v') + ".mkv";   // 255 bytes, as long as a name may be
  ProgramResult result = RunDemo({"--headless", "--data", scene.Data, "--keys", "10", "--max-frames", "30",
                              "--record", scene.Top + "/" + name},
                             WithFakeFfmpeg(scene));
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 3) << result.Errors;
  EXPECT_EQ(ReadFileText(scene.Top + "/" + name), "video\n");
}

}  // namespace
