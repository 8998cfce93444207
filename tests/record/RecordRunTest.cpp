// The real program recording headless through the real ffmpeg: what ffprobe says of
// the video, the sound against the run's own WAV, and the failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/Shell.h"

namespace {

// A key for the intro, one soon after the village comes: a show of about nine seconds.
const char* const ShortShow = "1,490";

// Both tools are needed, ffmpeg to make the recording and ffprobe to read it back. The tests that
// use the real ones skip when either is missing; the failure tests further down bring their own
// scripts and run regardless.
bool HaveFfmpeg() { return Shell("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") == 0; }

// ffprobe's fields of one stream (v:0 or a:0), KEY=VALUE lines.
std::map<std::string, std::string> Probe(const std::string& file, const std::string& stream) {
  // The first letter of the stream, v or a, goes into the name, so the two probes of one recording
  // do not overwrite each other. The file lands beside the recording, so OtherFiles has to be
  // called before the first probe.
  std::string out = file + "." + stream.substr(0, 1) + ".probe";
  // With -count_frames ffprobe decodes the stream and counts, so nb_read_frames is what is really
  // there and not what a header claims.
  std::string command = "ffprobe -v error -select_streams " + stream +
                        " -count_frames -show_entries stream=codec_type,codec_name,width,height,r_frame_rate,"
                        "duration,nb_read_frames,sample_rate,channels -show_entries format=duration "
                        "-of default=noprint_wrappers=1 '" + file + "' > '" + out + "' 2>&1";
  std::map<std::string, std::string> fields;
  // A failed probe gives an empty map; a field looked up in it reads as an empty string and fails
  // the comparison.
  if (Shell(command) != 0) return fields;
  for (const std::string& line : SplitLines(ReadFileText(out))) {
    size_t equals = line.find('=');
    // The duration is asked for twice, of the stream and of the container. The first line with a
    // key wins.
    if (equals != std::string::npos && !fields.count(line.substr(0, equals))) {
      fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return fields;
}

// The frames the show presented: the count on its trace's last line ("F exit CODE").
long FramesShown(const std::string& trace) {
  std::vector<std::string> lines = SplitLines(ReadFileText(trace));
  if (lines.empty()) return -1;
  // stol stops at the first character that is not part of the number, so "211 exit 3" gives 211.
  return std::stol(lines.back());
}

struct RecordedRun {
  ProgramResult Result;
  std::string Directory;
};

// The fixed options go in front of the caller's. The seed makes runs repeatable, and relative
// names such as "trace" and "show.mp4" end up in the run's own fresh folder.
RecordedRun RunRecording(const std::string& tag, std::vector<std::string> arguments) {
  RecordedRun run;
  run.Directory = MakeTempDirectory("record-" + tag);
  arguments.insert(arguments.begin(), {"--headless", "--seed", "7", "--trace", "trace"});
  run.Result = RunProgram(XMASDEMO_BINARY, arguments, run.Directory);
  return run;
}

// Names in the folder other than the trace.
std::vector<std::string> OtherFiles(const std::string& directory) {
  // The list is written outside the folder, or ls would report the list itself. The process id
  // keeps test processes that run side by side apart.
  std::string list = directory + "/../" + std::to_string(getpid()) + "-list";
  Shell("ls -A '" + directory + "' > '" + list + "'");
  std::vector<std::string> names;
  for (const std::string& name : SplitLines(ReadFileText(list))) {
    if (name != "trace" && name != "errors") names.push_back(name);
  }
  unlink(list.c_str());
  return names;
}

TEST(RecordRun, TheVideoIs1600x1200At70FramesASecondAndBothStreamsLastAsLongAsTheShow) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg here (scripts/setup installs it)";
  RecordedRun run = RunRecording("mp4", {"--keys", ShortShow, "--record", "show.mp4"});
  ASSERT_TRUE(run.Result.Exited);
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Errors;
  long frames = FramesShown(run.Directory + "/trace");
  // More than 500 frames is over seven seconds, so the comparisons below are not made on a show
  // that broke off early.
  ASSERT_GT(frames, 500);
  // Each frame lasts a seventieth of a second, so 630 frames would be 9 seconds. The durations
  // below may be off by one frame at most.
  double show = static_cast<double>(frames) / 70.0;
  // Nothing left beside it.
  EXPECT_EQ(OtherFiles(run.Directory), std::vector<std::string>{"show.mp4"});
  std::string file = run.Directory + "/show.mp4";
  std::map<std::string, std::string> video = Probe(file, "v:0");
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], "1600");
  EXPECT_EQ(video["height"], "1200");
  EXPECT_EQ(video["r_frame_rate"], "70/1");
  // Every presented frame once, repeated pictures too.
  EXPECT_EQ(video["nb_read_frames"], std::to_string(frames));
  EXPECT_NEAR(std::stod(video["duration"]), show, 1.0 / 70);
  std::map<std::string, std::string> sound = Probe(file, "a:0");
  EXPECT_EQ(sound["codec_name"], "aac");
  EXPECT_EQ(sound["sample_rate"], "48000");
  EXPECT_EQ(sound["channels"], "2");
  EXPECT_NEAR(std::stod(sound["duration"]), show, 1.0 / 70);
}

TEST(RecordRun, TheSoundIsTheShowsOwnToTheSample) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg here";
  // FLAC keeps every sample: decoded, the recording's sound is the WAV's.
  RecordedRun run = RunRecording("mkv", {"--max-frames", "210", "--keys", "1", "--record", "show.mkv", "--wav", "show.wav"});
  ASSERT_TRUE(run.Result.Exited);
  ASSERT_EQ(run.Result.ExitCode, 3) << run.Result.Errors;   // the watchdog ends it; the video is kept
  long frames = FramesShown(run.Directory + "/trace");
  // The limit is 210, and the run ends on the frame after it, so the trace counts 211.
  ASSERT_EQ(frames, 211);
  std::string decoded = run.Directory + "/decoded.raw";
  // Raw 16-bit little-endian samples have no header, so they can be compared byte for byte with
  // what follows the header of the WAV.
  ASSERT_EQ(Shell("ffmpeg -v error -i '" + run.Directory + "/show.mkv' -map 0:a -f s16le -c:a pcm_s16le '" +
                  decoded + "'"),
            0);
  std::vector<uint8_t> recorded = ReadFileBytes(decoded);
  std::vector<uint8_t> wav = ReadFileBytes(run.Directory + "/show.wav");
  ASSERT_GT(wav.size(), 44u);
  // A plain WAV header is 44 bytes long; the samples start right after it.
  std::vector<uint8_t> played(wav.begin() + 44, wav.end());
  // The WAV holds the sound of the retraces that ended; the recording fills the last
  // frame's share with silence.
  size_t due = static_cast<size_t>(frames) * 48000 / 70;
  // 211 * 48000 / 70 is 144685 after rounding down, and a stereo sample pair takes 4 bytes.
  ASSERT_EQ(recorded.size(), due * 4);
  ASSERT_LE(played.size(), recorded.size());
  // One frame's sound is 48000 / 70 = 685.7 pairs, so 686 is the most that a single missing frame
  // can take away.
  ASSERT_GE(played.size(), (due - 686) * 4);
  EXPECT_TRUE(std::equal(played.begin(), played.end(), recorded.begin()));
  std::map<std::string, std::string> video = Probe(run.Directory + "/show.mkv", "v:0");
  EXPECT_EQ(video["nb_read_frames"], std::to_string(frames));
}

TEST(RecordRun, SquarePixelsAndWebmAndANameThatLooksLikeAnOption) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg here";
  // -y is an option of ffmpeg itself, so this name is misread if it is ever passed on bare.
  RecordedRun run = RunRecording("webm", {"--max-frames", "35", "--aspect", "square", "--record", "-y.webm"});
  ASSERT_TRUE(run.Result.Exited);
  ASSERT_EQ(run.Result.ExitCode, 3) << run.Result.Errors;
  std::map<std::string, std::string> video = Probe(run.Directory + "/-y.webm", "v:0");
  EXPECT_EQ(video["codec_name"], "vp9");
  EXPECT_EQ(video["width"], "1600");
  EXPECT_EQ(video["height"], "1000");
  EXPECT_EQ(video["nb_read_frames"], "36");
  EXPECT_EQ(Probe(run.Directory + "/-y.webm", "a:0")["codec_name"], "opus");
}

// The failures, with stand-ins for ffmpeg on PATH.
class RecordFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake = MakeTempDirectory("record-fake");
    const char* path = std::getenv("PATH");
    // The value is copied because setenv may replace the storage that getenv points into.
    SavedPath = path != nullptr ? path : "";
  }
  // This runs after a failed assertion too, so the next test finds the real PATH again.
  void TearDown() override { setenv("PATH", SavedPath.c_str(), 1); }
  // The script is found first because its folder leads the PATH. The old folders stay behind it,
  // since the scripts themselves call cat and sleep. Without the execute bits it could not be
  // started.
  void FakeFfmpeg(const std::string& script) {
    WriteFileText(Fake + "/ffmpeg", "#!/bin/sh\n" + script);
    chmod((Fake + "/ffmpeg").c_str(), 0755);
    setenv("PATH", (Fake + ":" + SavedPath).c_str(), 1);
  }
  std::string Fake, SavedPath;
};

TEST_F(RecordFailure, NoFfmpegIsUsageErrorBeforeTheShowStarts) {
  setenv("PATH", Fake.c_str(), 1);   // an empty folder
  RecordedRun run = RunRecording("none", {"--keys", ShortShow, "--record", "show.mp4"});
  ASSERT_TRUE(run.Result.Exited);
  EXPECT_EQ(run.Result.ExitCode, 2);
  EXPECT_NE(run.Result.Errors.find("ffmpeg"), std::string::npos) << run.Result.Errors;
  EXPECT_NE(run.Result.Errors.find("apt-get install ffmpeg"), std::string::npos) << run.Result.Errors;
  // Not one frame: the trace has only its end.
  EXPECT_EQ(SplitLines(ReadFileText(run.Directory + "/trace")), std::vector<std::string>{"0 exit 2"});
  EXPECT_TRUE(OtherFiles(run.Directory).empty());
}

TEST_F(RecordFailure, AnFfmpegThatFailsLeavesNoFileAndExitCodeTwo) {
  struct Case {
    const char* Name;
    const char* Script;
  };
  // Each case breaks at a different moment. "at once" exits without reading. "at the end" and
  // "killed" drain both pipes, one in the background so that neither fills up and blocks the
  // sender, and then end with an error code or by a signal. "stops reading" closes both pipes,
  // lives on for a second and exits with 0, so its exit code does not give the failure away.
  const Case cases[] = {
      {"at once", "echo 'ffmpeg: no such encoder' >&2\nexit 1\n"},
      {"at the end", "cat <&3 >/dev/null &\ncat <&4 >/dev/null\nwait\necho 'ffmpeg: disk full' >&2\nexit 1\n"},
      {"killed", "cat <&3 >/dev/null &\ncat <&4 >/dev/null\nwait\nkill -9 $$\n"},
      {"stops reading", "exec 3<&- 4<&-\nsleep 1\nexit 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeFfmpeg(c.Script);
    RecordedRun run = RunRecording("fails", {"--keys", ShortShow, "--record", "show.mp4"});
    ASSERT_TRUE(run.Result.Exited);
    EXPECT_EQ(run.Result.ExitCode, 2) << run.Result.Errors;
    EXPECT_NE(run.Result.Errors.find("the recording show.mp4 was not written"), std::string::npos)
        << run.Result.Errors;
    EXPECT_TRUE(OtherFiles(run.Directory).empty());
  }
}

TEST_F(RecordFailure, AFolderThatCannotBeWrittenIsRefusedBeforeTheShow) {
  // This ffmpeg exists and reports success, so the refusal can come only from the missing folder.
  FakeFfmpeg("exit 0\n");
  RecordedRun run = RunRecording("nofolder", {"--keys", ShortShow, "--record", "missing/show.mp4"});
  ASSERT_TRUE(run.Result.Exited);
  EXPECT_EQ(run.Result.ExitCode, 2);
  EXPECT_NE(run.Result.Errors.find("cannot record to missing/show.mp4"), std::string::npos) << run.Result.Errors;
  // The trace has nothing but its end at frame 0, so the path was refused before a frame was
  // shown.
  EXPECT_EQ(SplitLines(ReadFileText(run.Directory + "/trace")), std::vector<std::string>{"0 exit 2"});
}

}  // namespace
