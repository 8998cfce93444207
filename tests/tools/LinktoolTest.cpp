// linktool, run as a program: packing, listing, extracting and checking link files, and
// what it says when it cannot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "linkfile/FileAccess.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "support/Files.h"
#include "support/LinkFixture.h"
#include "support/RunProgram.h"

namespace {

// RunTool changes the folder before the tool starts, so this path has to hold from any folder.
const std::string Tool = std::string(XMAS_BUILD_DIR) + "/linktool";

// Runs linktool in `folder` with the arguments.
ProgramResult RunTool(const std::string& folder, const std::vector<std::string>& arguments) {
  // The folder becomes the tool's current one, so the tests can name their files relative to it.
  return RunProgram(Tool, arguments, folder);
}

// Repeatable filler: the same seed gives the same bytes, so a test can call it again instead of
// keeping a copy. The byte comes from bits 16 to 23 because the low bits of such a generator
// repeat after a few steps. Seed 1 becomes 0x41C67EA6, so its first byte is 0xC6.
std::vector<uint8_t> Noise(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// Gives each test a fresh folder. A failed ASSERT can leave a test before its CloseFile, so the
// handles are closed in TearDown, ahead of removing the folder they point into.
class Linktool : public ::testing::Test {
 protected:
  void SetUp() override { Dir = MakeTempDirectory("linktool"); }
  void TearDown() override {
    DosCloseAll();
    RemoveDirectory(Dir);
  }
  // Hands the name back so that a file can be written right inside an argument list.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFileBytes(Dir + "/" + name, bytes);
    return name;
  }
  std::string Dir;
};

// Packs once, then reads each datafile twice, in this process through the link file functions and
// by running extract, so the writer is held to both readers.
TEST_F(Linktool, PackedFilesReadBackThroughTheShowsOwnCode) {
  const std::vector<uint8_t> module = Noise(2000, 1);
  struct File { std::string Path, Name; std::vector<uint8_t> Bytes; };
  std::filesystem::create_directory(Dir + "/art");
  // Path is what pack is given and Name what it must store: upper case, without the folder. The
  // entries cover a file too long for one 16-bit read, an empty one, and a name of exactly 12
  // characters, the longest accepted.
  const std::vector<File> files = {
      {"art/Talviks.pcx", "TALVIKS.PCX", Noise(70000, 2)},
      {"scroll1.txt", "SCROLL1.TXT", Noise(13, 3)},
      {"empty.txt", "EMPTY.TXT", {}},
      {"ABCDEFGH.ZGF", "ABCDEFGH.ZGF", Noise(300, 4)},
  };
  std::vector<std::string> arguments = {"pack", "OUT.DAT", Put("song.mod", module)};
  for (const File& file : files) arguments.push_back(Put(file.Path, file.Bytes));
  ProgramResult packed = RunTool(Dir, arguments);
  ASSERT_EQ(packed.ExitCode, 0) << packed.Errors;
  EXPECT_EQ(packed.Errors, "");

  const std::string link = Dir + "/OUT.DAT";
  std::vector<uint8_t> whole = ReadFileBytes(link);
  // std::equal below walks the module's full length, so the file has to be at least that long.
  ASSERT_GE(whole.size(), module.size());
  EXPECT_TRUE(std::equal(module.begin(), module.end(), whole.begin())) << "the module starts the file";
  ASSERT_EQ(LinkEntryCount(link), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const File& file = files[i];
    SCOPED_TRACE(file.Name);
    // Entries are numbered from 1, the vector from 0.
    EXPECT_EQ(LinkEntryName(link, static_cast<uint16_t>(i + 1)), file.Name);
    int32_t size = DatafileSize(link, file.Name);
    ASSERT_EQ(size, static_cast<int32_t>(file.Bytes.size()));
    uint16_t handle = NoHandle;
    ASSERT_EQ(OpenDatafile(handle, link, file.Name), 0);
    std::vector<uint8_t> read(file.Bytes.size());
    // ReadFile takes a 16-bit count, so the 70000 bytes go in two reads, 65535 and then 4465. The
    // empty file makes no read at all.
    for (size_t done = 0; done < read.size(); done += 0xFFFF)
      ReadFile(handle, read.data() + done, static_cast<uint16_t>(std::min<size_t>(0xFFFF, read.size() - done)));
    CloseFile(handle);
    EXPECT_EQ(read, file.Bytes);

    // got.bin is written again in each round. The 13-byte file follows the one of 70000, so the
    // comparison also shows that nothing of the longer one is left.
    ProgramResult extracted = RunTool(Dir, {"extract", "OUT.DAT", file.Name, "got.bin"});
    ASSERT_EQ(extracted.ExitCode, 0) << extracted.Errors;
    EXPECT_EQ(ReadFileBytes(Dir + "/got.bin"), file.Bytes);
  }
  // By default the datafile lands under the name asked for.
  ProgramResult byName = RunTool(Dir, {"extract", "OUT.DAT", "scroll1.txt"});
  ASSERT_EQ(byName.ExitCode, 0) << byName.Errors;
  EXPECT_EQ(ReadFileBytes(Dir + "/scroll1.txt"), files[1].Bytes);

  ProgramResult checked = RunTool(Dir, {"check", "OUT.DAT"});
  EXPECT_EQ(checked.ExitCode, 0) << checked.Errors;
  EXPECT_EQ(checked.Errors, "");
}

// A link file written here, independently of the tool, with a duplicate name.
TEST_F(Linktool, ListsAndExtractsALinkFileItDidNotWrite) {
  const std::vector<uint8_t> module = Noise(1500, 7);
  const std::vector<LinkFixtureEntry> files = {
      {"INTRO.PCX", Noise(900, 8)}, {"SCROLL1.TXT", Noise(40, 9)}, {"THEFONT.ZGF", Noise(3000, 10)},
      {"SCROLL1.TXT", Noise(55, 11)},
  };
  std::vector<uint8_t> bytes = LinkFileBytes(module, files);
  Put("SCENE.DAT", bytes);
  const auto length = static_cast<long long>(bytes.size());
  ProgramResult listed = RunTool(Dir, {"list", "SCENE.DAT"});
  ASSERT_EQ(listed.ExitCode, 0) << listed.Errors;
  std::vector<std::string> lines = SplitLines(listed.Output);
  ASSERT_EQ(lines.size(), files.size()) << listed.Output;
  long long start = static_cast<long long>(module.size());
  for (size_t i = 0; i < files.size(); ++i) {
    // An offset counts back from the end of the file. The fixture is 1500 bytes of module, 3995 of
    // datafiles, four 20-byte entries and a 2-byte count, 5577 in all, so the first entry starts
    // at 1500 and has offset 4077.
    long long offset = length - start;
    std::string expected = std::to_string(i + 1) + "\t" + files[i].Name + "\t" + std::to_string(offset) + "\t" +
                           std::to_string(files[i].Bytes.size()) + "\t" + std::to_string(start);
    EXPECT_EQ(lines[i], expected);
    start += static_cast<long long>(files[i].Bytes.size());
  }
  // Index 1 is left out because its name leads to the later entry: asking for SCROLL1.TXT gives
  // the 55 bytes of index 3, not the 40 of index 1.
  for (size_t i : {0u, 2u, 3u}) {
    ProgramResult extracted = RunTool(Dir, {"extract", "SCENE.DAT", files[i].Name, "out.bin"});
    ASSERT_EQ(extracted.ExitCode, 0) << extracted.Errors;
    EXPECT_EQ(ReadFileBytes(Dir + "/out.bin"), files[i].Bytes) << files[i].Name;   // the last SCROLL1.TXT
  }
  ProgramResult checked = RunTool(Dir, {"check", "SCENE.DAT"});
  // A hidden entry is only a remark on standard output; the layout fits, so the exit code stays 0.
  EXPECT_EQ(checked.ExitCode, 0) << checked.Errors;
  EXPECT_NE(checked.Output.find("entry 2 (SCROLL1.TXT) is hidden by entry 4"), std::string::npos) << checked.Output;
}

TEST_F(Linktool, CheckRejectsDirectoriesThatDoNotFit) {
  std::vector<uint8_t> body = Noise(100, 3);
  struct Case { const char* What; std::vector<uint8_t> Bytes; };
  // With one entry the file is 100 + 20 + 2 = 122 bytes, and the directory starts at 100. Offset
  // 62 with size 10 covers 60 to 70 and fits, so in the first two cases the count alone is wrong.
  // Offset 500 starts at -378, offset 30 runs from 92 to 102, and offset -60 starts at 182, past
  // the end.
  const Case cases[] = {
      {"a count larger than the file", RawLinkFileBytes(body, {{"A.TXT", 62, 10}}, 9)},
      {"a count of 65535", RawLinkFileBytes(body, {{"A.TXT", 62, 10}}, 65535)},
      {"an entry starting before the file", RawLinkFileBytes(body, {{"A.TXT", 500, 10}}, 1)},
      {"an entry running into the directory", RawLinkFileBytes(body, {{"A.TXT", 30, 10}}, 1)},
      {"a negative size", RawLinkFileBytes(body, {{"A.TXT", 60, -1}}, 1)},
      {"a negative offset", RawLinkFileBytes(body, {{"A.TXT", -60, 1}}, 1)},
      {"one byte", {4}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Put("BAD.DAT", c.Bytes);
    ProgramResult checked = RunTool(Dir, {"check", "BAD.DAT"});
    EXPECT_EQ(checked.ExitCode, 1);
    EXPECT_NE(checked.Errors, "");
  }
  // Right at the limits it fits: a datafile ending on the directory's first byte.
  Put("EDGE.DAT", RawLinkFileBytes(body, {{"A.TXT", 142, 100}, {"B.TXT", 42, 0}}, 2));
  // Two entries make 142 bytes: A.TXT runs from 0 to 100, and B.TXT, with offset 42, starts at 100
  // and is empty.
  ProgramResult edge = RunTool(Dir, {"check", "EDGE.DAT"});
  EXPECT_EQ(edge.ExitCode, 0) << edge.Errors;
  Put("NONE.DAT", RawLinkFileBytes(body, {}, 0));
  // A count of zero with no entries is a valid link file.
  EXPECT_EQ(RunTool(Dir, {"check", "NONE.DAT"}).ExitCode, 0);
}

// list and extract refuse a count the file cannot hold, as check does, rather than walk
// tens of thousands of entries that are not there.
TEST_F(Linktool, ACountTheFileCannotHoldIsRefusedByEveryCommand) {
  // The count is the last two bytes, low byte first: 57 4F is 0x4F57, or 20311. At 20 bytes an
  // entry plus 2 for the count, that needs 406222 bytes.
  std::vector<uint8_t> claims(2415, 0);
  claims[claims.size() - 2] = 0x57;   // 20,311 entries
  claims[claims.size() - 1] = 0x4F;
  Put("CLAIMS.DAT", claims);
  for (std::vector<std::string> command : {std::vector<std::string>{"list", "CLAIMS.DAT"},
                                           {"check", "CLAIMS.DAT"}, {"extract", "CLAIMS.DAT", "A.TXT", "out"}}) {
    SCOPED_TRACE(command[0]);
    ProgramResult result = RunTool(Dir, command);
    EXPECT_EQ(result.ExitCode, 1);
    // Listed entries are split by tabs, so output without a tab means that no entry was printed.
    EXPECT_EQ(result.Output.find('\t'), std::string::npos) << result.Output;
    EXPECT_NE(result.Errors.find("the count of 20311 entries needs 406222 bytes, more than the file's 2415"),
              std::string::npos) << result.Errors;
  }
  EXPECT_FALSE(std::filesystem::exists(Dir + "/out"));
}

// A directory of more entries than 16-bit steps reach: list shows each entry where the
// show's own lookups find it, though it reads the directory only once.
TEST_F(Linktool, ListShowsWhatTheShowsLookupsFindBeyondSixteenBitSteps) {
  // Entries take 20 bytes: 3276 of them make 65520, which 16 bits still hold, while 3277 make
  // 65540, which wraps to 4. Each entry gets its own name, offset and size, so a line taken from
  // the wrong place shows.
  std::vector<RawLinkEntry> entries;
  for (int i = 0; i < 3300; ++i)
    entries.push_back({"E" + std::to_string(i) + ".TXT", 70000 + i, i});
  Put("WIDE.DAT", RawLinkFileBytes(Noise(100, 5), entries, 3300));
  ProgramResult listed = RunTool(Dir, {"list", "WIDE.DAT"});
  // The offsets written lie beyond the file's 66102 bytes, yet list has to succeed: it refuses a
  // count that cannot fit, not entries that check would reject.
  ASSERT_EQ(listed.ExitCode, 0) << listed.Errors;
  std::vector<std::string> lines = SplitLines(listed.Output);
  ASSERT_EQ(lines.size(), 3300u);
  // The lookups below run in this process and use the bare name, so they need the folder that the
  // tool got as its current one.
  DosSetDataDirectory(Dir);
  const int32_t size = FileSize("WIDE.DAT");
  // The 16-bit count and steps wrap past 3,276 entries: each line still shows what the
  // show finds for that entry (names other than printable ASCII are escaped in the lines).
  for (uint16_t i : {uint16_t{1}, uint16_t{2}, uint16_t{3276}, uint16_t{3277}, uint16_t{3278}, uint16_t{3300}}) {
    SCOPED_TRACE(i);
    std::vector<std::string> fields;
    // Splits the line at its tabs. When no further tab is found, the rest of the line becomes the
    // last field and the loop ends.
    for (size_t start = 0, tab = 0; tab != std::string::npos; start = tab + 1) {
      tab = lines[i - 1u].find('\t', start);
      fields.push_back(lines[i - 1u].substr(start, tab == std::string::npos ? tab : tab - start));
    }
    ASSERT_EQ(fields.size(), 5u);
    const int32_t offset = LinkEntryOffset("WIDE.DAT", i);
    const std::string name = LinkEntryName("WIDE.DAT", i);
    EXPECT_EQ(fields[0], std::to_string(i));
    // A name with a backslash or a character outside printable ASCII is not compared, since its
    // line need not hold it as it is. An empty name passes and is compared.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; })) {
      EXPECT_EQ(fields[1], name);
    }
    EXPECT_EQ(fields[2], std::to_string(offset));
    EXPECT_EQ(fields[3], std::to_string(LinkEntrySize("WIDE.DAT", i)));
    // The start may be below zero here: offset 70000 in 66102 bytes gives -3898.
    EXPECT_EQ(fields[4], std::to_string(static_cast<long long>(size) - offset));
  }
}

TEST_F(Linktool, PackRefusesAndWritesNothing) {
  Put("song.mod", Noise(100, 1));
  Put("a.txt", Noise(10, 2));
  std::filesystem::create_directory(Dir + "/other");
  Put("other/A.TXT", Noise(10, 3));
  Put("thirteen.char", Noise(10, 4));   // 13 characters
  std::filesystem::create_directory(Dir + "/folder");
  // Nobody writes to this pipe, so a tool that opened it for reading would hang, and RunProgram
  // has no time limit to end it.
  ASSERT_EQ(mkfifo((Dir + "/pipe").c_str(), 0600), 0);
  struct Case { const char* What; std::vector<std::string> Arguments; };
  // Names clash by what would be stored, so a.txt and other/A.TXT are duplicates although they are
  // different files. A bad input comes after good ones in several cases, so a refusal has to hold
  // even when earlier inputs were fine.
  const Case cases[] = {
      {"a pipe as input, which would never end", {"pack", "OUT.DAT", "song.mod", "pipe"}},
      {"a pipe as module", {"pack", "OUT.DAT", "pipe", "a.txt"}},
      {"a name over 12 characters", {"pack", "OUT.DAT", "song.mod", "a.txt", "thirteen.char"}},
      {"a duplicate name", {"pack", "OUT.DAT", "song.mod", "a.txt", "other/A.TXT"}},
      {"the same file twice", {"pack", "OUT.DAT", "song.mod", "a.txt", "a.txt"}},
      {"a missing input", {"pack", "OUT.DAT", "song.mod", "a.txt", "missing.txt"}},
      {"a missing module", {"pack", "OUT.DAT", "missing.mod", "a.txt"}},
      {"a folder as input", {"pack", "OUT.DAT", "song.mod", "folder"}},
      {"no module", {"pack", "OUT.DAT"}},
      {"an output in a missing folder", {"pack", "nowhere/OUT.DAT", "song.mod", "a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ProgramResult ran = RunTool(Dir, c.Arguments);
    EXPECT_EQ(ran.ExitCode, 1);
    EXPECT_NE(ran.Errors.find("linktool: "), std::string::npos) << ran.Errors;
    EXPECT_FALSE(std::filesystem::exists(Dir + "/OUT.DAT"));
  }
  // Nothing half-written is left behind either.
  for (const auto& entry : std::filesystem::directory_iterator(Dir))
    EXPECT_EQ(entry.path().filename().string().find("OUT.DAT"), std::string::npos) << entry.path();
  // A refused pack leaves an existing link file as it was.
  Put("OLD.DAT", Noise(50, 9));
  // The missing input must be noticed before the old file is touched; Noise with the same seed
  // supplies the bytes to compare.
  EXPECT_EQ(RunTool(Dir, {"pack", "OLD.DAT", "song.mod", "missing.txt"}).ExitCode, 1);
  EXPECT_EQ(ReadFileBytes(Dir + "/OLD.DAT"), Noise(50, 9));
  // A pack of the module alone has no entries.
  ASSERT_EQ(RunTool(Dir, {"pack", "ALONE.DAT", "song.mod"}).ExitCode, 0);
  std::vector<uint8_t> alone = Noise(100, 1);
  // The module is followed by just the 2-byte count, zero, which makes 102 bytes.
  alone.insert(alone.end(), {0, 0});
  EXPECT_EQ(ReadFileBytes(Dir + "/ALONE.DAT"), alone);
}

TEST_F(Linktool, OtherMistakesAreClearErrors) {
  // Lower.txt is stored as it stands. Lookups turn the name asked for into upper case, so even
  // asking for Lower.txt does not find it.
  Put("SCENE.DAT", LinkFileBytes(Noise(10, 1), {{"A.TXT", Noise(5, 2)}, {"Lower.txt", Noise(5, 3)}}));
  std::filesystem::create_directory(Dir + "/FOLDER.DAT");
  struct Case { const char* What; std::vector<std::string> Arguments; };
  const Case cases[] = {
      {"a name not in the directory", {"extract", "SCENE.DAT", "B.TXT"}},
      {"a stored lower-case name", {"extract", "SCENE.DAT", "Lower.txt"}},
      {"a missing link file", {"list", "MISSING.DAT"}},
      {"a missing link file to check", {"check", "MISSING.DAT"}},
      {"a missing link file to extract from", {"extract", "MISSING.DAT", "A.TXT"}},
      {"a folder", {"list", "FOLDER.DAT"}},
      {"an unknown command", {"squash", "SCENE.DAT"}},
      {"too few arguments", {"extract", "SCENE.DAT"}},
      {"too many arguments", {"list", "SCENE.DAT", "more"}},
      {"nothing at all", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ProgramResult ran = RunTool(Dir, c.Arguments);
    EXPECT_EQ(ran.ExitCode, 1);
    EXPECT_NE(ran.Errors, "");
  }
  EXPECT_FALSE(std::filesystem::exists(Dir + "/B.TXT"));
  // The layout is sound, but the lower-case entry is unreachable, and check says so.
  ProgramResult checked = RunTool(Dir, {"check", "SCENE.DAT"});
  // An unreachable entry is reported on standard output and does not make check fail.
  EXPECT_EQ(checked.ExitCode, 0) << checked.Errors;
  EXPECT_NE(checked.Output.find("entry 2 (Lower.txt) holds lower-case letters"), std::string::npos) << checked.Output;
  ProgramResult help = RunTool(Dir, {"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  for (const char* command : {"pack", "list", "extract", "check"}) EXPECT_NE(help.Output.find(command), std::string::npos);
}

// The file layer takes names of at most 254 characters; a link file deep in folders
// is still read, as the path typed at the shell names it.
TEST_F(Linktool, LinkFilesDeepInFoldersAreRead) {
  // Four letters and six times 51 characters make 310, so the path is over the limit even without
  // the test's folder, while each folder name stays at 50.
  std::string deep = "deep";
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
  std::filesystem::create_directories(Dir + "/" + deep);
  const std::vector<uint8_t> text = Noise(30, 5);
  Put(deep + "/SCENE.DAT", LinkFileBytes(Noise(20, 4), {{"A.TXT", text}}));
  const std::string link = deep + "/SCENE.DAT";
  // Guards the test itself: with a shorter path the commands below would prove nothing about the
  // limit.
  ASSERT_GT((Dir + "/" + link).size(), 254u);
  ProgramResult listed = RunTool(Dir, {"list", link});
  ASSERT_EQ(listed.ExitCode, 0) << listed.Errors;
  EXPECT_EQ(SplitLines(listed.Output).size(), 1u) << listed.Output;
  ProgramResult checked = RunTool(Dir, {"check", link});
  EXPECT_EQ(checked.ExitCode, 0) << checked.Errors;
  EXPECT_EQ(checked.Output.rfind(link + ": 1 entries", 0), 0u) << checked.Output;   // named as typed
  ProgramResult extracted = RunTool(Dir, {"extract", link, "A.TXT", "a.bin"});
  ASSERT_EQ(extracted.ExitCode, 0) << extracted.Errors;
  EXPECT_EQ(ReadFileBytes(Dir + "/a.bin"), text);
  // Up and out of a folder, as a shell path may go.
  std::filesystem::create_directory(Dir + "/side");
  // Run from side, the path first climbs out and then goes down the same long way.
  ProgramResult climbed = RunTool(Dir + "/side", {"list", "../" + link});
  EXPECT_EQ(climbed.ExitCode, 0) << climbed.Errors;
  ProgramResult missing = RunTool(Dir, {"list", deep + "/NONE.DAT"});
  EXPECT_EQ(missing.ExitCode, 1);
  // The whole message is compared, so the error has to give the path as typed, not a shortened or
  // rewritten form.
  EXPECT_EQ(missing.Errors, "linktool: " + deep + "/NONE.DAT: File not found\n");
}

TEST_F(Linktool, ExtractRefusesAnEntryOutsideTheFile) {
  const std::vector<uint8_t> body = Noise(100, 3);
  // The file is 142 bytes long. A.TXT would start at 142 - 5000 = -4858, while B.TXT, with offset
  // 142, starts at 0 and holds the first ten bytes. A bad entry must not keep a good one from
  // being extracted.
  Put("LIE.DAT", RawLinkFileBytes(body, {{"A.TXT", 5000, 10}, {"B.TXT", 142, 10}}, 2));
  ProgramResult ran = RunTool(Dir, {"extract", "LIE.DAT", "A.TXT"});
  EXPECT_EQ(ran.ExitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(Dir + "/A.TXT"));
  ProgramResult fine = RunTool(Dir, {"extract", "LIE.DAT", "B.TXT"});
  EXPECT_EQ(fine.ExitCode, 0) << fine.Errors;
  EXPECT_EQ(ReadFileBytes(Dir + "/B.TXT"), std::vector<uint8_t>(body.begin(), body.begin() + 10));
}

}  // namespace

namespace {

// A tool that only reads and writes link files has no business with a window or a
// sound library; the layers keep it that way.
TEST(LinktoolLinks, NeitherTheWindowLibraryNorTheModuleLibrary) {
  // ldd also lists the libraries that other libraries bring in, so an indirect link would show up
  // too.
  ProgramResult ldd = RunProgram("/usr/bin/ldd", {Tool});
  ASSERT_TRUE(ldd.Exited);
  ASSERT_EQ(ldd.ExitCode, 0) << ldd.Errors;
  // Finding the C library shows that the output is a real list; without it, the two absences below
  // could come from empty output.
  EXPECT_NE(ldd.Output.find("libc.so"), std::string::npos) << ldd.Output;
  EXPECT_EQ(ldd.Output.find("libSDL2"), std::string::npos) << ldd.Output;
  EXPECT_EQ(ldd.Output.find("libopenmpt"), std::string::npos) << ldd.Output;
  // The program itself does link both, so the look above can see them.
  ProgramResult demo = RunProgram("/usr/bin/ldd", {XMASDEMO_BINARY});
  EXPECT_NE(demo.Output.find("libSDL2"), std::string::npos) << demo.Output;
  EXPECT_NE(demo.Output.find("libopenmpt"), std::string::npos) << demo.Output;
}

}  // namespace
