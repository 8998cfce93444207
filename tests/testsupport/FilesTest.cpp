// The scratch folders and whole-file helpers every test program builds on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ForkRun.h"

namespace {

TEST(Files, WhatIsWrittenReadsBackByteForByte) {
  const std::string dir = MakeTempDirectory("files-back");
  ASSERT_FALSE(dir.empty());
  std::vector<uint8_t> every;
  // 300 rounds of all 256 byte values make 76,800 bytes.
  for (int round = 0; round < 300; ++round)   // longer than one read buffer
    for (int b = 0; b < 256; ++b) every.push_back(static_cast<uint8_t>(b));
  // The same path is written each time, so the one-byte file also has to replace the empty one,
  // and the long file the one-byte one.
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0}, every}) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(WriteFileBytes(dir + "/f.bin", bytes));
    EXPECT_EQ(ReadFileBytes(dir + "/f.bin"), bytes);
    EXPECT_EQ(ReadFileText(dir + "/f.bin"), std::string(bytes.begin(), bytes.end()));
  }
  // The length of 5 is given because the string would otherwise end at its zero byte. The CR and
  // LF must come back untranslated.
  ASSERT_TRUE(WriteFileText(dir + "/t.txt", std::string("a\0b\r\n", 5)));
  EXPECT_EQ(ReadFileBytes(dir + "/t.txt"), (std::vector<uint8_t>{'a', 0, 'b', '\r', '\n'}));
}

TEST(Files, AFileThatIsNotThereFailsTheTestUnlessItMayBeAbsent) {
  const std::string dir = MakeTempDirectory("files-absent");
  const std::string missing = dir + "/not-here";
  EXPECT_TRUE(ReadFileBytes(missing, IfMissing::Empty).empty());
  EXPECT_EQ(ReadFileText(missing, IfMissing::Empty), "");
  // The macro takes up the failure that the helper reports and passes only if its text holds
  // "cannot read"; without IfMissing::Empty a missing file counts as a test failure.
  EXPECT_NONFATAL_FAILURE(ReadFileBytes(missing), "cannot read");
  EXPECT_NONFATAL_FAILURE(ReadFileText(missing), "cannot read");
  bool written = true;
  // Starts from true above, so the false checked below can only have come from the call.
  EXPECT_NONFATAL_FAILURE(written = WriteFileBytes(dir + "/no/such/folder", {1}), "cannot write");
  EXPECT_FALSE(written);
}

TEST(Files, EachFolderIsNewAndEmpty) {
  const std::string first = MakeTempDirectory("files-new");
  const std::string second = MakeTempDirectory("files-new");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_NE(first.find("files-new"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(first));
  EXPECT_TRUE(std::filesystem::is_empty(first));
  ASSERT_TRUE(WriteFileText(first + "/x", "x"));
  // The folder still holds x, so removal has to take the contents too.
  RemoveDirectory(first);
  EXPECT_FALSE(std::filesystem::exists(first));
  RemoveDirectory("");   // does nothing
}

// A forked child that ends through exit() removes the folders it made, and leaves
// alone those its parent made.
TEST(Files, FoldersGoWithTheProcessThatMadeThem) {
  const std::string parents = MakeTempDirectory("files-parent");
  // The child's variables never reach the parent, so it leaves its folder's name in a file in the
  // parent's folder.
  const std::string record = parents + "/child-folder";
  ChildResult child = RunInChild([&] {
    const std::string own = MakeTempDirectory("files-child");
    WriteFileText(record, own);
    // The exit code tells the parent that the folder did exist while the child ran; without that,
    // its absence afterwards would prove nothing.
    std::exit(std::filesystem::is_directory(own) ? 0 : 1);
  });
  ASSERT_TRUE(child.Exited);
  EXPECT_EQ(child.ExitCode, 0);
  EXPECT_TRUE(std::filesystem::is_directory(parents));
  const std::string own = ReadFileText(record);
  // An empty name would make the last check pass without looking at a real folder.
  ASSERT_FALSE(own.empty());
  EXPECT_FALSE(std::filesystem::exists(own));
}

}  // namespace
