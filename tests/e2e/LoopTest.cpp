// --loop, headless: each round is the show again from its start, the title card of the
// later rounds passing by itself, and Esc twice within a second ends the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/TraceFile.h"

namespace {

struct LoopRun {
  ProgramResult Result;
  std::vector<TraceLine> Trace;
};

LoopRun RunLoop(const std::string& keys, std::vector<std::string> more = {}) {
  std::string dir = MakeTempDirectory("loop");
  std::vector<std::string> arguments = {"--headless", "--loop", "--seed", "11", "--keys", keys, "--trace", "trace"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  LoopRun run;
  run.Result = RunProgram(XMASDEMO_BINARY, arguments, dir);
  run.Trace = ParseTrace(ReadFileText(dir + "/trace", IfMissing::Empty));
  return run;
}

// The frames of the lines with this event.
std::vector<uint32_t> FramesOf(const std::vector<TraceLine>& trace, const std::string& event) {
  std::vector<uint32_t> frames;
  for (const TraceLine& line : trace) {
    if (line.Event == event) frames.push_back(line.Frame);
  }
  return frames;
}

// From one `scene intro` to the next `mode 3` (the village's end), with the frames
// counted from the round's start; the frame checksums too, apart from those of the
// round's first frame, which the trace gives only when they differ from the last ones
// (the black of the end before).
std::vector<std::string> Round(const std::vector<TraceLine>& trace, uint32_t intro) {
  std::vector<std::string> events;
  bool in = false;
  for (const TraceLine& line : trace) {
    if (!in && line.Frame == intro && line.Event == "scene intro") in = true;
    if (!in) continue;
    bool checksum = line.Event.rfind("dac ", 0) == 0 || line.Event.rfind("screen ", 0) == 0;
    if (checksum && line.Frame == intro) continue;
    events.push_back(std::to_string(line.Frame - intro) + " " + line.Event);
    if (line.Event == "mode 3") break;
  }
  return events;
}

TEST(Loop, EachRoundIsTheShowAgainAndItsTitleCardPassesByItself) {
  // Round one: the title card's key at 280 (as the later rounds type it themselves),
  // the village's at 3000; round two's village key as far into its round.
  LoopRun first = RunLoop("280,3000");
  std::vector<uint32_t> rounds = FramesOf(first.Trace, "round 2");
  ASSERT_EQ(rounds.size(), 1u) << first.Result.Errors;
  uint32_t second = rounds[0];
  LoopRun run = RunLoop("280,3000," + std::to_string(second + 3000), {"--max-frames", std::to_string(2 * second + 1000)});
  ASSERT_TRUE(run.Result.Exited);
  EXPECT_EQ(run.Result.ExitCode, 3) << run.Result.Errors;   // round three's village runs on
  std::vector<uint32_t> intros = FramesOf(run.Trace, "scene intro");
  ASSERT_EQ(intros.size(), 3u);
  EXPECT_EQ(intros[0], 0u);
  EXPECT_EQ(intros[1], second);
  EXPECT_EQ(FramesOf(run.Trace, "round 2"), std::vector<uint32_t>{second});
  EXPECT_EQ(FramesOf(run.Trace, "round 3"), std::vector<uint32_t>{intros[2]});
  EXPECT_EQ(FramesOf(run.Trace, "scene main").size(), 3u);
  // Each round probes, sets the mode, shows the same frames at the same frame of its
  // round, and ends the same way.
  std::vector<std::string> one = Round(run.Trace, intros[0]);
  std::vector<std::string> two = Round(run.Trace, intros[1]);
  ASSERT_GT(one.size(), 100u);
  EXPECT_EQ(two, one);
  // The third round's title card too passes 280 frames in: nobody typed a key for it.
  std::vector<uint32_t> keys = FramesOf(run.Trace, "key");
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[4], intros[2] + 280);
}

TEST(Loop, EscTwiceWithinASecondEndsTheProgram) {
  struct Case {
    const char* Name;
    std::string Keys;
    int ExitCode;
    size_t Rounds;   // `scene intro` lines
  };
  const Case cases[] = {
      // The first Esc ends the village, the second ends the program.
      {"InTheVillage", "280,2000:esc,2070:esc", 0, 1},
      // 71 frames apart: the second is a key like any other, for round two's title card.
      {"MoreThanASecondApart", "280,2000:esc,2071:esc", 3, 2},
      // Anywhere, also on the title card.
      {"OnTheTitleCard", "280:esc,300:esc", 0, 1},
      // Other keys between count for nothing.
      {"AnotherKeyBetween", "280,2000:esc,2010:a,2050:esc", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    LoopRun run = RunLoop(c.Keys, {"--max-frames", "6000"});
    ASSERT_TRUE(run.Result.Exited);
    EXPECT_EQ(run.Result.ExitCode, c.ExitCode) << run.Result.Errors;
    EXPECT_EQ(FramesOf(run.Trace, "scene intro").size(), c.Rounds);
    ASSERT_FALSE(run.Trace.empty());
    EXPECT_EQ(run.Trace.back().Event, "exit " + std::to_string(c.ExitCode));
    if (c.ExitCode == 0) {
      // Ended as the second Esc came, the music stopped first.
      size_t comma = c.Keys.rfind(',');
      uint32_t last = static_cast<uint32_t>(std::stoul(c.Keys.substr(comma + 1)));
      EXPECT_EQ(run.Trace.back().Frame, last);
      EXPECT_EQ(run.Trace[run.Trace.size() - 2].Event, "stop");
    }
  }
}

TEST(Loop, WithoutLoopEscTwiceIsTwoKeysAndTheShowEndsOnce) {
  std::string dir = MakeTempDirectory("noloop");
  ProgramResult result = RunProgram(XMASDEMO_BINARY,
                                    {"--headless", "--seed", "11", "--keys", "280:esc,300:esc,2000", "--trace", "trace"}, dir);
  ASSERT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 0) << result.Errors;
  std::vector<TraceLine> trace = ParseTrace(ReadFileText(dir + "/trace"));
  EXPECT_EQ(FramesOf(trace, "scene intro").size(), 1u);
  EXPECT_TRUE(FramesOf(trace, "round 2").empty());
  EXPECT_GT(trace.back().Frame, 2000u);
}

}  // namespace
