// Music control: StartModule's choices, its result lines and exit code, StopMusic, and
// that every end of the program stops the player.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "music/Music.h"
#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "support/ForkRun.h"
#include "support/ModuleFixture.h"
#include "support/TraceFile.h"

namespace {

// Calls StartModule and StopMusic and judges them by the MusicOn flag, the player's state, the
// sound it renders and the traced events. Where the program is meant to end, the calls run in a
// child process, and the test reads its exit code and what it wrote. MusicOn is global and
// outlives a test, so SetUp and TearDown both set it to true. TraceLines closes the trace and does
// not reopen it, so it comes last in a test.
class MusicTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that method, so it has to be checked for
    // here.
    if (HasFatalFailure()) return;
    MusicOn = true;
  }
  void TearDown() override {
    PlayerFixture::TearDown();
    MusicOn = true;
  }
  // The trace so far, without the retrace counts.
  std::vector<std::string> TraceLines() {
    TraceClose();
    std::vector<std::string> lines = TraceEvents(TracePath);
    return lines;
  }
  bool Audible() {
    // A fifth of a second in stereo. The song moves on by that much, and one sample other than 0
    // is enough.
    std::vector<int16_t> sound(2 * PlayerSampleRate / 5);
    PlayerRender(sound.data(), sound.size() / 2);
    for (int16_t s : sound)
      if (s != 0) return true;
    return false;
  }
};

TEST_F(MusicTest, NoSoundChoiceTouchesNoFileAndLeavesMusicOff) {
  // The file is there and whole, so the silence comes from choice 4 and not from a failed load.
  ASSERT_TRUE(WriteFileBytes(Directory + "/INTRO.DAT", WriteModule(SmallModule())));
  StartModule(4, "INTRO.DAT");
  EXPECT_FALSE(MusicOn);
  EXPECT_FALSE(PlayerPlaying());
  EXPECT_FALSE(Audible());
  // Not even a missing file matters: nothing is opened.
  StartModule(4, "NOFILE.DAT");
  EXPECT_FALSE(MusicOn);
  EXPECT_TRUE(TraceLines().empty());   // no volume call, no module
}

class MusicDeviceTest : public MusicTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(MusicDeviceTest, EveryOutputChoiceStartsTheModuleAtFullVolume) {
  ASSERT_TRUE(WriteFileBytes(Directory + "/INTRO.DAT", WriteModule(SmallModule())));
  // Cleared first, so that a true flag afterwards is StartModule's doing.
  MusicOn = false;
  StartModule(GetParam(), "intro.dat");
  EXPECT_TRUE(MusicOn);
  EXPECT_TRUE(PlayerPlaying());
  EXPECT_TRUE(Audible());
  // The volume is set before the module starts, and the trace keeps the name as it was passed,
  // though the file is INTRO.DAT.
  std::vector<std::string> expected = {"volume 255 255 255 255", "module intro.dat 0"};
  EXPECT_EQ(TraceLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Choices, MusicDeviceTest, ::testing::Values(0, 1, 2, 3));

TEST_F(MusicTest, StopMusicStopsAndASecondIsHarmless) {
  ASSERT_TRUE(WriteFileBytes(Directory + "/INTRO.DAT", WriteModule(SmallModule())));
  StartModule(2, "INTRO.DAT");
  ASSERT_TRUE(PlayerPlaying());
  StopMusic();
  EXPECT_FALSE(PlayerPlaying());
  EXPECT_TRUE(MusicOn);   // StopMusic leaves the flag alone
  EXPECT_FALSE(Audible());
  StopMusic();
  EXPECT_TRUE(MusicOn);
  // After the stop the next scene starts its own module.
  ASSERT_TRUE(WriteFileBytes(Directory + "/BRIMWEL.DAT", WriteModule(SmallModule())));
  StartModule(2, "BRIMWEL.DAT");
  EXPECT_TRUE(PlayerPlaying());
  // One stop for two StopMusic calls: the second finds nothing playing and leaves no line.
  std::vector<std::string> expected = {"volume 255 255 255 255", "module INTRO.DAT 0", "stop",
                                       "volume 255 255 255 255", "module BRIMWEL.DAT 0"};
  EXPECT_EQ(TraceLines(), expected);
}

TEST_F(MusicTest, StopMusicWithMusicOffCallsNoStop) {
  ASSERT_TRUE(WriteFileBytes(Directory + "/INTRO.DAT", WriteModule(SmallModule())));
  StartModule(2, "INTRO.DAT");
  // StopMusic goes by the flag, not by the player, so the module plays on until TearDown stops it.
  MusicOn = false;
  StopMusic();
  EXPECT_TRUE(PlayerPlaying());
}

// ---------------------------------------------------------------- failures end the program

struct FailureCase {
  const char* What;
  std::string Line;    // what standard output gets
  bool PlayFirst;      // a module plays already
  // Puts the BRIMWEL.DAT under test in place, or does nothing for the missing file.
  std::function<void(const std::string& directory)> Prepare;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.What; }


class MusicFailureTest : public MusicTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MusicFailureTest, WritesItsLineAndEndsWithCode1) {
  const FailureCase& c = GetParam();
  ASSERT_TRUE(WriteFileBytes(Directory + "/PLAYING.DAT", WriteModule(SmallModule())));
  c.Prepare(Directory);
  const std::string childTrace = Directory + "/child-trace.txt";
  ChildResult child = RunInChild([&] {
    // The child closes the trace it took over from the parent and opens its own, so its lines can
    // be read apart.
    TraceClose();
    TraceOpen(childTrace.c_str());
    if (c.PlayFirst) StartModule(2, "PLAYING.DAT");
    StartModule(2, "BRIMWEL.DAT");
  });
  ASSERT_TRUE(child.Exited) << c.What;
  EXPECT_EQ(child.ExitCode, 1) << c.What;
  EXPECT_EQ(child.Output, c.Line + "\r\n") << c.What;

  std::string trace = ReadFileText(childTrace);
  EXPECT_NE(trace.find(" exit 1\n"), std::string::npos) << trace;
  // A module that was playing is stopped on the way out, before the exit.
  size_t stop = trace.find(" stop\n");
  if (c.PlayFirst) {
    ASSERT_NE(stop, std::string::npos) << trace;
    EXPECT_LT(stop, trace.find(" exit 1\n"));
  } else {
    // A module that failed to load never played, so there is nothing to stop.
    EXPECT_EQ(stop, std::string::npos) << trace;
  }
}

ModuleDescription Oversized() {
  ModuleDescription module = SmallModule();
  // Two samples of this size still fit the player's pool; the third takes the module past it.
  module.Samples.assign(3, {131070, Waveform::Saw, 40, 50, 64, true});
  return module;
}

INSTANTIATE_TEST_SUITE_P(
    Results, MusicFailureTest,
    ::testing::Values(
        FailureCase{"missing", "The module is damaged", false, [](const std::string&) {}},
        FailureCase{"cut in its patterns", "The module is damaged", false,
                    [](const std::string& d) {
                      std::vector<uint8_t> bytes = WriteModule(SmallModule());
                      // The header's 1084 bytes, one whole pattern of 1024 and 100 bytes more: the
                      // file ends at 2208, inside the second pattern.
                      bytes.resize(1084 + 1024 + 100);
                      WriteFileBytes(d + "/BRIMWEL.DAT", bytes);
                    }},
        FailureCase{"cut in its patterns while another plays", "Module is already playing", true,
                    [](const std::string& d) {
                      // The same cut, yet another line: a playing module is noticed first, so the
                      // damage never comes to light.
                      std::vector<uint8_t> bytes = WriteModule(SmallModule());
                      bytes.resize(1084 + 1024 + 100);
                      WriteFileBytes(d + "/BRIMWEL.DAT", bytes);
                    }},
        FailureCase{"too large", "Out of memory", false,
                    [](const std::string& d) { WriteFileBytes(d + "/BRIMWEL.DAT", WriteModule(Oversized())); }},
        FailureCase{"already playing", "Module is already playing", true,
                    [](const std::string& d) { WriteFileBytes(d + "/BRIMWEL.DAT", WriteModule(SmallModule())); }}));

TEST_F(MusicTest, LongNamesAreDamagedModules) {
  // The file exists and is whole, so only the name's length makes the start fail; 52 characters
  // still load.
  const std::string name(60, 'X');
  ASSERT_TRUE(WriteFileBytes(Directory + "/" + name, WriteModule(SmallModule())));
  ChildResult child = RunInChild([&] { StartModule(2, name); });
  ASSERT_TRUE(child.Exited);
  EXPECT_EQ(child.ExitCode, 1);
  EXPECT_EQ(child.Output, "The module is damaged\r\n");
}

TEST_F(MusicTest, AnyFatalEndWhileMusicPlaysStopsIt) {
  ASSERT_TRUE(WriteFileBytes(Directory + "/BRIMWEL.DAT", WriteModule(SmallModule())));
  const std::string childTrace = Directory + "/child-trace.txt";
  ChildResult child = RunInChild([&] {
    TraceClose();
    TraceOpen(childTrace.c_str());
    StartModule(2, "BRIMWEL.DAT");
    DosWriteLine("Load PCX: Out of memory");   // as a loader of the main scene's set-up ends
    // Halt is called without StopMusic, so the stop in the trace has to come from the way out
    // itself.
    Halt(1);
  });
  ASSERT_TRUE(child.Exited);
  EXPECT_EQ(child.ExitCode, 1);
  std::string trace = ReadFileText(childTrace);
  size_t stop = trace.find(" stop\n");
  ASSERT_NE(stop, std::string::npos) << trace;
  EXPECT_LT(stop, trace.find(" exit 1\n"));
}

}  // namespace
