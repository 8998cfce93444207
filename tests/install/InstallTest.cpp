// The installed tree and the Debian package: every file in its place, and the program
// run from there, from another folder, finding its data by itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/Shell.h"

namespace {

namespace fs = std::filesystem;

// Checks an installation by using it. The file list gives what must exist and not be empty under a
// prefix, and the same list and the same trial run serve both the tree made by `cmake --install`
// and the one unpacked from the Debian package. Each fixture test installs into a fresh prefix of
// its own, so it may move that tree without disturbing another. The remaining tests pass the
// installed desktop entry, metadata, manual pages and icons to outside tools or read their bytes.
const int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// What an installation holds, relative to its prefix.
std::vector<std::string> InstalledFiles() {
  std::vector<std::string> files = {
      "bin/xmasdemo",
      "bin/linktool",
      "share/xmasdemo/INTRO.DAT",
      "share/xmasdemo/BRIMWEL.DAT",
      "share/applications/xmasdemo.desktop",
      "share/metainfo/xmasdemo.metainfo.xml",
      "share/man/man6/xmasdemo.6.gz",
      "share/man/man1/linktool.1.gz",
  };
  // Size 16 gives share/icons/hicolor/16x16/apps/xmasdemo.png. With the eight names above and one
  // icon for each of the eight sizes, the list holds 16 files.
  for (int size : IconSizes) {
    std::string name = std::to_string(size) + "x" + std::to_string(size);
    files.push_back("share/icons/hicolor/" + name + "/apps/xmasdemo.png");
  }
  return files;
}

// A program named as a shell would find it.
std::string Tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The bound includes the end of the text, so an empty last entry is still tried; an empty entry
  // gives the bare name, looked up in the current folder. With "/usr/bin:/bin" (13 characters) the
  // starts are 0 and 9, then 14 ends the loop.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  ADD_FAILURE() << name << " is not installed (scripts/setup installs it)";
  // ADD_FAILURE does not leave the function, so the caller still gets a path; since nothing should
  // be there, running it cannot pass for the tool.
  return "/nonexistent/" + name;
}

std::string Describe(const ProgramResult& result) {
  return "exit " + std::to_string(result.ExitCode) + "\n" + result.Output + result.Errors;
}

// The whole tree as `cmake --install` puts it under prefix.
void Install(const std::string& prefix) {
  ProgramResult result = RunProgram(XMAS_CMAKE_COMMAND, {"--install", XMAS_BUILD_DIR, "--prefix", prefix});
  // A fatal assertion returns from this function alone, so a caller that must stop too has to wrap
  // the call.
  ASSERT_TRUE(result.Exited && result.ExitCode == 0) << Describe(result);
}

// The installed program, headless, started in an empty folder of its own with no
// --data: through the title card, the logo and the village to the end.
void ExpectShowRunsFrom(const std::string& program) {
  std::string folder = MakeTempDirectory("elsewhere");
  // The trace name is relative and the last argument is the folder the program starts in, so the
  // trace is read back from that folder below.
  ProgramResult result = RunProgram(
      program, {"--headless", "--no-sound-card", "--keys", "100,2000", "--trace", "show.trace"}, folder);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 0) << Describe(result);
  std::vector<std::string> trace = SplitLines(ReadFileText(folder + "/show.trace", IfMissing::Empty));
  bool village = false;
  for (const std::string& line : trace) village = village || line.find(" scene main") != std::string::npos;
  EXPECT_TRUE(village) << "the show never reached the village";
  // This has to come before back(), which is undefined on an empty vector.
  ASSERT_FALSE(trace.empty());
  EXPECT_NE(trace.back().find(" exit 0"), std::string::npos) << trace.back();
}

void ExpectFilesUnder(const std::string& prefix) {
  for (const std::string& file : InstalledFiles()) {
    fs::path path = fs::path(prefix) / file;
    // The error code keeps a missing file from throwing, so the loop goes on to report the others.
    // On failure file_size gives the largest value, not 0, so it is is_regular_file that catches a
    // missing file and the size check only an empty one.
    std::error_code failure;
    EXPECT_TRUE(fs::is_regular_file(path, failure)) << path;
    EXPECT_GT(fs::file_size(path, failure), 0u) << path;
  }
}

// Reads four bytes, highest first, as PNG stores its numbers: 00 00 01 00 gives 256. The casts
// come before the shifts because a byte would otherwise widen to a signed int. The caller must
// make sure that at + 3 is inside the vector.
uint32_t Big32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    Prefix = MakeTempDirectory("prefix") + "/usr";
    // Carries a failed install out of the helper as a fatal failure of SetUp, and GoogleTest then
    // skips the test body.
    ASSERT_NO_FATAL_FAILURE(Install(Prefix));
  }
  std::string Prefix;
};

TEST_F(Installed, PutsEveryFileInItsPlace) {
  ExpectFilesUnder(Prefix);
  for (const char* data : {"INTRO.DAT", "BRIMWEL.DAT"}) {
    // Compared inside EXPECT_TRUE, so a mismatch prints the file's name and not its whole content.
    EXPECT_TRUE(ReadFileBytes(Prefix + "/share/xmasdemo/" + data) ==
                ReadFileBytes(std::string(XMAS_BUILD_DIR) + "/" + data))
        << data << " differs from the one built";
  }
}

TEST_F(Installed, ProgramFindsItsDataFromAnotherFolder) { ExpectShowRunsFrom(Prefix + "/bin/xmasdemo"); }

TEST_F(Installed, ProgramAndDataMovedTogetherStillFindEachOther) {
  std::string moved = Prefix + "-moved";
  // The old prefix is gone after this, so a data path fixed at install time would no longer lead
  // anywhere.
  fs::rename(Prefix, moved);
  ExpectShowRunsFrom(moved + "/bin/xmasdemo");
}

TEST_F(Installed, LinktoolIsThereAndReadsTheData) {
  ProgramResult result = RunProgram(Prefix + "/bin/linktool", {"check", Prefix + "/share/xmasdemo/BRIMWEL.DAT"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 0) << Describe(result);
}

TEST_F(Installed, DesktopEntryIsValidAndStartsTheProgramWithItsIcon) {
  std::string entry = Prefix + "/share/applications/xmasdemo.desktop";
  ProgramResult valid = RunProgram(Tool("desktop-file-validate"), {entry});
  // The exit code alone is not enough: anything the validator prints to its output fails the entry
  // too.
  EXPECT_TRUE(valid.Exited && valid.ExitCode == 0 && valid.Output.empty()) << Describe(valid);
  std::vector<std::string> lines = SplitLines(ReadFileText(entry));
  // Gives the text after "key=" on the first line that starts with it, so "Exec" does not match a
  // "TryExec=" line. A missing key gives an empty string, which equals none of the values expected
  // below.
  auto value = [&](const std::string& key) {
    for (const std::string& line : lines)
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return std::string();
  };
  EXPECT_EQ(value("Type"), "Application");
  EXPECT_EQ(value("Exec"), "xmasdemo");
  EXPECT_EQ(value("Icon"), "xmasdemo");
  EXPECT_EQ(value("Terminal"), "false");
  EXPECT_EQ(value("Categories"), "Game;X-Demo;");
}

TEST_F(Installed, AppStreamMetadataIsValidAndLaunchesTheDesktopEntry) {
  std::string metadata = Prefix + "/share/metainfo/xmasdemo.metainfo.xml";
  // The component keeps the program's plain name, as its desktop entry does, rather
  // than a reversed domain name we do not have.
  ProgramResult valid = RunProgram(Tool("appstreamcli"), {"validate", "--no-net", "--override=cid-desktopapp-is-not-rdns=info", metadata});
  EXPECT_TRUE(valid.Exited && valid.ExitCode == 0) << Describe(valid);
  std::string text = ReadFileText(metadata);
  EXPECT_NE(text.find("<launchable type=\"desktop-id\">xmasdemo.desktop</launchable>"), std::string::npos);
  EXPECT_NE(text.find("<binary>xmasdemo</binary>"), std::string::npos);
}

TEST_F(Installed, ManualPagesFormatWithoutWarnings) {
  for (const char* page : {"man6/xmasdemo.6.gz", "man1/linktool.1.gz"}) {
    std::string path = Prefix + "/share/man/" + page;
    std::string warnings = MakeTempDirectory("man") + "/warnings";
    // The formatted page is thrown away and only groff's error stream is kept, because a page can
    // draw warnings while groff still exits with 0.
    std::string command = "gzip -dc '" + path + "' | LC_ALL=C.UTF-8 '" + Tool("groff") +
                          "' -man -ww -Tutf8 > /dev/null 2> '" + warnings + "'";
    EXPECT_EQ(Shell(command), 0) << page;
    EXPECT_EQ(ReadFileText(warnings), "") << page;
  }
}

TEST_F(Installed, ManualPageDescribesEveryOptionTheProgramHas) {
  std::string folder = MakeTempDirectory("man-text");
  // The -P-cbou part tells the terminal driver to leave out colour escapes, overstriking and
  // underlining, so that the page is plain text whose line starts can be compared.
  std::string command = "gzip -dc '" + Prefix + "/share/man/man6/xmasdemo.6.gz' | LC_ALL=C.UTF-8 '" + Tool("groff") +
                        "' -man -Tutf8 -P-cbou > '" + folder + "/page' 2>/dev/null";
  ASSERT_EQ(Shell(command), 0);
  std::vector<std::string> page = SplitLines(ReadFileText(folder + "/page"));
  ProgramResult help = RunProgram(Prefix + "/bin/xmasdemo", {"--help"});
  ASSERT_TRUE(help.Exited && help.ExitCode == 0) << Describe(help);
  int options = 0;
  for (size_t at = help.Output.find("\n  --"); at != std::string::npos; at = help.Output.find("\n  --", at + 1)) {
    // The match begins at the newline, so at + 3 skips it and the two spaces. For "\n  --seed N"
    // found at 40, the option starts at 43, the space is at 49, and the length is 49 - 40 - 3 = 6:
    // "--seed".
    std::string option = help.Output.substr(at + 3, help.Output.find_first_of(" \n", at + 3) - at - 3);
    ++options;
    bool described = false;
    // Seven spaces are the indent of an entry's first line on the formatted page; an option merely
    // mentioned within a sentence does not count.
    for (const std::string& line : page) described = described || line.rfind("       " + option, 0) == 0;
    EXPECT_TRUE(described) << option << " has no entry in xmasdemo(6)";
  }
  // Without this, a help text laid out differently would yield no options and the test would pass
  // with nothing compared.
  EXPECT_GT(options, 0) << help.Output;
}

TEST_F(Installed, IconsAreSquareTransparentPngsOfEverySize) {
  for (int size : IconSizes) {
    std::string name = std::to_string(size) + "x" + std::to_string(size);
    std::string path = Prefix + "/share/icons/hicolor/" + name + "/apps/xmasdemo.png";
    std::vector<uint8_t> png = ReadFileBytes(path);
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of
    // data, 4 of checksum. The fixed offsets read below, up to 25, all lie inside them.
    ASSERT_GE(png.size(), 33u) << path;
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << path;
    // Width is at offset 16 and height at 20, so both equal to the folder's size also proves the
    // icon square.
    EXPECT_EQ(Big32(png, 16), static_cast<uint32_t>(size)) << path;
    EXPECT_EQ(Big32(png, 20), static_cast<uint32_t>(size)) << path;
    EXPECT_EQ(png[24], 8) << path;   // bits a channel
    EXPECT_EQ(png[25], 6) << path;   // red, green, blue, alpha
    if (HaveConvert()) {
      // Three bytes a pixel: a 16 by 16 icon must decode to 768 bytes.
      EXPECT_EQ(ConvertToRgb(path).size(), static_cast<size_t>(size) * size * 3) << "ImageMagick cannot read " << path;
    }
  }
}

// The package of the build, made by cpack into a scratch folder and unpacked into a
// scratch root as dpkg would install it. One case: cpack first brings the build tree
// up to date, which must not run twice at once.
TEST(Package, DebDependsOnItsLibrariesHoldsTheTreeAndRunsUnpacked) {
  std::string out = MakeTempDirectory("deb");
  ProgramResult made = RunProgram(
      XMAS_CPACK_COMMAND, {"-G", "DEB", "--config", std::string(XMAS_BUILD_DIR) + "/CPackConfig.cmake", "-B", out});
  ASSERT_TRUE(made.Exited && made.ExitCode == 0) << Describe(made);
  std::string deb;
  for (const auto& entry : fs::directory_iterator(out))
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  ASSERT_FALSE(deb.empty()) << "cpack made no .deb in " << out;

  // A lambda that returns a value cannot use ASSERT, so a failed query is recorded and its output
  // returned all the same. That output keeps its final newline, which the comparisons below
  // include.
  auto field = [&](const std::string& name) {
    ProgramResult result = RunProgram(Tool("dpkg-deb"), {"-f", deb, name});
    EXPECT_TRUE(result.Exited && result.ExitCode == 0) << Describe(result);
    return result.Output;
  };
  EXPECT_EQ(field("Package"), "xmasdemo\n");
  EXPECT_EQ(field("Section"), "games\n");
  std::string depends = field("Depends");
  // Searched as part of the text, because a version bound may follow each name in the field.
  for (const char* library : {"libsdl2-2.0-0", "libopenmpt0", "zlib1g", "libc6"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from: " << depends;

  std::string root = MakeTempDirectory("root");
  // With -x dpkg only unpacks the files: it registers nothing, runs no package scripts and needs
  // no superuser rights.
  ProgramResult unpacked = RunProgram(Tool("dpkg"), {"-x", deb, root});
  ASSERT_TRUE(unpacked.Exited && unpacked.ExitCode == 0) << Describe(unpacked);
  ExpectFilesUnder(root + "/usr");
  ExpectShowRunsFrom(root + "/usr/bin/xmasdemo");
}

}  // namespace
