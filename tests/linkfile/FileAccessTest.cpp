// The file layer: DOS handles over host files, error codes and their texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "linkfile/FileAccess.h"
#include "platform/BackEnd.h"
#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "support/Files.h"
#include "support/ForkRun.h"
#include "support/LinkFixture.h"
#include "support/PlainFilesTest.h"

namespace {

class FileAccess : public PlainFilesTest {
 protected:
  FileAccess() : PlainFilesTest("files") {}
  void TearDown() override {
    // A test may take the folder's rights away; they come back so that it can go.
    std::error_code ignored;
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, ignored);
    PlainFilesTest::TearDown();
  }
  std::string Path(const std::string& name) const { return Dir + "/" + name; }
};

std::vector<uint8_t> Counting(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// Where a handle's file position is now.
uint32_t PositionOf(uint16_t handle) {
  uint32_t position = 0xDEADBEEF;
  EXPECT_EQ(DosSeek(handle, 1, 0, 0, position), 0);
  return position;
}

TEST(ErrorText, GivesTheTextOfEachCode) {
  struct Case { int16_t Code; const char* Text; };
  const Case cases[] = {
      {0, "Ok"}, {2, "File not found"}, {3, "Path not found"}, {5, "Access denied"},
      {6, "Invalid handle"}, {8, "Not enough memory"}, {10, "Invalid environment"},
      {11, "Invalid format"}, {18, "No more files"}, {152, "Drive not ready"},
      {1, "Unknown error"}, {4, "Unknown error"}, {12, "Unknown error"}, {150, "Unknown error"},
      {151, "Unknown error"}, {-1, "Unknown error"}, {32767, "Unknown error"}, {9, "Unknown error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.Code), c.Text) << "code " << c.Code;
}

TEST(DosErrorFromHost, MapsHostErrorsToDosCodes) {
  struct Case { OsErrorKind Kind; uint16_t Code; };
  const Case cases[] = {
      {OsErrorKind::NotFound, 2},     {OsErrorKind::NotAFolder, 3},  {OsErrorKind::NameTooLong, 3},
      {OsErrorKind::LinkLoop, 3},     {OsErrorKind::AccessDenied, 5}, {OsErrorKind::IsAFolder, 5},
      {OsErrorKind::ReadOnly, 5},     {OsErrorKind::Busy, 5},         {OsErrorKind::BadHandle, 6},
      {OsErrorKind::TooManyOpen, 4},  {OsErrorKind::NoMemory, 8},     {OsErrorKind::DeviceFault, 152},
      {OsErrorKind::Exists, 31},      {OsErrorKind::NoSpace, 31},     {OsErrorKind::Other, 31},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorFromHost(OsErrorOf(c.Kind)), c.Code) << static_cast<int>(c.Kind);
}

TEST_F(FileAccess, FailedOpensGiveTheirCodesAndNoHandle) {
  WriteFileBytes(Path("plain.txt"), Counting(4));
  std::filesystem::create_directory(Path("folder"));
  struct Case { std::string Name; int16_t Code; };
  const Case cases[] = {
      {"MISSING.TXT", 2},
      {"NOWHERE/PLAIN.TXT", 3},
      {"PLAIN.TXT/INSIDE", 3},
      {Path("nowhere/plain.txt"), 3},
      {"FOLDER", 5},              // a directory is not a file
      {Path("folder"), 5},
      {"", 2},
      {"../" + std::filesystem::path(Dir).filename().string() + "/plain.txt", 3},   // out of the data folder
      {"FOLDER/", 3},
  };
  for (const Case& c : cases) {
    uint16_t handle = 1234;
    EXPECT_EQ(OpenFile(handle, c.Name), c.Code) << c.Name;
    EXPECT_EQ(handle, NoHandle) << c.Name;
  }
}

TEST_F(FileAccess, NamesOfMoreThan254CharactersFailWithoutHarm) {
  const std::string barely(254, 'A');   // host allows 255 for one name: simply missing
  uint16_t handle = 0;
  EXPECT_EQ(OpenFile(handle, barely), 2);
  for (size_t length : {255u, 256u, 4096u, 100000u}) {
    handle = 0;
    EXPECT_EQ(OpenFile(handle, std::string(length, 'A')), 3) << length;
    EXPECT_EQ(handle, NoHandle);
    EXPECT_EQ(FileSize(std::string(length, 'A')), -1);
  }
}

TEST_F(FileAccess, DosNamesAreFoundWhateverTheCase) {
  std::filesystem::create_directory(Path("Sub"));
  WriteFileBytes(Path("intro.dat"), TextBytes("lower"));
  WriteFileBytes(Path("Sub/Scroll1.Txt"), TextBytes("mixed"));
  WriteFileBytes(Path("BOTH.TXT"), TextBytes("upper"));
  WriteFileBytes(Path("both.txt"), TextBytes("lower"));
  // Every letter folds, the last of the alphabet too; nothing beyond the letters does.
  WriteFileBytes(Path("abcdefghijklmnopqrstuvwxyz"), TextBytes("alphabet"));
  WriteFileBytes(Path("[at]"), TextBytes("brackets"));
  struct Case { const char* Name; const char* Content; };
  const Case cases[] = {
      {"INTRO.DAT", "lower"}, {"intro.dat", "lower"}, {"Intro.Dat", "lower"},
      {"SUB\\SCROLL1.TXT", "mixed"}, {"sub/scroll1.txt", "mixed"}, {"SUB/../INTRO.DAT", "lower"},
      {"./SUB//SCROLL1.TXT", "mixed"},
      {"BOTH.TXT", "upper"}, {"both.txt", "lower"},   // an exact match comes first
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "alphabet"}, {"abcdefghijklmnopqrstuvwxyZ", "alphabet"},
      {"[AT]", "brackets"},
  };
  for (const Case& c : cases) {
    uint16_t handle = NoHandle;
    ASSERT_EQ(OpenFile(handle, c.Name), 0) << c.Name;
    char text[16] = {};
    EXPECT_EQ(ReadFile(handle, text, 15), 0);
    EXPECT_STREQ(text, c.Content) << c.Name;
    EXPECT_EQ(CloseFile(handle), 0);
    EXPECT_EQ(FileSize(c.Name), static_cast<int32_t>(std::strlen(c.Content))) << c.Name;
  }
  EXPECT_EQ(DosHostPath("SUB/SCROLL1.TXT"), Dir + "/Sub/Scroll1.Txt");
  // '{' and '@' sit beside the letters: they are no letters' other case.
  uint16_t handle = NoHandle;
  EXPECT_EQ(OpenFile(handle, "{AT]"), DosFileNotFound);
  EXPECT_EQ(OpenFile(handle, "[@T]"), DosFileNotFound);
}

// The entry of exactly that name is the one opened even when it cannot be: a name that
// fails to open is not taken as another case of the name.
TEST_F(FileAccess, AnExactEntryThatFailsIsNotTradedForAnotherCase) {
  std::filesystem::create_symlink(Path("nowhere.txt"), Path("gone.txt"));
  WriteFileBytes(Path("GONE.TXT"), TextBytes("other case"));
  std::filesystem::create_directory(Path("pics"));
  WriteFileBytes(Path("PICS"), TextBytes("other case"));
  struct Case { const char* Name; int16_t Code; };
  // Another case of the name finds the first in byte order: the capitals, which open.
  const Case cases[] = {{"gone.txt", 2}, {"GONE.TXT", 0}, {"Gone.Txt", 0},
                        {"pics", 5},     {"PICS", 0},     {"Pics", 0}};
  for (const Case& c : cases) {
    uint16_t handle = NoHandle;
    EXPECT_EQ(OpenFile(handle, c.Name), c.Code) << c.Name;
    if (c.Code != 0) {
      EXPECT_EQ(handle, NoHandle) << c.Name;
      continue;
    }
    char text[16] = {};
    EXPECT_EQ(ReadFile(handle, text, 15), 0);
    EXPECT_STREQ(text, "other case") << c.Name;
    EXPECT_EQ(CloseFile(handle), 0);
  }
}

TEST_F(FileAccess, NamesWithoutDataFolderAreInTheCurrentFolder) {
  WriteFileBytes(Path("here.txt"), TextBytes("x"));
  DosSetDataDirectory("");
  std::string before = std::filesystem::current_path().string();
  std::filesystem::current_path(Dir);
  EXPECT_EQ(FileSize("HERE.TXT"), 1);
  std::filesystem::current_path(before);
}

TEST_F(FileAccess, ReadOnlyFilesOpenForReading) {
  WriteFileBytes(Path("locked.dat"), Counting(40));
  bool locked = MakeUnwritable(Path("locked.dat"));
  uint16_t handle = NoHandle;
  ASSERT_EQ(OpenFile(handle, "LOCKED.DAT"), 0);
  uint8_t bytes[40] = {};
  EXPECT_EQ(ReadFile(handle, bytes, 40), 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 40), Counting(40));
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(FileSize("LOCKED.DAT"), 40);
  MakeWritable(Path("locked.dat"));
  if (!locked) GTEST_SKIP() << "this file system cannot make a file unwritable";
}

TEST_F(FileAccess, UnreadableFilesAreAccessDenied) {
  WriteFileBytes(Path("secret.dat"), Counting(4));
  chmod(Path("secret.dat").c_str(), 0);
  chmod(Dir.c_str(), 0755);   // the folder itself may be searched
  ChildResult child = RunInChild([] {
    if (!ActAsAnUnprivilegedUser()) _exit(98);
    uint16_t handle = 0;
    int16_t code = OpenFile(handle, "SECRET.DAT");
    std::printf("%d %u %d", code, handle, FileSize("SECRET.DAT"));
    std::fflush(stdout);
    _exit(0);
  });
  if (child.ExitCode == 98) GTEST_SKIP() << "the superuser reads every file and cannot become another user";
  ASSERT_EQ(child.ExitCode, 0);
  EXPECT_EQ(child.Output, "5 65535 -1");   // the code, the handle left, the size
}

TEST_F(FileAccess, PipesAreRefusedRatherThanWaitedOn) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  uint16_t handle = 0;
  EXPECT_EQ(OpenFile(handle, "PIPE"), 5);
  EXPECT_EQ(handle, NoHandle);
}

TEST_F(FileAccess, ShortReadsAreNotReportedAndLeaveTheRestAlone) {
  WriteFileBytes(Path("ten.bin"), Counting(10));
  uint16_t handle = NoHandle;
  ASSERT_EQ(OpenFile(handle, "TEN.BIN"), 0);
  std::vector<uint8_t> destination(128, 0xEE);
  EXPECT_EQ(ReadFile(handle, destination.data(), 128), 0);
  std::vector<uint8_t> expected = Counting(10);
  expected.resize(128, 0xEE);
  EXPECT_EQ(destination, expected);
  std::vector<uint8_t> again(16, 0x55);
  EXPECT_EQ(ReadFile(handle, again.data(), 16), 0);   // at the end: nothing, and no error
  EXPECT_EQ(again, std::vector<uint8_t>(16, 0x55));
  EXPECT_EQ(ReadFile(handle, again.data(), 0), 0);
  EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(FileAccess, DosReadReportsWhatItReallyRead) {
  WriteFileBytes(Path("ten.bin"), Counting(10));
  uint16_t handle = NoHandle;
  ASSERT_EQ(DosOpen("TEN.BIN", 0, handle), 0);
  uint8_t bytes[20];
  uint16_t got = 99;
  EXPECT_EQ(DosRead(handle, bytes, 4, got), 0);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(DosRead(handle, bytes, 20, got), 0);
  EXPECT_EQ(got, 6);
  EXPECT_EQ(DosRead(handle, bytes, 20, got), 0);
  EXPECT_EQ(got, 0);
}

TEST_F(FileAccess, SeeksMoveAndReportNothing) {
  WriteFileBytes(Path("data.bin"), Counting(100));
  uint16_t handle = NoHandle;
  ASSERT_EQ(OpenFile(handle, "DATA.BIN"), 0);
  SeekFile(handle, 50);
  EXPECT_EQ(PositionOf(handle), 50u);
  SeekFileRelative(handle, -2);
  EXPECT_EQ(PositionOf(handle), 48u);
  uint8_t byte = 0;
  ReadFile(handle, &byte, 1);
  EXPECT_EQ(byte, Counting(100)[48]);
  SeekFileRelative(handle, 10);
  EXPECT_EQ(PositionOf(handle), 59u);
  // The position is 32 bits wide and wraps: before the start is far past the end,
  // where a read gets nothing and reports nothing.
  SeekFileRelative(handle, -1000);
  EXPECT_EQ(PositionOf(handle), static_cast<uint32_t>(59 - 1000));
  byte = 0x77;
  EXPECT_EQ(ReadFile(handle, &byte, 1), 0);
  EXPECT_EQ(byte, 0x77);
  SeekFileRelative(handle, 1000);   // and wraps back
  EXPECT_EQ(PositionOf(handle), 59u);
  SeekFile(handle, -5);
  EXPECT_EQ(PositionOf(handle), 0xFFFFFFFBu);
  EXPECT_EQ(ReadFile(handle, &byte, 1), 0);
  EXPECT_EQ(byte, 0x77);
  // Past the end is no error; a read there gets nothing.
  SeekFile(handle, 500);
  EXPECT_EQ(PositionOf(handle), 500u);
  byte = 0x77;
  EXPECT_EQ(ReadFile(handle, &byte, 1), 0);
  EXPECT_EQ(byte, 0x77);
  uint32_t end = 0;
  EXPECT_EQ(DosSeek(handle, 2, 0xFFFF, 0xFFFF, end), 0);   // -1 from the end
  EXPECT_EQ(end, 99u);
  EXPECT_EQ(DosSeek(handle, 3, 0, 0, end), 1);
  EXPECT_EQ(CloseFile(handle), 0);
}

// Reads go through a buffer of the handle's own: whatever the mix of reads and seeks,
// and across the buffer's edges, each read gives the file's bytes at the position, and
// what lies past the end leaves the destination as it was.
TEST_F(FileAccess, ReadsGiveTheFileAtTheirPositionAcrossTheBuffer) {
  const std::vector<uint8_t> file = Counting(200000);
  WriteFileBytes(Path("big.bin"), file);
  struct Step {
    int32_t Seek;   // -1: read on from where the last read ended
    uint16_t Count;
  };
  const Step steps[] = {
      {0, 10},      {-1, 20},         {65530, 20},   {-1, 65535}, {65536 * 2 - 3, 65535},
      {100, 1},     {99, 2},          {199990, 100}, {-1, 7},     {300000, 5},
      {0, 65535},   {-1, 65535},      {-1, 65535},   {-1, 65535}, {131000, 3},
      {131072, 1},  {131071, 2},
  };
  uint16_t handle = NoHandle;
  uint16_t other = NoHandle;
  ASSERT_EQ(OpenFile(handle, "BIG.BIN"), 0);
  ASSERT_EQ(OpenFile(other, "BIG.BIN"), 0);   // a second handle keeps its own place
  uint8_t first = 0;
  ReadFile(other, &first, 1);
  uint64_t at = 0;
  for (const Step& step : steps) {
    if (step.Seek >= 0) {
      SeekFile(handle, step.Seek);
      at = static_cast<uint64_t>(step.Seek);
    }
    std::vector<uint8_t> got(step.Count, 0xEE);
    EXPECT_EQ(ReadFile(handle, got.data(), step.Count), 0);
    std::vector<uint8_t> expected(step.Count, 0xEE);
    for (size_t i = 0; i < step.Count && at + i < file.size(); ++i) expected[i] = file[at + i];
    EXPECT_EQ(got, expected) << "at " << at << ", " << step.Count << " bytes";
    at = std::min<uint64_t>(at + step.Count, std::max<uint64_t>(at, file.size()));
    EXPECT_EQ(PositionOf(handle), static_cast<uint32_t>(at));
  }
  uint8_t second = 0;
  ReadFile(other, &second, 1);
  EXPECT_EQ(first, file[0]);
  EXPECT_EQ(second, file[1]);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(CloseFile(other), 0);
}

// A link file whose count is far larger than the file reads its names from before the
// start, which the 32-bit pointer puts past the end: once a read has found the end there,
// the others ask the host nothing, and a read inside the file still gets its bytes.
TEST_F(FileAccess, ReadsPastTheEndAskTheHostOnce) {
  WriteFileBytes(Path("small.bin"), Counting(100));
  uint16_t handle = NoHandle;
  ASSERT_EQ(OpenFile(handle, "SMALL.BIN"), 0);
  const DosHostCalls before = DosHostCallCount();
  for (int32_t position = -65516; position < 0; position += 20) {
    uint8_t field[12] = {};
    SeekFile(handle, position);
    EXPECT_EQ(ReadFile(handle, field, 12), 0);
    ASSERT_EQ(field[0], 0) << position;
  }
  EXPECT_LE(DosHostCallCount().Reads - before.Reads, 1u);
  uint8_t byte = 0;
  SeekFile(handle, 99);
  ReadFile(handle, &byte, 1);
  EXPECT_EQ(byte, Counting(100)[99]);
  EXPECT_EQ(CloseFile(handle), 0);
}

// A folder's listing serves the case-insensitive lookups for as long as the folder's
// times say that no entry came or went; one that just changed is listed every time, so
// a file made a moment ago is found all the same.
TEST_F(FileAccess, AFolderIsListedAgainOnlyWhenItHasChanged) {
  for (int i = 0; i < 300; ++i) WriteFileBytes(Path("file" + std::to_string(i) + ".bin"), TextBytes("x"));
  WriteFileBytes(Path("intro.dat"), TextBytes("lower"));
  auto openAndClose = [](const char* name) {
    uint16_t handle = NoHandle;
    const int16_t code = OpenFile(handle, name);
    if (code == 0) CloseFile(handle);
    return code;
  };
  // Just made: every inexact name lists the folder.
  uint64_t before = DosHostCallCount().Listings;
  EXPECT_EQ(openAndClose("INTRO.DAT"), 0);
  EXPECT_EQ(openAndClose("INTRO.DAT"), 0);
  EXPECT_EQ(DosHostCallCount().Listings - before, 2u);
  WriteFileBytes(Path("Logo.Pcx"), TextBytes("new"));
  EXPECT_EQ(openAndClose("LOGO.PCX"), 0) << "made right after a listing";

  // Settled an hour ago: listed once, then the listing serves, exact names need none.
  const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Dir.c_str(), anHourAgo, 0), 0);
  before = DosHostCallCount().Listings;
  EXPECT_EQ(openAndClose("INTRO.DAT"), 0);
  EXPECT_EQ(openAndClose("FILE7.BIN"), 0);
  EXPECT_EQ(openAndClose("Logo.Pcx"), 0);
  EXPECT_EQ(openAndClose("NOSUCH.TXT"), 2);
  EXPECT_EQ(DosHostCallCount().Listings - before, 1u);

  // A new entry changes the folder's times: the next lookup lists it again and finds it.
  WriteFileBytes(Path("scroll1.txt"), TextBytes("s"));
  EXPECT_EQ(openAndClose("SCROLL1.TXT"), 0);
  EXPECT_EQ(DosHostCallCount().Listings - before, 2u);
  std::filesystem::remove(Path("intro.dat"));
  EXPECT_EQ(openAndClose("INTRO.DAT"), 2);
}

// However long each call of file work takes, the back end's events are pumped every few
// milliseconds of it (and every 256 calls when the calls are quick), so that a signal or
// the close button is not kept waiting by a load. Only a call that goes to the host can
// be slow: here each read lies outside what the handle's buffer holds.
int Pumps = 0;

TEST_F(FileAccess, SlowFileWorkPumpsTheBackEndsEvents) {
  WriteFileBytes(Path("one.bin"), Counting(200000));
  uint16_t handle = NoHandle;
  ASSERT_EQ(OpenFile(handle, "ONE.BIN"), 0);
  BackEnd counting = NullBackEnd;
  counting.PumpEvents = [] { ++Pumps; };
  const BackEnd& previous = InstalledBackEnd();
  InstallBackEnd(counting);
  Pumps = 0;
  // 20 reads of the host, 5 ms apart: far fewer calls than 256, and 100 ms of work.
  const uint64_t readsBefore = DosHostCallCount().Reads;
  for (int read = 0; read < 20; ++read) {
    uint8_t byte = 0;
    SeekFile(handle, read % 2 == 0 ? 0 : 100000);
    ReadFile(handle, &byte, 1);
    usleep(5000);
  }
  const uint64_t hostReads = DosHostCallCount().Reads - readsBefore;
  const int slowPumps = Pumps;
  // Quick calls, each served from the buffer: a pump every 256 of them.
  Pumps = 0;
  for (int read = 0; read < 1024; ++read) {
    uint8_t byte = 0;
    SeekFile(handle, 100001);
    ReadFile(handle, &byte, 1);
  }
  const int quickPumps = Pumps;
  InstallBackEnd(previous);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(hostReads, 20u);
  EXPECT_GE(slowPumps, 4);
  EXPECT_GE(quickPumps, 2048 / 256);
}

TEST_F(FileAccess, BadHandlesAreInvalid) {
  WriteFileBytes(Path("one.bin"), Counting(1));
  uint16_t handle = NoHandle;
  ASSERT_EQ(OpenFile(handle, "ONE.BIN"), 0);
  EXPECT_GE(handle, 5);
  EXPECT_EQ(CloseFile(handle), 0);
  uint8_t byte = 0;
  for (uint16_t bad : {handle, NoHandle, uint16_t{0}, uint16_t{1}, uint16_t{4}, uint16_t{200}}) {
    EXPECT_EQ(ReadFile(bad, &byte, 1), 6) << bad;
    EXPECT_EQ(CloseFile(bad), 6) << bad;
    uint32_t position = 0;
    EXPECT_EQ(DosSeek(bad, 0, 0, 0, position), 6) << bad;
    SeekFile(bad, 0);   // reports nothing, touches nothing
  }
}

TEST_F(FileAccess, TheHandleTableIsBoundedAndReused) {
  WriteFileBytes(Path("many.bin"), Counting(8));
  std::vector<uint16_t> open;
  for (;;) {
    uint16_t handle = NoHandle;
    int16_t code = OpenFile(handle, "MANY.BIN");
    if (code != 0) {
      EXPECT_EQ(code, 4);
      EXPECT_EQ(handle, NoHandle);
      break;
    }
    open.push_back(handle);
    ASSERT_LT(open.size(), 1000u) << "the handle table never fills";
  }
  EXPECT_GE(open.size(), 8u);   // the show needs a few at once
  for (size_t i = 0; i < open.size(); ++i)
    for (size_t j = i + 1; j < open.size(); ++j) EXPECT_NE(open[i], open[j]);
  // Each handle has its own position.
  uint8_t first = 0, second = 0;
  SeekFile(open[0], 3);
  ReadFile(open[0], &first, 1);
  ReadFile(open[1], &second, 1);
  EXPECT_EQ(first, Counting(8)[3]);
  EXPECT_EQ(second, Counting(8)[0]);
  EXPECT_EQ(CloseFile(open[2]), 0);
  uint16_t again = NoHandle;
  EXPECT_EQ(OpenFile(again, "MANY.BIN"), 0);
  EXPECT_EQ(again, open[2]);
  DosCloseAll();
  EXPECT_EQ(CloseFile(open[0]), 6);
}

TEST_F(FileAccess, AccessModesAreKept) {
  WriteFileBytes(Path("modes.bin"), Counting(8));
  uint16_t handle = NoHandle;
  EXPECT_EQ(DosOpen("MODES.BIN", 3, handle), 12);
  ASSERT_EQ(DosOpen("MODES.BIN", 1, handle), 0);
  uint8_t byte = 0;
  uint16_t got = 0;
  EXPECT_EQ(DosRead(handle, &byte, 1, got), 5);   // written only
  EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(FileAccess, FileSizeOfEachKindOfFile) {
  WriteFileBytes(Path("empty.bin"), {});
  WriteFileBytes(Path("some.bin"), Counting(70000));
  std::filesystem::create_directory(Path("folder"));
  struct Case { const char* Name; int32_t Size; };
  const Case cases[] = {{"EMPTY.BIN", 0}, {"SOME.BIN", 70000}, {"MISSING.BIN", -1}, {"FOLDER", -1},
                        {"NOWHERE/SOME.BIN", -1}};
  for (const Case& c : cases) EXPECT_EQ(FileSize(c.Name), c.Size) << c.Name;
}

TEST_F(FileAccess, FileSizeStaysInSigned32Bits) {
  struct Case { off_t Length; int32_t Size; };
  const Case cases[] = {{0x7FFFFFFF, 0x7FFFFFFF}, {0x80000000LL, -2147483647}, {0xC0000000LL, -2147483647},
                        {0x100000005LL, -2147483647}};   // not 5: the end has no 32-bit position
  for (const Case& c : cases) {
    WriteFileBytes(Path("sparse.bin"), {});
    ASSERT_EQ(truncate(Path("sparse.bin").c_str(), c.Length), 0);   // sparse: no disk taken
    EXPECT_EQ(FileSize("SPARSE.BIN"), c.Size) << c.Length;
  }
}

TEST_F(FileAccess, FileSizeUsesItsOwnHandle) {
  WriteFileBytes(Path("data.bin"), Counting(30));
  uint16_t handle = NoHandle;
  ASSERT_EQ(OpenFile(handle, "DATA.BIN"), 0);
  SeekFile(handle, 7);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(FileSize("DATA.BIN"), 30);   // and closes it each time
  EXPECT_EQ(PositionOf(handle), 7u);
  EXPECT_EQ(CloseFile(handle), 0);
}

}  // namespace
