// The installed tree and the Debian package: every file in its place, the program run
// from there, from another folder, finding its data by itself, the metadata and the
// package as their own checkers want them, and the licences.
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

const int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
const std::string AppId = XMAS_APP_ID;
const std::string DesktopEntry = "share/applications/" + AppId + ".desktop";
const std::string ScreenSaverEntry = "share/applications/screensavers/" + AppId + ".desktop";
const std::string Metadata = "share/metainfo/" + AppId + ".metainfo.xml";

// What an installation holds, relative to its prefix.
std::vector<std::string> InstalledFiles() {
  std::vector<std::string> files = {
      "games/xmasdemo",
      XMAS_PROGRAM_FROM_LAUNCHER,
      "bin/linktool",
      "share/games/xmasdemo/INTRO.DAT",
      "share/games/xmasdemo/BRIMWEL.DAT",
      DesktopEntry,
      ScreenSaverEntry,
      Metadata,
      "share/man/man6/xmasdemo.6.gz",
      "share/man/man1/linktool.1.gz",
      "share/doc/xmasdemo/copyright",
      "share/doc/xmasdemo/changelog.Debian.gz",
      "share/lintian/overrides/xmasdemo",
  };
  for (int size : IconSizes) {
    std::string name = std::to_string(size) + "x" + std::to_string(size);
    files.push_back("share/icons/hicolor/" + name + "/apps/" + AppId + ".png");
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

// The whole tree as `cmake --install` puts it under prefix, from build.
void Install(const std::string& prefix, const std::string& build = XMAS_BUILD_DIR) {
  ProgramResult result = RunProgram(XMAS_CMAKE_COMMAND, {"--install", build, "--prefix", prefix});
  ASSERT_TRUE(result.Exited && result.ExitCode == 0) << Describe(result);
}

// The value of key in a desktop entry's text, without the string escapes of its format.
std::string DesktopValue(const std::string& entry, const std::string& key) {
  for (const std::string& line : SplitLines(entry)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value;
    for (size_t i = key.size() + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        char next = line[++i];
        value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
      } else {
        value += line[i];
      }
    }
    return value;
  }
  return "";
}

// The arguments of an Exec value as a launcher splits them: %% a literal % anywhere, as
// GLib reads it; quoted or bare, with \ " ` $ escaped inside quotes.
std::vector<std::string> ExecArguments(const std::string& exec) {
  std::vector<std::string> arguments;
  std::string current;
  bool inside = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      current += exec[++i];
      inside = true;
    } else if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = inside = true;
    } else if (c == ' ') {
      if (inside) arguments.push_back(current);
      current.clear();
      inside = false;
    } else {
      current += c;
      inside = true;
    }
  }
  EXPECT_FALSE(quoted) << "a quote left open in " << exec;
  if (inside) arguments.push_back(current);
  return arguments;
}

// The output lines of a checker that are errors or warnings.
std::string ErrorsAndWarnings(const std::string& output) {
  std::string found;
  for (const std::string& line : SplitLines(output))
    if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) found += line + "\n";
  return found;
}

std::string Gunzip(const std::string& path) {
  std::string out = MakeTempDirectory("gunzip") + "/text";
  EXPECT_EQ(Shell("gzip -dc '" + path + "' > '" + out + "'"), 0) << path;
  return ReadFileText(out, IfMissing::Empty);
}

// The licence texts of a machine-readable Debian copyright file, by their short names,
// with the format's indentation and empty-line dots taken off.
std::vector<std::pair<std::string, std::string>> CopyrightLicences(const std::string& copyright) {
  std::vector<std::pair<std::string, std::string>> licences;
  std::vector<std::string> lines = SplitLines(copyright);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("License: ", 0) != 0) continue;
    std::string text;
    size_t j = i + 1;
    for (; j < lines.size() && !lines[j].empty() && lines[j][0] == ' '; ++j)
      text += (lines[j] == " ." ? "" : lines[j].substr(1)) + "\n";
    if (!text.empty()) licences.emplace_back(lines[i].substr(9), text);
    i = j - 1;
  }
  return licences;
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
    EXPECT_TRUE(ReadFileBytes(Prefix + "/share/games/xmasdemo/" + data) ==
                ReadFileBytes(std::string(XMAS_BUILD_DIR) + "/" + data))
        << data << " differs from the one built";
  }
}

TEST_F(Installed, ProgramFindsItsDataFromAnotherFolder) { ExpectShowRunsFrom(Prefix + "/games/xmasdemo"); }

TEST_F(Installed, ProgramAndDataMovedTogetherStillFindEachOther) {
  std::string moved = Prefix + "-moved";
  fs::rename(Prefix, moved);
  ExpectShowRunsFrom(moved + "/games/xmasdemo");
}

TEST_F(Installed, LinktoolIsThereAndReadsTheData) {
  ProgramResult result = RunProgram(Prefix + "/bin/linktool", {"check", Prefix + "/share/games/xmasdemo/BRIMWEL.DAT"});
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 0) << Describe(result);
}

// The menu's entry: valid, and its command starts the installed program by its full path,
// which is not on every PATH.
TEST_F(Installed, DesktopEntryIsValidAndStartsTheInstalledProgramWithItsIcon) {
  std::string entry = Prefix + "/" + DesktopEntry;
  ProgramResult valid = RunProgram(Tool("desktop-file-validate"), {entry});
  EXPECT_TRUE(valid.Exited && valid.ExitCode == 0 && valid.Output.empty()) << Describe(valid);
  std::string text = ReadFileText(entry);
  EXPECT_EQ(DesktopValue(text, "Type"), "Application");
  EXPECT_EQ(DesktopValue(text, "Icon"), AppId);
  EXPECT_EQ(DesktopValue(text, "Terminal"), "false");
  EXPECT_EQ(DesktopValue(text, "Categories"), "Game;X-Demo;");
  std::vector<std::string> command = ExecArguments(DesktopValue(text, "Exec"));
  ASSERT_EQ(command.size(), 1u) << DesktopValue(text, "Exec");
  EXPECT_EQ(command[0], Prefix + "/games/xmasdemo");
  ExpectShowRunsFrom(command[0]);
}

TEST_F(Installed, ScreenSaverEntryIsValidAndRunsTheProgramOutOfTheMenus) {
  std::string entry = Prefix + "/" + ScreenSaverEntry;
  ProgramResult valid = RunProgram(Tool("desktop-file-validate"), {entry});
  // A hint that a screen saver is in no menu's main category is what it should be.
  EXPECT_TRUE(valid.Exited && valid.ExitCode == 0) << Describe(valid);
  EXPECT_EQ(valid.Output.find("error:"), std::string::npos) << valid.Output;
  EXPECT_EQ(valid.Output.find("warning:"), std::string::npos) << valid.Output;
  std::string text = ReadFileText(entry);
  // The daemon gives the window in XSCREENSAVER_WINDOW: the plain program is the saver.
  std::vector<std::string> command = ExecArguments(DesktopValue(text, "Exec"));
  ASSERT_EQ(command.size(), 1u) << text;
  EXPECT_EQ(command[0], Prefix + "/games/xmasdemo");
  EXPECT_EQ(DesktopValue(text, "Icon"), AppId);
  EXPECT_EQ(DesktopValue(text, "Categories"), "Screensaver;");
  EXPECT_EQ(DesktopValue(text, "NoDisplay"), "true");
}

// A prefix with spaces, quotes, a dollar, a backquote or a percent sign is
// quoted in the command so that it still names the program.
TEST(InstalledElsewhere, DesktopEntryQuotesAnAwkwardPrefix) {
  for (const char* name : {"with space", "a \"quote\" $HOME `id` 100%"}) {
    SCOPED_TRACE(name);
    std::string prefix = MakeTempDirectory("awkward") + "/" + std::string(name);
    ASSERT_NO_FATAL_FAILURE(Install(prefix));
    std::string entry = prefix + "/" + DesktopEntry;
    ProgramResult valid = RunProgram(Tool("desktop-file-validate"), {entry});
    EXPECT_TRUE(valid.Exited && valid.ExitCode == 0 && valid.Output.empty()) << Describe(valid);
    std::vector<std::string> command = ExecArguments(DesktopValue(ReadFileText(entry), "Exec"));
    ASSERT_EQ(command.size(), 1u) << ReadFileText(entry);
    EXPECT_EQ(command[0], prefix + "/games/xmasdemo");
    EXPECT_EQ(access(command[0].c_str(), X_OK), 0) << command[0];
  }
}

// Valid as AppStream's own checker wants it at its strictest, with nothing overridden.
TEST_F(Installed, AppStreamMetadataValidatesAndNamesTheDesktopEntryAndTheLicences) {
  std::string metadata = Prefix + "/" + Metadata;
  ProgramResult valid = RunProgram(Tool("appstreamcli"), {"validate", "--pedantic", "--no-net", metadata});
  EXPECT_TRUE(valid.Exited && valid.ExitCode == 0) << Describe(valid);
  EXPECT_EQ(ErrorsAndWarnings(valid.Output), "") << valid.Output;
  std::string text = ReadFileText(metadata);
  for (const std::string& expected :
       {"<id>" + AppId + "</id>", "<launchable type=\"desktop-id\">" + AppId + ".desktop</launchable>",
        std::string("<binary>xmasdemo</binary>"), std::string("<metadata_license>CC0-1.0</metadata_license>"),
        std::string("<project_license>MIT AND CC-BY-4.0</project_license>"),
        std::string("<content_rating type=\"oars-1.1\""), std::string("<developer_name>"),
        "<release version=\"" + std::string(XMAS_PROJECT_VERSION) + "\""})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

// The licences: the Debian copyright file in its machine-readable form holds both texts
// whole, the same as the repository's LICENSE; the changelog names this version and the
// configured maintainer.
TEST_F(Installed, CopyrightHoldsBothLicencesAsTheRepositoryDoes) {
  std::string copyright = ReadFileText(Prefix + "/share/doc/xmasdemo/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  std::string licence = ReadFileText(std::string(XMAS_SOURCE_DIR) + "/LICENSE");
  EXPECT_NE(licence.find("SPDX-License-Identifier: MIT AND CC-BY-4.0\n"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& [name, text] : CopyrightLicences(copyright)) {
    names.push_back(name);
    EXPECT_GT(text.size(), 500u) << name;
    EXPECT_NE(licence.find(text), std::string::npos) << name << "'s text differs from LICENSE";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Expat", "CC-BY-4.0"}));
  for (const char* stanza : {"Files: *\nCopyright: 2026 The xmasdemo developers\nLicense: Expat\n",
                             "Files: assets/*\nCopyright: 2026 The xmasdemo developers\nLicense: CC-BY-4.0\n"})
    EXPECT_NE(copyright.find(stanza), std::string::npos) << stanza;

  std::vector<std::string> changelog = SplitLines(Gunzip(Prefix + "/share/doc/xmasdemo/changelog.Debian.gz"));
  ASSERT_GE(changelog.size(), 4u);
  EXPECT_EQ(changelog[0], "xmasdemo (" + std::string(XMAS_PROJECT_VERSION) + "-1) unstable; urgency=medium");
  EXPECT_EQ(changelog.back().rfind(" -- " + std::string(XMAS_MAINTAINER) + "  ", 0), 0u) << changelog.back();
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
  std::string command = "gzip -dc '" + Prefix + "/share/man/man6/xmasdemo.6.gz' | LC_ALL=C.UTF-8 '" + Tool("groff") +
                        "' -man -Tutf8 -P-cbou > '" + folder + "/page' 2>/dev/null";
  ASSERT_EQ(Shell(command), 0);
  std::vector<std::string> page = SplitLines(ReadFileText(folder + "/page"));
  ProgramResult help = RunProgram(Prefix + "/games/xmasdemo", {"--help"});
  ASSERT_TRUE(help.Exited && help.ExitCode == 0) << Describe(help);
  int options = 0;
  for (size_t at = help.Output.find("\n  --"); at != std::string::npos; at = help.Output.find("\n  --", at + 1)) {
    std::string option = help.Output.substr(at + 3, help.Output.find_first_of(" \n", at + 3) - at - 3);
    ++options;
    bool described = false;
    for (const std::string& line : page) described = described || line.rfind("       " + option, 0) == 0;
    EXPECT_TRUE(described) << option << " has no entry in xmasdemo(6)";
  }
  EXPECT_GT(options, 0) << help.Output;
}

TEST_F(Installed, IconsAreSquareTransparentPngsOfEverySize) {
  for (int size : IconSizes) {
    std::string name = std::to_string(size) + "x" + std::to_string(size);
    std::string path = Prefix + "/share/icons/hicolor/" + name + "/apps/" + AppId + ".png";
    std::vector<uint8_t> png = ReadFileBytes(path);
    ASSERT_GE(png.size(), 33u) << path;
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << path;
    EXPECT_EQ(Big32(png, 16), static_cast<uint32_t>(size)) << path;
    EXPECT_EQ(Big32(png, 20), static_cast<uint32_t>(size)) << path;
    EXPECT_EQ(png[24], 8) << path;   // bits a channel
    EXPECT_EQ(png[25], 6) << path;   // red, green, blue, alpha
    if (HaveConvert()) {
      EXPECT_EQ(ConvertToRgb(path).size(), static_cast<size_t>(size) * size * 3) << "ImageMagick cannot read " << path;
    }
  }
}

// The install folders as a packager gives them on the command line: relative ones taken
// as given (not made absolute against the folder cmake runs in), and a place for the
// show's own program that would collide with the launcher, or leave the prefix's tree
// unmovable, refused before anything is built.
TEST(InstallFolders, TakenAsGivenAndTheShowsProgramKeptApart) {
  struct Case {
    std::vector<std::string> Options;
    std::string Expected;   // in the configure's output
  };
  const Case cases[] = {
      {{"-DXMAS_INSTALL_GAMESDIR=bin", "-DXMAS_INSTALL_PROGRAMDIR=lib/xmasdemo"}, "Generating done"},
      {{"-DXMAS_INSTALL_PROGRAMDIR=games"}, "must be a folder of its own"},
      {{"-DXMAS_INSTALL_GAMESDIR=bin", "-DXMAS_INSTALL_PROGRAMDIR=bin/."}, "must be a folder of its own"},
      {{"-DXMAS_INSTALL_PROGRAMDIR="}, "must be a folder of its own"},
      {{"-DXMAS_INSTALL_PROGRAMDIR=/opt/xmasdemo"}, "must be relative to the prefix"},
  };
  for (const Case& c : cases) {
    std::string options;
    for (const std::string& option : c.Options) options += option + " ";
    SCOPED_TRACE(options);
    const std::string build = MakeTempDirectory("install-folders") + "/build";
    std::vector<std::string> arguments = {"-S", XMAS_SOURCE_DIR, "-B", build, "-DXMAS_TESTS=OFF",
                                          "-DXMAS_BENCHMARKS=OFF"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    ProgramResult configured = RunProgram(XMAS_CMAKE_COMMAND, arguments);
    ASSERT_TRUE(configured.Exited);
    const bool good = c.Expected == "Generating done";
    EXPECT_EQ(configured.ExitCode == 0, good) << Describe(configured);
    EXPECT_NE((configured.Output + configured.Errors).find(c.Expected), std::string::npos) << Describe(configured);
    if (good) {
      const std::string cache = ReadFileText(build + "/CMakeCache.txt");
      EXPECT_NE(cache.find("XMAS_INSTALL_GAMESDIR:STRING=bin\n"), std::string::npos);
      EXPECT_NE(cache.find("XMAS_INSTALL_PROGRAMDIR:STRING=lib/xmasdemo\n"), std::string::npos);
    }
  }
}

// A packager's order: the short build of scripts/run, then the install, into a build
// folder of its own. Before that build, a configured folder installs nothing at all
// rather than half a tree.
TEST(ShortBuild, InstallsTheWholeTreeAndAnUnbuiltFolderInstallsNothing) {
  std::string scratch = MakeTempDirectory("short-build");
  std::string build = scratch + "/build";
  ProgramResult configured = RunProgram(
      XMAS_CMAKE_COMMAND, {"-S", XMAS_SOURCE_DIR, "-B", build, "-DXMAS_TESTS=OFF", "-DXMAS_BENCHMARKS=OFF"});
  ASSERT_TRUE(configured.Exited && configured.ExitCode == 0) << Describe(configured);
  std::string early = scratch + "/early";
  ProgramResult refused = RunProgram(XMAS_CMAKE_COMMAND, {"--install", build, "--prefix", early});
  ASSERT_TRUE(refused.Exited);
  EXPECT_NE(refused.ExitCode, 0);
  EXPECT_NE(refused.Errors.find("Nothing was installed"), std::string::npos) << Describe(refused);
  EXPECT_NE(refused.Errors.find("xmas_install_files"), std::string::npos) << Describe(refused);
  EXPECT_FALSE(fs::exists(early)) << "an install that failed left " << early;

  const char* jobs = std::getenv("XMAS_JOBS");
  ProgramLaunch launch;
  launch.Environment = {"XMAS_JOBS=" + std::string(jobs != nullptr ? jobs : "4")};
  ProgramResult built = RunProgram(std::string(XMAS_SOURCE_DIR) + "/scripts/setup", {"--run", build}, "", launch);
  ASSERT_TRUE(built.Exited && built.ExitCode == 0) << Describe(built);
  std::string prefix = scratch + "/usr";
  ASSERT_NO_FATAL_FAILURE(Install(prefix, build));
  ExpectFilesUnder(prefix);
  ExpectShowRunsFrom(prefix + "/games/xmasdemo");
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

  auto field = [&](const std::string& name) {
    ProgramResult result = RunProgram(Tool("dpkg-deb"), {"-f", deb, name});
    EXPECT_TRUE(result.Exited && result.ExitCode == 0) << Describe(result);
    return result.Output;
  };
  EXPECT_EQ(field("Package"), "xmasdemo\n");
  EXPECT_EQ(field("Section"), "games\n");
  std::string depends = field("Depends");
  for (const char* library : {"libsdl2-2.0-0", "libopenmpt0", "zlib1g", "libc6"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from: " << depends;

  EXPECT_EQ(field("Version"), std::string(XMAS_PROJECT_VERSION) + "-1\n");
  EXPECT_EQ(field("Maintainer"), std::string(XMAS_MAINTAINER) + "\n");

  std::string root = MakeTempDirectory("root");
  ProgramResult unpacked = RunProgram(Tool("dpkg"), {"-x", deb, root});
  ASSERT_TRUE(unpacked.Exited && unpacked.ExitCode == 0) << Describe(unpacked);
  ExpectFilesUnder(root + "/usr");
  ExpectShowRunsFrom(root + "/usr/games/xmasdemo");
  // The menu's entry names the program where the package puts it.
  EXPECT_EQ(ExecArguments(DesktopValue(ReadFileText(root + "/usr/" + DesktopEntry), "Exec")),
            std::vector<std::string>{"/usr/games/xmasdemo"});

  // Debian's checker at its strictest: no error and no warning, and none of the faults it
  // found in earlier packages (a mail host, the changelog, the copyright file, a game
  // section without a game, hardening, the compilers' notes) even as a lesser tag. A
  // sanitized build keeps its own checks instead of the checked buffer functions; an
  // unhardened one is not a package to ship.
  if (!XMAS_HARDENED) GTEST_SKIP() << "built with XMAS_HARDEN=OFF: lintian's checks are for the hardened build";
  ProgramResult lint = RunProgram(Tool("lintian"), {"-I", "-E", "--pedantic", "--tag-display-limit", "0", deb});
  ASSERT_TRUE(lint.Exited) << Describe(lint);
  EXPECT_EQ(ErrorsAndWarnings(lint.Output), "") << lint.Output;
  std::vector<std::string> tags = {"bogus-mail-host",     "no-changelog",        "no-copyright-file",
                                   "package-section-games-but-contains-no-game", "hardening-no-bindnow",
                                   "hardening-no-relro",  "hardening-no-pie",    "binary-has-unneeded-section"};
  if (XMAS_FORTIFIED) tags.push_back("hardening-no-fortify-functions");
  for (const std::string& tag : tags)
    EXPECT_EQ(lint.Output.find(tag), std::string::npos) << tag << " in:\n" << lint.Output;
}

}  // namespace
