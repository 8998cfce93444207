// The operating system's layer, on this system: the error kinds of real failures, file
// identity, links resolved at every level, the checks that change nothing, folders,
// the sleep and a child with a pipe.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Os.h"
#include "support/Files.h"
#include "support/ForkRun.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, so plain names like "data" or "target" never meet a file of
// another test. Path only joins text: it checks nothing, which lets the tests name things that do
// not exist or lie below a plain file.
class Os : public ::testing::Test {
 protected:
  void SetUp() override { Folder = MakeTempDirectory("os"); }
  std::string Path(const std::string& name) const { return Folder + "/" + name; }
  std::string Folder;
};

TEST_F(Os, FailuresComeWithTheirKindAndTheSystemsWords) {
  WriteFileText(Path("plain"), "x");
  fs::create_directory(Path("folder"));
  struct Case {
    const char* What;
    OsError Error;
    OsErrorKind Kind;
  };
  OsFile file = NoOsFile;
  // The calls run while the array is being filled, in the order listed, so the plain file and the
  // folder must exist before this point. The calls that open or create share one variable, so the
  // check after the loop covers all of them together.
  const Case cases[] = {
      {"open a missing file", OsOpenRead(Path("missing"), file), OsErrorKind::NotFound},
      {"open through a plain file", OsOpenRead(Path("plain/inside"), file), OsErrorKind::NotAFolder},
      {"create a folder's name", OsCreate(Path("folder"), OsCreateMode::Truncate, file), OsErrorKind::IsAFolder},
      {"create anew a name taken", OsCreate(Path("plain"), OsCreateMode::New, file), OsErrorKind::Exists},
      {"create in a missing folder", OsCreate(Path("none/new"), OsCreateMode::Truncate, file), OsErrorKind::NotFound},
      {"list a plain file", OsListFolder(Path("plain"), [](std::string_view) {}), OsErrorKind::NotAFolder},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Error.Kind, c.Kind) << c.What;
    EXPECT_NE(c.Error.Code, 0) << c.What;
  }
  EXPECT_EQ(OsErrorText(cases[0].Error), "No such file or directory");
  EXPECT_EQ(file, NoOsFile) << "a failed open leaves no file";
}

TEST_F(Os, IdentityFollowsLinksAndNamesNotContents) {
  WriteFileText(Path("one"), "same");
  WriteFileText(Path("two"), "same");
  // The hard link is a second name of the same file. The soft link's target is relative and is
  // looked up from the folder that holds the link, not from the current one.
  ASSERT_EQ(link(Path("one").c_str(), Path("hard").c_str()), 0);
  ASSERT_EQ(symlink("one", Path("soft").c_str()), 0);
  EXPECT_TRUE(OsSameFile(Path("one"), Path("hard")));
  EXPECT_TRUE(OsSameFile(Path("one"), Path("soft")));
  EXPECT_TRUE(OsSameFile(Path("one"), Folder + "/./one"));
  EXPECT_FALSE(OsSameFile(Path("one"), Path("two")));
  // A path that is missing makes the answer false; there is no separate error to look at.
  EXPECT_FALSE(OsSameFile(Path("one"), Path("missing")));
  OsFileInfo info;
  // An OsError tests true when the call failed, so ASSERT_FALSE demands success. The first call
  // describes the link itself, the second what it leads to: the size 4 is that of "same", where
  // the link's own would be 3, the length of "one".
  ASSERT_FALSE(OsInfoOfLink(Path("soft"), info));
  EXPECT_EQ(info.Kind, OsFileKind::Link);
  ASSERT_FALSE(OsInfoOfPath(Path("soft"), info));
  EXPECT_EQ(info.Kind, OsFileKind::Regular);
  EXPECT_EQ(info.Size, 4u);
}

TEST_F(Os, LinksAreResolvedAtEveryLevelEvenWhenTheLastDangles) {
  // The temporary folder may itself lie behind a link, and the results come back with every level
  // resolved, so the expected paths start from the canonical form.
  const std::string real = fs::canonical(Folder).string();
  fs::create_directory(Path("sub"));
  // The chain runs first, second, dirlink/third, sub/third, ../target. The last step counts from
  // sub, where the link really lies, so it ends at target in the test's folder, which does not
  // exist.
  ASSERT_EQ(symlink("sub", Path("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("second", Path("first").c_str()), 0);
  ASSERT_EQ(symlink("dirlink/third", Path("second").c_str()), 0);   // through a linked folder
  ASSERT_EQ(symlink("../target", Path("sub/third").c_str()), 0);    // dangles
  ASSERT_EQ(symlink("loop-b", Path("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", Path("loop-b").c_str()), 0);
  WriteFileText(Path("plain"), "x");
  struct Case {
    std::string Path;
    std::string Resolved;
  };
  // A last name that does not exist is no error, with or without links before it. A missing folder
  // on the way is one, as the last check shows.
  const Case cases[] = {
      {Path("first"), real + "/target"},
      {Path("plain"), real + "/plain"},
      {Path("dirlink/new"), real + "/sub/new"},
      {Path("missing"), real + "/missing"},
  };
  for (const Case& c : cases) {
    std::string resolved;
    EXPECT_FALSE(OsResolveLinks(c.Path, resolved)) << c.Path;
    EXPECT_EQ(resolved, c.Resolved) << c.Path;
  }
  std::string resolved;
  EXPECT_EQ(OsResolveLinks(Path("loop-a"), resolved).Kind, OsErrorKind::LinkLoop);
  EXPECT_EQ(OsResolveLinks(Path("none/file"), resolved).Kind, OsErrorKind::NotFound);
}

TEST_F(Os, TheWritableCheckChangesNothing) {
  WriteFileText(Path("kept"), "contents");
  fs::create_directory(Path("folder"));
  EXPECT_FALSE(OsCheckWritable(Path("kept")));
  EXPECT_EQ(ReadFileText(Path("kept")), "contents");
  EXPECT_FALSE(OsCheckWritable(Path("new")));
  // A check that created the file to find out and left it there would fail here.
  EXPECT_FALSE(fs::exists(Path("new")));
  EXPECT_EQ(OsCheckWritable(Path("folder")).Kind, OsErrorKind::IsAFolder);
  EXPECT_EQ(OsCheckWritable(Path("none/new")).Kind, OsErrorKind::NotFound);
  if (geteuid() != 0) {   // root writes anywhere
    // Mode 0444 takes the right to write from the owner too. Root is not held to it, hence the
    // test of the effective user above.
    chmod(Path("kept").c_str(), 0444);
    EXPECT_EQ(OsCheckWritable(Path("kept")).Kind, OsErrorKind::AccessDenied);
  }
}

TEST_F(Os, AFileBesideTheTargetReplacesItWhole) {
  WriteFileText(Path("target"), "old");
  OsFile file = NoOsFile;
  std::string temporary;
  // The temporary file has to be in the target's folder: a rename replaces a file in one step only
  // within one file system, and fails across two.
  ASSERT_FALSE(OsCreateBeside(Path("target"), ".part", file, temporary));
  EXPECT_EQ(OsFolderOf(temporary), Folder);
  // A short name of its own, so that it fits wherever the target's own name does.
  EXPECT_EQ(OsNameOf(temporary), "xmasdemo-" + std::to_string(getpid()) + ".part");
  // A second one beside the same target gets a name of its own.
  OsFile other = NoOsFile;
  std::string second;
  // The first file still exists and holds the name made from the process number, so the second
  // call cannot simply use that name again.
  ASSERT_FALSE(OsCreateBeside(Path("target"), ".part", other, second));
  EXPECT_NE(second, temporary);
  OsClose(other);
  OsRemove(second);
  size_t done = 0;
  ASSERT_FALSE(OsWrite(file, "new!", 4, done));
  EXPECT_EQ(done, 4u);
  OsClose(file);
  // Even written and closed, the new contents are not seen under the target's name until the
  // rename.
  EXPECT_EQ(ReadFileText(Path("target")), "old");
  ASSERT_FALSE(OsRename(temporary, Path("target")));
  EXPECT_EQ(ReadFileText(Path("target")), "new!");
  EXPECT_FALSE(fs::exists(temporary));
  // Beside a target whose name is as long as a name may be.
  const std::string longest = Path(std::string(255, 'v'));
  // 255 bytes is the usual limit for one name. Putting ".part" after the target's own name would
  // make 260 and fail, so the temporary name must not be built from it.
  ASSERT_FALSE(OsCreateBeside(longest, ".part", file, temporary));
  OsClose(file);
  ASSERT_FALSE(OsRename(temporary, longest));
  EXPECT_TRUE(fs::exists(longest));
}

TEST_F(Os, FilesReadAndWriteAtAPlace) {
  OsFile file = NoOsFile;
  ASSERT_FALSE(OsCreate(Path("data"), OsCreateMode::Truncate, file));
  ASSERT_FALSE(OsWriteAt(file, "abcdef", 6, 0));
  // The arguments are bytes, count and offset: two bytes at offset 2 replace "cd", which makes
  // "abXYef" and leaves the length at 6.
  ASSERT_FALSE(OsWriteAt(file, "XY", 2, 2));
  OsClose(file);
  ASSERT_FALSE(OsOpenRead(Path("data"), file));
  char bytes[8] = {};
  size_t done = 0;
  // Eight bytes are asked for from offset 1 and only five are left. A short read is a success, and
  // done tells how many bytes count. At offset 6, the very end, it is a success with 0.
  ASSERT_FALSE(OsReadAt(file, bytes, sizeof bytes, 1, done));
  EXPECT_EQ(std::string(bytes, done), "bXYef");
  ASSERT_FALSE(OsReadAt(file, bytes, sizeof bytes, 6, done));
  EXPECT_EQ(done, 0u) << "nothing past the end";
  OsClose(file);
  // Keep leaves the contents; Truncate empties.
  ASSERT_FALSE(OsCreate(Path("data"), OsCreateMode::Keep, file));
  OsClose(file);
  EXPECT_EQ(ReadFileText(Path("data")), "abXYef");
  ASSERT_FALSE(OsCreate(Path("data"), OsCreateMode::Truncate, file));
  OsClose(file);
  EXPECT_EQ(ReadFileText(Path("data")), "");
}

TEST_F(Os, AFifoWithoutAReaderIsNotWaitedFor) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  OsFile file = NoOsFile;
  // Opening a FIFO to write normally waits until somebody reads it. With the last argument true
  // the call must come back at once and say so, or the test would hang here.
  EXPECT_EQ(OsCreate(Path("fifo"), OsCreateMode::Keep, file, true).Kind, OsErrorKind::WouldBlock);
  // Opened to be read it is there at once, writer or not.
  ASSERT_FALSE(OsOpenRead(Path("fifo"), file));
  OsFileInfo info;
  ASSERT_FALSE(OsInfoOfFile(file, info));
  EXPECT_EQ(info.Kind, OsFileKind::Pipe);
  OsClose(file);
}

TEST_F(Os, FoldersListTheirNamesOnly) {
  for (const char* name : {"b", "a", ".hidden"}) WriteFileText(Path(name), "");
  std::vector<std::string> names;
  ASSERT_FALSE(OsListFolder(Folder, [&](std::string_view name) { names.emplace_back(name); }));
  // A folder gives its names in no set order, so they are sorted before comparing. The entries "."
  // and ".." must not be among them, while a hidden file must.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "b"}));
}

TEST(OsNames, FolderAndLastName) {
  struct Case {
    const char* Path;
    const char* Folder;
    const char* Name;
  };
  // A name without a slash lies in ".", and the root stays "/" instead of becoming empty. A slash
  // at the end leaves an empty last name: "a/" gives "a" and "".
  const Case cases[] = {
      {"file", ".", "file"}, {"/file", "/", "file"}, {"a/b/c", "a/b", "c"}, {"a/", "a", ""}, {"/", "/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OsFolderOf(c.Path), c.Folder) << c.Path;
    EXPECT_EQ(OsNameOf(c.Path), c.Name) << c.Path;
  }
}

TEST(OsTime, TheSleepLastsUntilItsDeadline) {
  // Times are in nanoseconds, so this is 20 ms ahead. Only waking too early is an error; a busy
  // machine may wake the test later.
  const uint64_t deadline = OsMonotonicNow() + 20000000;
  OsSleepUntil(deadline);
  EXPECT_GE(OsMonotonicNow(), deadline);
  const OsLocalTime now = OsLocalTimeNow();
  EXPECT_GE(now.Month, 1);
  EXPECT_LE(now.Month, 12);
  EXPECT_LT(now.Hour, 24);
  EXPECT_LT(now.Nanosecond, 1000000000u);
  EXPECT_FALSE(OsProgramFolder().empty());
  EXPECT_EQ(OsCurrentFolder(), fs::current_path().string());
}

TEST_F(Os, AChildReadsItsPipeAndItsEndIsReported) {
  OsSpawnRequest request;
  request.Program = "/bin/sh";
  request.Inputs = 1;
  OsChild child;
  // Preparing comes before the arguments are set because it decides which descriptor the child
  // will see, and the command line has to name it. Here it is 3, the first after the three
  // standard ones.
  ASSERT_FALSE(OsPrepareChild(request, child));
  ASSERT_EQ(child.Inputs.size(), 1u);
  ASSERT_EQ(child.Inputs[0].Descriptor, 3);
  // The argument vector reaches it as it is, spaces and quotes and all.
  request.Arguments = {"sh", "-c", "cat <&3 > \"$1\"; exit 7", "sh", Path("what it read")};
  ASSERT_FALSE(OsStartChild(request, child));
  size_t done = 0;
  ASSERT_FALSE(OsWrite(child.Inputs[0].Ours, "through the pipe", 16, done));
  // The shell's cat reads until the end of the pipe, which comes only when the writing end is
  // closed. Waiting for the child before this would leave both waiting for ever.
  OsCloseChildInput(child.Inputs[0]);
  OsChildEnd end;
  ASSERT_FALSE(OsWaitChild(child, end));
  EXPECT_FALSE(end.Signalled);
  EXPECT_EQ(end.Code, 7);
  EXPECT_EQ(ReadFileText(Path("what it read")), "through the pipe");

  request.Inputs = 0;
  // The shell sends the signal to itself. For a child ended by a signal, Code holds the signal's
  // number, 15 for SIGTERM, and not an exit code.
  request.Arguments = {"sh", "-c", "kill -TERM $$"};
  ASSERT_FALSE(OsPrepareChild(request, child));
  ASSERT_FALSE(OsStartChild(request, child));
  ASSERT_FALSE(OsWaitChild(child, end));
  EXPECT_TRUE(end.Signalled);
  EXPECT_EQ(end.Code, 15);

  request.Program = Path("no such program");
  ASSERT_FALSE(OsPrepareChild(request, child));
  // Preparing does not mind a missing program. Starting reports it to the caller as an error, not
  // as a child that ends with some code.
  EXPECT_EQ(OsStartChild(request, child).Kind, OsErrorKind::NotFound);
}

// A wait for a child with a deadline: it returns at the deadline while the child runs,
// at once when an interrupt comes, and with the end once the child is ended.
TEST_F(Os, AWaitForAChildEndsAtItsDeadlineOrOnAnInterrupt) {
  // Signal handlers belong to the whole process and the last step is meant to kill it, so all of
  // this runs in a child. Each exit code from 10 to 18 marks the step that failed.
  ChildResult result = RunInChild([] {
    static std::atomic<int> noted{0};
    OsCatchInterrupts([](int code) { noted.store(code); }, false);
    OsSpawnRequest request;
    request.Program = "/bin/sleep";
    request.Arguments = {"sleep", "30"};
    OsChild child;
    if (OsPrepareChild(request, child) || OsStartChild(request, child)) std::exit(10);
    OsChildEnd end;
    // Starts as true so that the wait has to clear it: reaching the deadline is a success with
    // ended false.
    bool ended = true;
    uint64_t start = OsMonotonicNow();
    if (OsWaitChildUntil(child, end, start + 50000000, ended) || ended) std::exit(11);
    if (OsMonotonicNow() - start < 40000000) std::exit(12);   // waited to the deadline
    // An interrupt (here from ourselves, from another thread) cuts a long wait short.
    std::thread sender([] {
      OsKeepInterruptsOffThisThread();   // so that it lands on the waiting thread
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      kill(getpid(), SIGTERM);
    });
    start = OsMonotonicNow();
    OsError error = OsWaitChildUntil(child, end, start + 20000000000ull, ended);
    sender.join();
    if (error || ended) std::exit(13);
    // 143 is 128 + 15, the shell's way of writing an end by SIGTERM.
    if (noted.load() != 143) std::exit(14);
    // The signal comes after about 50 ms and the deadline is 20 s away, so staying under 5 s shows
    // that the signal ended the wait.
    if (OsMonotonicNow() - start > 5000000000ull) std::exit(15);
    // A second one of the kind, wanted: handled too, not the end of the process.
    OsWantSecondInterrupt(true);
    // The sender has been joined, so this is the only thread left to take the signal, and it is
    // handled before kill returns. Only then may the next line withdraw the wish.
    kill(getpid(), SIGTERM);
    OsWantSecondInterrupt(false);
    OsKillChild(child);
    if (OsWaitChildUntil(child, end, OsMonotonicNow() + 5000000000ull, ended) || !ended) std::exit(16);
    if (!end.Signalled || end.Code != SIGKILL) std::exit(17);
    // Unwanted, the second one ends the process by its default course.
    kill(getpid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::exit(18);
  });
  // Success is death by the signal. An ordinary exit means that a step failed, or that the process
  // outlived the last signal and reached 18.
  EXPECT_FALSE(result.Exited) << "exit code " << result.ExitCode;
}

}  // namespace
