// The data check before the show: a missing data file is one line on standard error
// that names it, the folders looked in and --data, with exit code 1 and no frame shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// Takes a full target path, file name included, so a copy can get another name or case. Without an
// error code argument, copy_file throws when the built file is not there, which fails the test
// instead of leaving a half-laid folder.
void CopyBuilt(const std::string& name, const std::string& to) {
  fs::copy_file(std::string(XMAS_BUILD_DIR) + "/" + name, to, fs::copy_options::overwrite_existing);
}

struct DataCase {
  const char* Name;
  // Gets the path of a fresh, empty folder and may also remove it or put something else at that
  // path.
  std::function<void(const std::string& folder)> Lay;   // what the --data folder holds
  // The first DIR in it is replaced by the real folder, which is known only once the test runs.
  const char* Says;                                      // in the one line, after "xmasdemo: "
};

// The instantiated suite is called Cases/DataCheck, so the plain tests below form a separate
// suite, DataCheck.
class DataCheck : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataCheck, OneLineNamesWhatIsMissingAndTheRunEndsBeforeAnyFrame) {
  const DataCase& c = GetParam();
  std::string folder = MakeTempDirectory(std::string("data-") + c.Name);
  c.Lay(folder);
  // The trace gets its own folder because some cases remove the data folder or turn it into a
  // file.
  std::string trace = MakeTempDirectory("data-trace") + "/trace";
  ProgramResult result = RunProgram(XMASDEMO_BINARY, {"--headless", "--data", folder, "--trace", trace});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 1) << result.Errors;
  EXPECT_EQ(result.Output, "");
  std::string says = c.Says;
  size_t at = says.find("DIR");
  if (at != std::string::npos) says.replace(at, 3, folder);
  EXPECT_EQ(result.Errors.rfind("xmasdemo: " + says, 0), 0u) << result.Errors;
  // The first line break must be the last character. Empty text would pass here, as both sides
  // would be npos, but the prefix check above already fails on it.
  EXPECT_EQ(result.Errors.find('\n'), result.Errors.size() - 1) << "one line: " << result.Errors;
  EXPECT_NE(result.Errors.find("--data"), std::string::npos) << result.Errors;
  EXPECT_EQ(ReadFileText(trace, IfMissing::Empty), "0 exit 1\n") << "the show started";
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataCheck,
    ::testing::Values(
        DataCase{"Empty", [](const std::string&) {},
                 "the show's data files INTRO.DAT and BRIMWEL.DAT are missing (looked in DIR)"},
        DataCase{"NoBrimwel", [](const std::string& d) { CopyBuilt("INTRO.DAT", d + "/INTRO.DAT"); },
                 "the show's data file BRIMWEL.DAT is missing (looked in DIR)"},
        DataCase{"NoIntro", [](const std::string& d) { CopyBuilt("BRIMWEL.DAT", d + "/BRIMWEL.DAT"); },
                 "the show's data file INTRO.DAT is missing (looked in DIR)"},
        DataCase{"BrimwelIsAFolder",
                 [](const std::string& d) {
                   CopyBuilt("INTRO.DAT", d + "/INTRO.DAT");
                   // The name exists here, so this case fails if the check asks only whether
                   // something is there.
                   fs::create_directory(d + "/BRIMWEL.DAT");
                 },
                 "the show's data file BRIMWEL.DAT is missing (looked in DIR)"},
        DataCase{"IntroIsADanglingLink",
                 [](const std::string& d) {
                   // The link's target is never created: the folder lists INTRO.DAT, but opening
                   // it finds nothing.
                   fs::create_symlink(d + "/gone", d + "/INTRO.DAT");
                   CopyBuilt("BRIMWEL.DAT", d + "/BRIMWEL.DAT");
                 },
                 "the show's data file INTRO.DAT is missing (looked in DIR)"},
        DataCase{"NotAFolder",
                 [](const std::string& d) {
                   // This works only while the folder is empty, and must come first to free the
                   // path for the file.
                   fs::remove(d);
                   WriteFileText(d, "a file");
                 },
                 "--data wants a folder: DIR is not one"},
        DataCase{"NoSuchFolder", [](const std::string& d) { fs::remove(d); },
                 "--data wants a folder: DIR: No such file or directory"}),
    [](const ::testing::TestParamInfo<DataCase>& param) { return std::string(param.param.Name); });

TEST(DataCheck, NamesMatchIgnoringCaseAsTheShowReadsThem) {
  std::string folder = MakeTempDirectory("data-case");
  CopyBuilt("INTRO.DAT", folder + "/intro.dat");
  CopyBuilt("BRIMWEL.DAT", folder + "/Brimwel.Dat");
  // One key ends the intro, the other the main scene. With the longest fades the intro is over by
  // frame 128 + 128 = 256 and the logo by 256 + 225 = 481, so the key at 2000 is not discarded
  // with the early ones.
  ProgramResult result = RunProgram(XMASDEMO_BINARY, {"--headless", "--data", folder, "--keys", "100,2000"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 0) << result.Output << result.Errors;
}

TEST(DataCheck, DataWithoutAFolderIsAUsageError) {
  // Both spellings lack a value: nothing follows the option, or nothing follows the equals sign.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--headless", "--data"}, {"--headless", "--data="}}) {
    ProgramResult result = RunProgram(XMASDEMO_BINARY, arguments);
    ASSERT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Errors.rfind("xmasdemo: --data wants a folder; usage: xmasdemo", 0), 0u) << result.Errors;
  }
}

// A program with no data beside it, started in an empty folder, says every folder it
// looked in.
TEST(DataCheck, WithoutDataItListsTheFoldersItLookedIn) {
  // Links in the temporary path are resolved first, since the message is compared with this text.
  std::string root = fs::canonical(MakeTempDirectory("data-alone")).string();
  // Where an installation puts the show's own program.
  const fs::path program = root + "/" + XMAS_PROGRAM_FROM_LAUNCHER;
  // copy_file does not create parent folders.
  fs::create_directories(program.parent_path());
  fs::copy_file(XMASDEMO_BINARY, program);
  std::string here = MakeTempDirectory("data-here");
  ProgramResult result = RunProgram(program.string(), {"--headless"}, here);
  ASSERT_TRUE(result.Exited);
  if (result.ExitCode == 0) GTEST_SKIP() << "the data is installed in the configured folder on this machine";
  EXPECT_EQ(result.ExitCode, 1) << result.Errors;
  // The order counts: working folder, program's folder, then the shared folder under root. The
  // text stops before the last folder, which depends on the build.
  EXPECT_NE(result.Errors.find("missing (looked in " + fs::canonical(here).string() + ", " +
                               program.parent_path().string() + ", " + root + "/share/games/xmasdemo and "),
            std::string::npos)
      << result.Errors;
  EXPECT_NE(result.Errors.find("with --data DIR"), std::string::npos) << result.Errors;
}

}  // namespace
