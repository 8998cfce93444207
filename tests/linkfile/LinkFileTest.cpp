// Link file lookups: names, the last entry of a name, positions, and the lines a
// failed lookup ends the program with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "linkfile/FileAccess.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "support/Files.h"
#include "support/ForkRun.h"
#include "support/LinkFixture.h"
#include "support/PlainFilesTest.h"

namespace {

class LinkFile : public PlainFilesTest {
 protected:
  LinkFile() : PlainFilesTest("link") {}
  // Writes the link file and gives its (absolute) name.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = Dir + "/" + name;
    WriteFileBytes(path, bytes);
    return path;
  }
};

std::vector<uint8_t> Filled(size_t count, uint8_t first) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i * 3);
  return bytes;
}

const std::vector<uint8_t> Module = Filled(300, 9);

// The bytes OpenDatafile leaves the handle at, and the position it is at.
struct Opened {
  std::vector<uint8_t> Bytes;
  uint32_t Position;
};

Opened OpenAndRead(const std::string& link, const std::string& name, uint16_t count) {
  Opened opened;
  uint16_t handle = NoHandle;
  EXPECT_EQ(OpenDatafile(handle, link, name), 0);
  EXPECT_EQ(DosSeek(handle, 1, 0, 0, opened.Position), 0);
  opened.Bytes.assign(count, 0);
  EXPECT_EQ(ReadFile(handle, opened.Bytes.data(), count), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  return opened;
}

TEST(UpperString, TurnsOnlyAToZIntoCapitals) {
  struct Case { std::string Text, Upper; };
  const Case cases[] = {
      {"anim1.pcx", "ANIM1.PCX"}, {"ANIM1.PCX", "ANIM1.PCX"}, {"", ""}, {"az", "AZ"},
      {"`{@[", "`{@["},                              // the neighbours of a-z and A-Z
      {"\xE4\xF6\xFC\xE5", "\xE4\xF6\xFC\xE5"},      // accented letters stay
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {std::string(300, 'q'), std::string(300, 'Q')},
  };
  for (const Case& c : cases) EXPECT_EQ(UpperString(c.Text), c.Upper) << c.Text;
}

TEST_F(LinkFile, FindsEveryDatafileByItsName) {
  const std::vector<LinkFixtureEntry> files = {
      {"INTRO.PCX", Filled(1000, 1)}, {"THEFONT.ZGF", Filled(77, 2)}, {"SCROLL1.TXT", Filled(5, 3)},
      {"ABCDEFGH.TXT", Filled(12, 4)},   // 12 characters: no zero after it
      {"EMPTY.TXT", {}},
  };
  std::vector<uint8_t> bytes = LinkFileBytes(Module, files);
  std::string link = Write("BRIMWEL.DAT", bytes);
  auto length = static_cast<int64_t>(bytes.size());
  EXPECT_EQ(LinkEntryCount(link), files.size());
  int64_t start = static_cast<int64_t>(Module.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const LinkFixtureEntry& file = files[i];
    auto entry = static_cast<uint16_t>(i + 1);
    SCOPED_TRACE(file.Name);
    EXPECT_EQ(LinkEntryName(link, entry), file.Name);
    EXPECT_EQ(LinkEntryOffset(link, entry), length - start);
    EXPECT_EQ(LinkEntrySize(link, entry), static_cast<int32_t>(file.Bytes.size()));
    EXPECT_EQ(DatafileSize(link, file.Name), static_cast<int32_t>(file.Bytes.size()));
    EXPECT_EQ(DatafileOffset(link, file.Name), length - start);
    Opened opened = OpenAndRead(link, file.Name, static_cast<uint16_t>(file.Bytes.size()));
    EXPECT_EQ(opened.Position, static_cast<uint32_t>(start));
    EXPECT_EQ(opened.Bytes, file.Bytes);
    start += static_cast<int64_t>(file.Bytes.size());
  }
}

TEST_F(LinkFile, WantedNamesAreUpperCased) {
  std::string link = Write("A.DAT", LinkFileBytes(Module, {{"ANIM1.PCX", Filled(40, 5)}}));
  for (const char* name : {"anim1.pcx", "Anim1.Pcx", "ANIM1.PCX"}) {
    EXPECT_EQ(DatafileSize(link, name), 40) << name;
    EXPECT_EQ(OpenAndRead(link, name, 40).Bytes, Filled(40, 5)) << name;
  }
}

TEST_F(LinkFile, TheLastEntryOfANameWins) {
  std::string link = Write("D.DAT", LinkFileBytes(Module, {{"SCROLL1.TXT", Filled(10, 1)},
                                                          {"OTHER.TXT", Filled(20, 2)},
                                                          {"SCROLL1.TXT", Filled(30, 3)},
                                                          {"LAST.TXT", Filled(40, 4)}}));
  EXPECT_EQ(DatafileSize(link, "SCROLL1.TXT"), 30);
  EXPECT_EQ(DatafileOffset(link, "scroll1.txt"), LinkEntryOffset(link, 3));
  EXPECT_NE(LinkEntryOffset(link, 1), LinkEntryOffset(link, 3));
  EXPECT_EQ(OpenAndRead(link, "SCROLL1.TXT", 30).Bytes, Filled(30, 3));
}

TEST_F(LinkFile, TheOffsetCountsBackFromTheEnd) {
  // 100 bytes directly before a directory of 3 entries: 100 + 60 + 2.
  std::vector<uint8_t> bytes = LinkFileBytes(Module, {{"ONE.TXT", Filled(7, 1)}, {"TWO.TXT", Filled(9, 2)},
                                                      {"THREE.TXT", Filled(100, 3)}});
  std::string link = Write("O.DAT", bytes);
  EXPECT_EQ(DatafileOffset(link, "THREE.TXT"), 162);
  Opened opened = OpenAndRead(link, "THREE.TXT", 100);
  EXPECT_EQ(opened.Position, bytes.size() - 162);
  EXPECT_EQ(opened.Bytes, Filled(100, 3));
}

TEST_F(LinkFile, TheEmptyNameIsAName) {
  std::string link = Write("E.DAT", RawLinkFileBytes(Filled(50, 1), {{"", 92, 6}, {"X", 92 - 10, 4}}, 2));
  EXPECT_EQ(LinkEntryName(link, 1), "");
  EXPECT_EQ(DatafileSize(link, ""), 6);
  EXPECT_EQ(OpenAndRead(link, "", 6).Bytes, Filled(6, 1));
}

TEST_F(LinkFile, EntriesDoNotLeakHandles) {
  std::vector<LinkFixtureEntry> files;
  for (int i = 0; i < 30; ++i) files.push_back({"F" + std::to_string(i) + ".TXT", Filled(3, static_cast<uint8_t>(i))});
  std::string link = Write("H.DAT", LinkFileBytes(Module, files));
  for (int round = 0; round < 3; ++round)
    for (const LinkFixtureEntry& file : files) ASSERT_EQ(DatafileSize(link, file.Name), 3);
  // While a datafile is open its link file may be asked again.
  uint16_t handle = NoHandle;
  ASSERT_EQ(OpenDatafile(handle, link, "F29.TXT"), 0);
  EXPECT_EQ(DatafileOffset(link, "F29.TXT"), LinkEntryOffset(link, 30));
  uint8_t bytes[3] = {};
  ReadFile(handle, bytes, 3);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), Filled(3, 29));
  EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(LinkFile, ReadOnlyLinkFilesOpen) {
  std::string link = Write("R.DAT", LinkFileBytes(Module, {{"A.TXT", Filled(8, 1)}}));
  bool locked = MakeUnwritable(link);
  EXPECT_EQ(DatafileSize(link, "A.TXT"), 8);
  EXPECT_EQ(OpenAndRead(link, "A.TXT", 8).Bytes, Filled(8, 1));
  MakeWritable(link);
  if (!locked) GTEST_SKIP() << "this file system cannot make a file unwritable";
}

TEST_F(LinkFile, DirectoriesThatLieReadOnlyWhatIsThere) {
  // A count far beyond the file, entries pointing before and after it: nothing breaks,
  // the values simply come from wherever the positions land.
  const std::vector<std::vector<uint8_t>> files = {
      RawLinkFileBytes(Filled(10, 1), {}, 60000),
      RawLinkFileBytes(Filled(10, 1), {{"A", 1000000, 50}, {"B", -5, 70000}}, 2),
      RawLinkFileBytes({}, {}, 1),
      {7},
      {},
  };
  int n = 0;
  for (const std::vector<uint8_t>& bytes : files) {
    std::string link = Write("LIE" + std::to_string(n++) + ".DAT", bytes);
    uint16_t count = LinkEntryCount(link);
    for (uint32_t entry = 0; entry <= 3 && entry <= count + 1u; ++entry) {
      EXPECT_LE(LinkEntryName(link, static_cast<uint16_t>(entry)).size(), 12u);
      LinkEntryOffset(link, static_cast<uint16_t>(entry));
      LinkEntrySize(link, static_cast<uint16_t>(entry));
    }
  }
  std::string lying = Write("LIE.DAT", files[1]);
  EXPECT_EQ(DatafileOffset(lying, "A"), 1000000);
  EXPECT_EQ(DatafileSize(lying, "B"), 70000);
  uint16_t handle = NoHandle;
  EXPECT_EQ(OpenDatafile(handle, lying, "A"), 0);   // before the start: reads nothing
  uint8_t byte = 0xAB;
  EXPECT_EQ(ReadFile(handle, &byte, 1), 0);
  EXPECT_EQ(byte, 0xAB);
  CloseFile(handle);
  EXPECT_EQ(OpenDatafile(handle, lying, "B"), 0);   // past the end: reads nothing
  byte = 0xAB;
  EXPECT_EQ(ReadFile(handle, &byte, 1), 0);
  EXPECT_EQ(byte, 0xAB);
  CloseFile(handle);
}

// Positions that fall before the start of the file hold no bytes: what an entry
// operation reads there is 0, not whatever the file begins with.
TEST_F(LinkFile, PositionsBeforeTheStartReadAsZero) {
  struct Case {
    const char* What;
    std::vector<uint8_t> Bytes;
    uint16_t Count;
    uint16_t Entries;   // how many entries lie wholly before the start
  };
  const std::vector<Case> cases = {
      {"one byte", {'A'}, 0, 2},
      {"a count beyond the file", RawLinkFileBytes(TextBytes("ABCDEFGHIJKLMNOP"), {}, 60000), 60000, 2},
      {"one entry and no room for it", RawLinkFileBytes({}, {}, 1), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string link = Write("ZERO.DAT", c.Bytes);
    EXPECT_EQ(LinkEntryCount(link), c.Count);
    for (uint16_t entry = 1; entry <= c.Entries; ++entry) {
      EXPECT_EQ(LinkEntryName(link, entry), "") << entry;
      EXPECT_EQ(LinkEntryOffset(link, entry), 0) << entry;
      EXPECT_EQ(LinkEntrySize(link, entry), 0) << entry;
    }
  }
}

// 20 x N is a 16-bit product: a count of 3277 puts the directory 4 bytes before the
// count, not 65,540.
TEST_F(LinkFile, TheDirectoryArithmeticIs16Bit) {
  std::vector<uint8_t> bytes = Filled(70000, 1);
  const std::vector<uint8_t> tail = TextBytes("WXYZ");
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  bytes.push_back(3277 & 0xFF);
  bytes.push_back(3277 >> 8);
  std::string link = Write("WRAP.DAT", bytes);
  ASSERT_EQ(LinkEntryCount(link), 3277);
  EXPECT_EQ(LinkEntryName(link, 1), "WXYZ\xCD\x0C");   // the rest of the field lies past the end
  // Entry 3278 is 20 x 3277 = 65,540 bytes on, which wraps to 4: the count itself.
  EXPECT_EQ(LinkEntryName(link, 3278), "\xCD\x0C");
}

// A count of 65,535 where a directory of three ends (as 0xFF bytes over its count would
// make it): the 16-bit steps come round to the three entries last, so each is found as
// the one that lies there, and the lookups take a handful of opens and reads, not one
// of each for every entry.
TEST_F(LinkFile, ACountOf65535IsLookedUpThroughOneHandle) {
  std::vector<uint8_t> bytes = LinkFileBytes(Filled(70000, 5), {{"A.TXT", Filled(10, 1)},
                                                                 {"B.TXT", Filled(20, 2)},
                                                                 {"C.TXT", Filled(30, 3)}});
  bytes[bytes.size() - 2] = 0xFF;
  bytes[bytes.size() - 1] = 0xFF;
  const std::string link = Write("BRIMWEL.DAT", bytes);
  ASSERT_EQ(LinkEntryCount(link), 65535);
  struct Case {
    const char* Name;
    uint16_t Entry;   // the last entry of that name under the 16-bit steps
    int32_t Size;
  };
  for (const Case& c : {Case{"A.TXT", 65533, 10}, Case{"B.TXT", 65534, 20}, Case{"C.TXT", 65535, 30}}) {
    EXPECT_EQ(LinkEntryName(link, c.Entry), c.Name);
    const DosHostCalls before = DosHostCallCount();
    EXPECT_EQ(DatafileSize(link, c.Name), c.Size) << c.Name;
    const DosHostCalls after = DosHostCallCount();
    EXPECT_LE(after.Opens - before.Opens, 8u) << c.Name;
    EXPECT_LE(after.Reads - before.Reads, 100u) << c.Name;
    EXPECT_EQ(DatafileOffset(link, c.Name), LinkEntryOffset(link, c.Entry)) << c.Name;
  }
  ChildResult result = RunInChild([&] { DatafileSize(link, "thefont.zgf"); });
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Output, "Datafile THEFONT.ZGF not found in linkfile " + link + "\r\n");
}

TEST_F(LinkFile, NameFieldsEndAtTheirFirstZero) {
  const std::vector<uint8_t> body = Filled(64, 1);
  const int32_t length = 64 + 3 * 20 + 2;
  std::string link = Write("Z.DAT", RawLinkFileBytes(body, {{std::string("\0HIDDEN.TXT", 11), length - 20, 4},
                                                            {std::string("AB\0CD", 5), length - 24, 6},
                                                            {"ABCDEFGH.TXT", length - 30, 8}}, 3));
  EXPECT_EQ(LinkEntryName(link, 1), "");
  EXPECT_EQ(LinkEntryName(link, 2), "AB");
  EXPECT_EQ(LinkEntryName(link, 3), "ABCDEFGH.TXT");   // the offset's bytes follow it
  EXPECT_EQ(DatafileSize(link, ""), 4);
  EXPECT_EQ(DatafileSize(link, "ab"), 6);
  EXPECT_EQ(DatafileSize(link, "abcdefgh.txt"), 8);
  EXPECT_EQ(OpenAndRead(link, "ABCDEFGH.TXT", 8).Bytes, std::vector<uint8_t>(body.begin() + 30, body.begin() + 38));
  // Only what lies before the first zero is the name; a longer wanted name never
  // matches, even when the field holds its start.
  for (const std::string& name : {std::string("ABCDEFGH.TXTX"), std::string("HIDDEN.TXT"), std::string("AB\0CD", 5)}) {
    ChildResult result = RunInChild([&] { DatafileSize(link, name); });
    EXPECT_EQ(result.ExitCode, 1) << name;
    EXPECT_EQ(result.Output.rfind("Datafile ", 0), 0u) << name;
  }
}

// Link files whose last bytes are noise: every entry operation reads what lies at its
// positions and nothing else, and a datafile that its directory names opens wherever the
// entry says. The sanitizer build sees any read or write outside a buffer.
TEST_F(LinkFile, NoisyDirectoriesNeverTripTheReader) {
  uint32_t seed = 1712;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> bytes(next(400));
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(next(4) == 0 ? 0 : next(256));
    if (bytes.size() >= 2 && round % 2 == 0) {   // a count that fits, now and then
      bytes[bytes.size() - 2] = static_cast<uint8_t>(next(static_cast<uint32_t>(bytes.size() / 20 + 1)));
      bytes.back() = 0;
    }
    std::string link = Write("NOISE.DAT", bytes);
    const uint16_t count = LinkEntryCount(link);
    EXPECT_EQ(count, bytes.size() < 2 ? 0 : bytes[bytes.size() - 2] | bytes.back() << 8);
    const auto length = static_cast<int64_t>(bytes.size());
    for (uint32_t entry = 1; entry <= count && entry <= 25; ++entry) {
      auto number = static_cast<uint16_t>(entry);
      // 20 x N and 20 x (i - 1) are 16-bit products.
      const int64_t directory = length - 2 - ((20 * count) & 0xFFFF);
      const int64_t at = directory + ((20 * (entry - 1)) & 0xFFFF);
      std::string name = LinkEntryName(link, number);
      ASSERT_LE(name.size(), 12u);
      if (at >= 0 && at < length) {
        std::string field(bytes.begin() + at, bytes.begin() + std::min<int64_t>(at + 12, length));
        EXPECT_EQ(name, field.substr(0, field.find('\0')));
      } else {
        EXPECT_EQ(name, "");
      }
      // Bytes past the end of the file, or before its start, read as 0.
      auto little32 = [&](int64_t position) {
        uint32_t value = 0;
        for (int64_t k = 0; k < 4 && position >= 0 && position + k < length; ++k)
          value |= static_cast<uint32_t>(bytes[static_cast<size_t>(position + k)]) << (8 * k);
        return static_cast<int32_t>(value);
      };
      const int32_t offset = LinkEntryOffset(link, number);
      EXPECT_EQ(offset, little32(at + 12));
      EXPECT_EQ(LinkEntrySize(link, number), little32(at + 16));
      // OpenDatafile walks the directory with relative moves, which keep step with the
      // entries only where its reads find their bytes: in a directory inside the file.
      if (directory >= 0 && !name.empty() && UpperString(name) == name) {
        Opened opened = OpenAndRead(link, name, 4);
        if (entry == count) {   // the last entry: no later one of its name can win
          EXPECT_EQ(opened.Position, static_cast<uint32_t>(length - offset));
        }
      }
    }
  }
}

TEST_F(LinkFile, UnreadableEntriesReadAsZero) {
  const std::string missing = Dir + "/MISSING.DAT";
  EXPECT_EQ(LinkEntryCount(missing), 0);
  EXPECT_EQ(LinkEntryName(missing, 1), "");
  EXPECT_EQ(LinkEntryOffset(missing, 1), 0);
  EXPECT_EQ(LinkEntrySize(missing, 1), 0);
}

// Every way a lookup ends the program, with its line and exit code.
TEST_F(LinkFile, FailedLookupsEndTheProgramWithTheirLine) {
  std::string good = Write("GOOD.DAT", LinkFileBytes(Module, {{"ANIM1.PCX", Filled(4, 1)}, {"Anim2.pcx", Filled(4, 2)}}));
  std::string none = Write("NONE.DAT", LinkFileBytes(Module, {}));
  std::string empty = Write("EMPTY.DAT", {});
  std::string folder = Dir + "/FOLDER.DAT";
  std::filesystem::create_directory(folder);
  std::string missing = Dir + "/MISSING.DAT";
  enum Operation { Open, Size, Offset };
  struct Case {
    Operation Call;
    std::string Link, Name, Line;
  };
  auto notFound = [](const std::string& name, const std::string& link) {
    return "Datafile " + name + " not found in linkfile " + link + "\r\n";
  };
  const std::vector<Case> cases = {
      {Open, good, "anim3.pcx", notFound("ANIM3.PCX", good)},
      {Size, good, "anim3.pcx", notFound("ANIM3.PCX", good)},
      {Offset, good, "anim3.pcx", notFound("ANIM3.PCX", good)},
      // Stored names are not upper-cased: a lower-case entry is never found.
      {Open, good, "Anim2.pcx", notFound("ANIM2.PCX", good)},
      {Size, good, "anim2.pcx", notFound("ANIM2.PCX", good)},
      {Size, good, "ANIM1.PCXX", notFound("ANIM1.PCXX", good)},
      {Open, good, "ANIM1.PCX ", notFound("ANIM1.PCX ", good)},
      {Size, none, "ANIM1.PCX", notFound("ANIM1.PCX", none)},
      {Open, none, "ANIM1.PCX", notFound("ANIM1.PCX", none)},
      {Offset, empty, "X", notFound("X", empty)},
      {Open, missing, "INTRO.PCX", "Error when opening linkfile: File not found\r\n"},
      {Open, Dir + "/NOWHERE/INTRO.DAT", "INTRO.PCX", "Error when opening linkfile: Path not found\r\n"},
      {Open, folder, "INTRO.PCX", "Error when opening linkfile: Access denied\r\n"},
      {Size, missing, "intro.pcx", notFound("INTRO.PCX", missing)},
      {Offset, missing, "INTRO.PCX", notFound("INTRO.PCX", missing)},
      {Size, "missing.dat", "INTRO.PCX", notFound("INTRO.PCX", "missing.dat")},   // named as passed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Link + " " + c.Name);
    ChildResult result = RunInChild([&] {
      uint16_t handle = NoHandle;
      if (c.Call == Open) OpenDatafile(handle, c.Link, c.Name);
      if (c.Call == Size) DatafileSize(c.Link, c.Name);
      if (c.Call == Offset) DatafileOffset(c.Link, c.Name);
    });
    EXPECT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, c.Line);
  }
}

TEST_F(LinkFile, UnreadableLinkFilesAreAccessDenied) {
  std::string link = Write("SECRET.DAT", LinkFileBytes(Module, {{"A.TXT", Filled(8, 1)}}));
  std::filesystem::permissions(link, std::filesystem::perms::none);
  chmod(Dir.c_str(), 0755);   // the folder itself may be searched
  ChildResult result = RunInChild([&] {
    if (!ActAsAnUnprivilegedUser()) _exit(98);
    uint16_t handle = NoHandle;
    OpenDatafile(handle, link, "A.TXT");
  });
  if (result.ExitCode == 98) GTEST_SKIP() << "the superuser reads every file and cannot become another user";
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Output, "Error when opening linkfile: Access denied\r\n");
}

}  // namespace
