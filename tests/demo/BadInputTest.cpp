// The real program on damaged or missing data, one row a case, as the README's table of
// bad input lists them: the line it writes, its exit code, no sound left playing and
// the display in the mode the program leaves it in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "demo/ShowData.h"
#include "support/Files.h"
#include "support/FontFixture.h"
#include "support/LinkFixture.h"
#include "support/ModuleFixture.h"
#include "support/PcxFixture.h"
#include "support/RunProgram.h"
#include "support/TraceFile.h"

namespace {

// The made intro picture, whole, for the rows that cut it.
std::vector<uint8_t> IntroPcx() {
  const MadePicture picture = IntroPicture(ShowData{});
  return PcxBytes(picture.Pixels.data(), picture.Palette.data());
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// A header and a palette, no pixel data.
std::vector<uint8_t> PcxOf896Bytes() {
  std::vector<uint8_t> pcx = IntroPcx();
  std::vector<uint8_t> bytes(pcx.begin(), pcx.begin() + 128);
  bytes.insert(bytes.end(), pcx.end() - 768, pcx.end());
  return bytes;
}

std::vector<uint8_t> SmallFont() {
  return FontFileBytes(32, 90, 16, 16, [](int, int column, int row) { return static_cast<uint8_t>((column + row) % 3); });
}

// The main module, cut off inside its patterns or its samples.
std::vector<uint8_t> CutModule(bool inSamples) {
  const ModuleDescription song = SmallModule();
  const ModuleLayout layout = LayoutOf(song);
  return Cut(WriteModule(song), inSamples ? layout.SampleStart[1] + 100 : layout.PatternsEnd - 500);
}

// Four samples of 127 KiB: more than the 300,000 bytes the player has.
std::vector<uint8_t> HugeModule() {
  ModuleDescription song = SmallModule();
  song.Samples.clear();
  for (int i = 0; i < 4; ++i) song.Samples.push_back({130000, Waveform::Saw, 64, 90, 64, true});
  return WriteModule(song);
}

// INTRO.DAT written raw: the made module and picture, then entries as given.
void RawIntro(const std::string& directory, const std::vector<RawLinkEntry>& entries, uint16_t count) {
  std::vector<uint8_t> body = WriteModule(SmallModule());
  std::vector<uint8_t> pcx = IntroPcx();
  body.insert(body.end(), pcx.begin(), pcx.end());
  WriteFileBytes(directory + "/INTRO.DAT", RawLinkFileBytes(body, entries, count));
}

// Size of the raw INTRO.DAT above with n entries: what an entry's offset counts back from.
int32_t RawIntroSize(size_t entries) {
  return static_cast<int32_t>(WriteModule(SmallModule()).size() + IntroPcx().size() + 20 * entries + 2);
}

struct BadInput {
  const char* Name;
  ShowData Data;
  // Changes to the written data, if any.
  std::function<void(const std::string& directory)> Change;
  // What the program writes on standard output and standard error, exactly, and its code.
  std::string Output;
  std::string Errors;
  int Code;
  // The display's last mode switch in the trace ("" none).
  std::string Mode;
  bool Unprivileged = false;
};

void PrintTo(const BadInput& row, std::ostream* out) { *out << row.Name; }

ShowData Missing(const std::string& name) {
  ShowData data;
  data.Missing = name;
  return data;
}

ShowData Replaced(const std::string& name, std::vector<uint8_t> bytes) {
  ShowData data;
  data.Replaced = {{name, std::move(bytes)}};
  return data;
}

ShowData WithMainModule(std::vector<uint8_t> module) {
  ShowData data;
  data.MainModule = std::move(module);
  return data;
}

std::string NotFound(const std::string& datafile, const std::string& linkFile) {
  return "Datafile " + datafile + " not found in linkfile " + linkFile + "\r\n";
}

void Remove(const std::string& path) { std::filesystem::remove(path); }

const std::vector<BadInput>& Rows() {
  // The end of the host's line when a data file is not there.
  const std::string DataHelp = "; --data names the folder that holds INTRO.DAT and BRIMWEL.DAT\n";
  static const std::vector<BadInput> rows = {
      // Data files missing as a whole: the host's check says so before the show starts.
      {"NoIntroDat", {}, [](const std::string& d) { Remove(d + "/INTRO.DAT"); }, "",
       "xmasdemo: the show's data file INTRO.DAT is missing (looked in DIR)" + DataHelp, 1, ""},
      {"NoBrimwelDat", {}, [](const std::string& d) { Remove(d + "/BRIMWEL.DAT"); }, "",
       "xmasdemo: the show's data file BRIMWEL.DAT is missing (looked in DIR)" + DataHelp, 1, ""},
      // Each datafile missing from its link file.
      {"NoIntroPcx", Missing("INTRO.PCX"), {}, NotFound("INTRO.PCX", "INTRO.DAT"), "", 1, "mode 13"},
      {"NoTalviksPcx", Missing("TALVIKS.PCX"), {}, NotFound("TALVIKS.PCX", "BRIMWEL.DAT"), "", 1, "mode 13"},
      {"NoHomverdPcx", Missing("HOMVERD.PCX"), {}, NotFound("HOMVERD.PCX", "BRIMWEL.DAT"), "", 1, "mode 13"},
      {"NoAnim1Pcx", Missing("ANIM1.PCX"), {}, NotFound("ANIM1.PCX", "BRIMWEL.DAT"), "", 1, "mode 13"},
      {"NoTheFontZgf", Missing("THEFONT.ZGF"), {}, NotFound("THEFONT.ZGF", "BRIMWEL.DAT"), "", 1, "mode 13"},
      {"NoScroll1Txt", Missing("SCROLL1.TXT"), {}, NotFound("SCROLL1.TXT", "BRIMWEL.DAT"), "", 1, "mode 13"},
      {"NoScroll2Txt", Missing("SCROLL2.TXT"), {}, NotFound("SCROLL2.TXT", "BRIMWEL.DAT"), "", 1, "mode 13"},
      // Link files too short to hold a directory.
      {"IntroDatOf0Bytes", {}, [](const std::string& d) { WriteFileBytes(d + "/INTRO.DAT", {}); },
       NotFound("INTRO.PCX", "INTRO.DAT"), "", 1, "mode 13"},
      {"IntroDatOf1Byte", {}, [](const std::string& d) { WriteFileBytes(d + "/INTRO.DAT", {0x41}); },
       NotFound("INTRO.PCX", "INTRO.DAT"), "", 1, "mode 13"},
      {"IntroDatOf2Bytes", {}, [](const std::string& d) { WriteFileBytes(d + "/INTRO.DAT", {0x01, 0x00}); },
       NotFound("INTRO.PCX", "INTRO.DAT"), "", 1, "mode 13"},
      // Directories that lie.
      {"CountLargerThanTheFile", {},
       [](const std::string& d) { RawIntro(d, {{"INTRO.PCX", 40000, 40000}}, 60000); },
       NotFound("INTRO.PCX", "INTRO.DAT"), "", 1, "mode 13"},
      {"EntryBeforeTheFilesStart", {},
       [](const std::string& d) { RawIntro(d, {{"INTRO.PCX", RawIntroSize(1) + 5000, 40000}}, 1); },
       "", "", 0, "mode 3"},
      {"EntryPastTheEnd", {}, [](const std::string& d) { RawIntro(d, {{"INTRO.PCX", 10, 40000}}, 1); },
       "", "", 0, "mode 3"},
      // Pictures.
      {"PcxOf0Bytes", Replaced("INTRO.PCX", {}), {}, "Load PCX: Invalid format\r\n", "", 1, "mode 13"},
      {"PcxOf896Bytes", Replaced("INTRO.PCX", PcxOf896Bytes()), {}, "Load PCX: Invalid format\r\n", "", 1, "mode 13"},
      {"PcxCutOffInItsData", Replaced("INTRO.PCX", Cut(IntroPcx(), 5000)), {}, "", "", 0, "mode 3"},
      // The font.
      {"FontOfWidth0",
       Replaced("THEFONT.ZGF", FontFileBytes(32, 90, 0, 16, [](int, int, int) { return uint8_t{1}; })), {},
       "Load Font : Out of Memory\r\n", "", 1, "mode 13"},
      {"FontCutOff", Replaced("THEFONT.ZGF", Cut(SmallFont(), SmallFont().size() / 2)), {}, "", "", 0, "mode 3"},
      // Scroll texts.
      {"ScrollTextOf0Bytes", Replaced("SCROLL1.TXT", {}), {}, "Load ScrollText: Invalid format\r\n", "", 1,
       "mode 13"},
      {"ScrollTextOf1Byte", Replaced("SCROLL1.TXT", {'A'}), {}, "Load ScrollText: Invalid format\r\n", "", 1,
       "mode 13"},
      {"ScrollTextOf70000Bytes", Replaced("SCROLL1.TXT", std::vector<uint8_t>(70000, 'B')), {},
       "Load ScrollText: Invalid format\r\n", "", 1, "mode 13"},
      // The logo's and main scene's module.
      {"ModuleCutOffInItsPatterns", WithMainModule(CutModule(false)), {}, "The module is damaged\r\n", "", 1,
       "mode 13"},
      {"ModuleCutOffInItsSamples", WithMainModule(CutModule(true)), {}, "The module is damaged\r\n", "", 1,
       "mode 13"},
      {"ModuleTooLargeForThePool", WithMainModule(HugeModule()), {}, "Out of memory\r\n", "", 1, "mode 13"},
      // Files the host will not give.
      {"DataFileThatCannotBeRead", {}, [](const std::string& d) { chmod((d + "/BRIMWEL.DAT").c_str(), 0); }, "",
       "xmasdemo: cannot read the show's data file DIR/BRIMWEL.DAT: Permission denied" + DataHelp, 1, "", true},
      {"FolderWhereAFileShouldBe", {},
       [](const std::string& d) {
         Remove(d + "/INTRO.DAT");
         std::filesystem::create_directory(d + "/INTRO.DAT");
       },
       "", "xmasdemo: the show's data file INTRO.DAT is missing (looked in DIR)" + DataHelp, 1, ""},
  };
  return rows;
}

class BadInputTable : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTable, EndsWithItsLineAndCodeAndNothingLeftPlaying) {
  const BadInput& row = GetParam();
  const std::string directory = MakeTempDirectory("bad-input");
  WriteShowData(directory, row.Data);
  if (row.Change) row.Change(directory);
  // The unprivileged user reads the folder and writes the trace in it.
  chmod(directory.c_str(), 0777);
  const std::string trace = directory + "/trace";
  ProgramLaunch launch;
  launch.Unprivileged = row.Unprivileged;
  ProgramResult result =
      RunProgram(XMASDEMO_BINARY,
                 {"--headless", "--data", directory, "--seed", "1225", "--keys", "100,700,2500", "--max-frames",
                  "20000", "--trace", trace},
                 "", launch);
  ASSERT_TRUE(result.Exited) << "killed";
  EXPECT_EQ(result.Output, row.Output);
  std::string errors = row.Errors;
  for (size_t at; (at = errors.find("DIR")) != std::string::npos;) errors.replace(at, 3, directory);
  EXPECT_EQ(result.Errors, errors);
  EXPECT_EQ(result.ExitCode, row.Code);
  const std::vector<TraceLine> lines = ParseTrace(ReadFileText(trace));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().Event, "exit " + std::to_string(row.Code));
  // A module that started is stopped before the end.
  bool playing = false;
  std::string lastMode;
  for (const TraceLine& line : lines) {
    if (line.Event.rfind("module ", 0) == 0) playing = line.Event.substr(line.Event.rfind(' ')) == " 0";
    if (line.Event == "stop") playing = false;
    if (line.Event.rfind("mode ", 0) == 0) lastMode = line.Event;
  }
  EXPECT_FALSE(playing) << "a module was left playing";
  EXPECT_EQ(lastMode, row.Mode);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.Name); });

}  // namespace
