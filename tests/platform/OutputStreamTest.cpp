// The output files' rules: made and proved writable at once, failures kept, and only the
// plain file that was made is ever removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/Files.h"
#include "platform/OutputStream.h"

namespace {

namespace fs = std::filesystem;

// Each stream here is opened on a real path with OutputCreate, used, and then ended either by
// OutputClose, which keeps the file, or by OutputDiscard, which may remove it; the verdict comes
// from what the path holds afterwards. Creation is asserted rather than expected, because the
// later calls need an open stream. The helper tells through stat whether a path is a character
// device, and answers false when the path cannot be examined.
bool IsCharacterDevice(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

TEST(OutputStream, WritesExactlyWhatItIsGivenAndKeepsItWhenClosed) {
  std::string path = MakeTempDirectory("output-file") + "/out";
  // The old text is longer than "abc", so any of it left behind would show after the new bytes.
  WriteFileText(path, "an older file, longer than the new one");
  OutputStream file;
  std::string reason;
  ASSERT_TRUE(OutputCreate(file, path, reason)) << reason;
  EXPECT_TRUE(file.Regular);
  EXPECT_EQ(fs::file_size(path), 0u) << "the probe byte is truncated away";
  EXPECT_TRUE(OutputWrite(file, "abc", 3));
  EXPECT_TRUE(OutputClose(file));
  EXPECT_EQ(ReadFileText(path), "abc");
}

TEST(OutputStream, DiscardRemovesWhatWasWritten) {
  std::string path = MakeTempDirectory("output-file") + "/out";
  OutputStream file;
  std::string reason;
  ASSERT_TRUE(OutputCreate(file, path, reason)) << reason;
  OutputWrite(file, "part", 4);
  OutputDiscard(file);
  EXPECT_FALSE(fs::exists(path));
}

TEST(OutputStream, DiscardLeavesAFileThatTookTheNameSince) {
  std::string folder = MakeTempDirectory("output-file");
  OutputStream file;
  std::string reason;
  ASSERT_TRUE(OutputCreate(file, folder + "/out", reason)) << reason;
  WriteFileText(folder + "/other", "someone else's");
  // The rename puts another file under the name while the stream still holds the first one, so a
  // discard that went by name alone would delete the wrong file.
  fs::rename(folder + "/other", folder + "/out");
  OutputDiscard(file);
  EXPECT_EQ(ReadFileText(folder + "/out", IfMissing::Empty), "someone else's");
}

TEST(OutputStream, ADeviceIsWrittenButNeverRemoved) {
  ASSERT_TRUE(IsCharacterDevice("/dev/full"));
  OutputStream file;
  std::string reason;
  ASSERT_TRUE(OutputCreate(file, "/dev/full", reason)) << reason;
  EXPECT_FALSE(file.Regular);
  // /dev/full can be opened but refuses data, so the flush is where the failure must show; the
  // result of the write itself is not judged.
  OutputWrite(file, "x", 1);
  EXPECT_FALSE(OutputFlush(file));
  EXPECT_EQ(OutputReason(file), "No space left on device");
  OutputDiscard(file);
  EXPECT_TRUE(IsCharacterDevice("/dev/full"));
}

TEST(OutputStream, CheckMakesTheFileAndTakesItAwayAgain) {
  std::string folder = MakeTempDirectory("output-file");
  std::string reason;
  EXPECT_TRUE(OutputCheck(folder + "/later.png", reason)) << reason;
  EXPECT_FALSE(fs::exists(folder + "/later.png"));
  EXPECT_FALSE(OutputCheck(folder + "/none/later.png", reason));
  EXPECT_EQ(reason, "No such file or directory");
  // A folder must be refused and also survive the check.
  EXPECT_FALSE(OutputCheck(folder, reason));
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
