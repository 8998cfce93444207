// The files a run writes are all or nothing: one that cannot be written ends the run
// with code 2 and a line naming it and the reason, and no partial file stays behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/Shell.h"

namespace {

namespace fs = std::filesystem;

// Lets a headless run end by itself without --max-frames. The late-snapshot test needs that end to
// fall after frame 300 and before frame 90000.
const char* const ShowKeys = "100,2000";

// Searches from the start again after each replacement, so the folder's own path must not contain
// DIR or the loop would not end.
std::string Replaced(std::string text, const std::string& folder) {
  for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, folder);
  return text;
}

// Compares the whole of standard error, so a second line fails the test as much as a wrong one.
void ExpectOneLine(const ProgramResult& result, const std::string& line) {
  EXPECT_EQ(result.Errors, "xmasdemo: " + line + "\n");
}

// Checks for a character device, not just the name: an ordinary file left at /dev/full would
// accept writes. A missing path gives false.
bool IsFullDevice() {
  struct stat info;
  return stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode);
}

// Arguments are added after the common headless ones. DIR is replaced in them and in Says with the
// same folder, so the message has to repeat the path as it was given.
struct UnwritableCase {
  const char* Name;
  std::vector<std::string> Arguments;   // DIR: a scratch folder
  const char* Says;
};

class Unwritable : public ::testing::TestWithParam<UnwritableCase> {};

// Without the real device the first three cases would prove nothing, so its absence is a failure
// and not a skip.
TEST_P(Unwritable, EndsTheRunWithCodeTwoAndOneLine) {
  ASSERT_TRUE(IsFullDevice());
  std::string folder = MakeTempDirectory("output");
  std::vector<std::string> arguments = {"--headless", "--keys", ShowKeys};
  for (const std::string& argument : GetParam().Arguments) arguments.push_back(Replaced(argument, folder));
  ProgramResult result = RunProgram(XMASDEMO_BINARY, arguments);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 2);
  ExpectOneLine(result, Replaced(GetParam().Says, folder));
  // A failed output file is removed, and a run as root could delete the device the same way, so it
  // is looked at again afterwards.
  EXPECT_TRUE(IsFullDevice()) << "a device is never removed";
  // Several cases also ask for a trace at a writable path; that file must be gone too, although
  // the other output is the one that failed.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) ADD_FAILURE() << "left behind: " << entry.path();
}

// The first three cases can open their target but not store data in it; the others fail on the
// path itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, Unwritable,
    ::testing::Values(
        UnwritableCase{"TraceToAFullDevice", {"--trace", "/dev/full"},
                       "cannot write the trace file /dev/full: No space left on device"},
        UnwritableCase{"WavToAFullDevice", {"--wav", "/dev/full"},
                       "cannot write the WAV file /dev/full: No space left on device"},
        UnwritableCase{"SnapshotToAFullDevice", {"--snapshot", "300:/dev/full"},
                       "cannot write the snapshot /dev/full: No space left on device"},
        UnwritableCase{"TraceInAMissingFolder", {"--trace", "DIR/none/trace"},
                       "cannot write the trace file DIR/none/trace: No such file or directory"},
        UnwritableCase{"WavInAMissingFolder", {"--wav", "DIR/none/show.wav", "--trace", "DIR/trace"},
                       "cannot write the WAV file DIR/none/show.wav: No such file or directory"},
        UnwritableCase{"SnapshotInAMissingFolder", {"--snapshot", "300:DIR/none/a.png", "--trace", "DIR/trace"},
                       "cannot write the snapshot DIR/none/a.png: No such file or directory"},
        UnwritableCase{"SnapshotOntoAFolder", {"--snapshot", "300:DIR", "--trace", "DIR/trace"},
                       "cannot write the snapshot DIR: Is a directory"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& param) { return std::string(param.param.Name); });

// One snapshot is reached and one is not: the early picture stays, and the late one alone turns
// the end into code 2.
TEST(OutputFiles, ASnapshotFrameTheRunNeverReachesIsReportedWithCodeTwo) {
  std::string folder = MakeTempDirectory("output-late");
  ProgramResult result = RunProgram(XMASDEMO_BINARY, {"--headless", "--keys", ShowKeys, "--trace", folder + "/trace",
                                                      "--snapshot", "300:" + folder + "/early.png",
                                                      "--snapshot", "90000:" + folder + "/late.png"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 2);
  std::vector<std::string> trace = SplitLines(ReadFileText(folder + "/trace"));
  ASSERT_FALSE(trace.empty());
  std::string last = trace.back();
  // The frame where the show ends is read from the trace, not fixed here: a last line "1234 exit
  // 2" gives "1234", which the message must repeat.
  std::string frame = last.substr(0, last.find(' '));
  EXPECT_EQ(last, frame + " exit 2");
  ExpectOneLine(result, "no snapshot " + folder + "/late.png: the run ended at frame " + frame + ", before frame 90000");
  EXPECT_TRUE(fs::is_regular_file(folder + "/early.png"));
  EXPECT_FALSE(fs::exists(folder + "/late.png"));
}

// The watchdog's code 3 wins over the snapshot's 2. With a limit of 50 the run ends at frame 51,
// short of 100. The text is searched for, not compared whole, as standard error may hold the
// watchdog's line too.
TEST(OutputFiles, AnEndThatAlreadyFailedKeepsItsCodeAndStillTellsOfTheSnapshot) {
  std::string folder = MakeTempDirectory("output-stopped");
  ProgramResult result =
      RunProgram(XMASDEMO_BINARY, {"--headless", "--max-frames", "50", "--snapshot", "100:" + folder + "/a.png"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_NE(result.Errors.find("xmasdemo: no snapshot " + folder + "/a.png: the run ended at frame 51, before frame 100\n"),
            std::string::npos)
      << result.Errors;
}

// A file system of 1 MiB, mounted for the test (as root; skipped where mounting is not
// allowed), fills up in the middle of the show.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = MakeTempDirectory("output-tmpfs");
    // The user is checked first, so mount is not even tried without root. The skip returns from
    // SetUp before Mounted is set, and the test body does not run.
    if (geteuid() != 0 || Shell("mount -t tmpfs -o size=1m xmas-test '" + Folder + "' 2>/dev/null") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here";
    Mounted = true;
  }
  // Runs after a skip or a failed assertion as well, so Mounted decides whether there is anything
  // to unmount.
  void TearDown() override {
    if (Mounted) Shell("umount '" + Folder + "'");
  }
  // The mounted file system starts empty, so whatever is found came from the run. Call it from the
  // test body, while the mount is still in place.
  void ExpectEmpty() {
    for (const auto& entry : fs::directory_iterator(Folder)) ADD_FAILURE() << "left behind: " << entry.path();
  }
  std::string Folder;
  bool Mounted = false;
};

// Here the file opens and takes data before the space runs out, hence the extra words about the
// part written. Code 2 instead of 3 shows that the write error ended the run, not the frame limit.
TEST_F(FullDisk, ATraceThatFillsItIsRemovedAndTheRunEndsWithCodeTwo) {
  // Long enough a trace for several MiB.
  ProgramResult result = RunProgram(XMASDEMO_BINARY, {"--headless", "--keys", "100", "--max-frames", "30000",
                                                      "--trace", Folder + "/show.trace"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 2);
  ExpectOneLine(result, "cannot write the trace file " + Folder +
                            "/show.trace: No space left on device; the part written is removed");
  ExpectEmpty();
}

// Relies on the recording outgrowing 1 MiB before the keys end the show.
TEST_F(FullDisk, AWavThatFillsItIsRemovedAndTheRunEndsWithCodeTwo) {
  ProgramResult result = RunProgram(XMASDEMO_BINARY, {"--headless", "--keys", ShowKeys, "--wav", Folder + "/show.wav"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 2);
  ExpectOneLine(result, "cannot write the WAV file " + Folder +
                            "/show.wav: No space left on device; the part written is removed");
  ExpectEmpty();
}

TEST_F(FullDisk, OneAlreadyFullRefusesEveryFileBeforeTheShow) {
  // Asks for 32 blocks of 64 KiB, 2 MiB in all and twice what fits, so dd is bound to fail and its
  // result is ignored. The filler stays, which rules out ExpectEmpty here.
  Shell("dd if=/dev/zero of='" + Folder + "/filler' bs=64k count=32 2>/dev/null");
  for (const char* option : {"--trace", "--wav", "--snapshot"}) {
    SCOPED_TRACE(option);
    std::string file = Folder + "/out";
    // A snapshot's value needs its frame in front, as in "10:" and then the path; the other two
    // options take the bare path.
    std::string value = std::string(option) == "--snapshot" ? "10:" + file : file;
    ProgramResult result = RunProgram(XMASDEMO_BINARY, {"--headless", "--keys", ShowKeys, option, value});
    ASSERT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_NE(result.Errors.find(file + ": No space left on device"), std::string::npos) << result.Errors;
    // The next option uses the same path, so a file left here would also spoil the following
    // round.
    EXPECT_FALSE(fs::exists(file));
  }
}

}  // namespace
