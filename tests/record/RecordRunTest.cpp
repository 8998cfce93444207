// The real program recording headless through the real ffmpeg: what ffprobe says of
// the video, the sound against the run's own WAV, and the failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/outputs/Recorder.h"
#include "support/FakeFfmpeg.h"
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
  std::string out = file + "." + stream.substr(0, 1) + ".probe";
  std::string command = "ffprobe -v error -select_streams " + stream +
                        " -count_frames -show_entries stream=codec_type,codec_name,width,height,r_frame_rate,"
                        "duration,nb_read_frames,sample_rate,channels,color_space -show_entries format=duration "
                        "-of default=noprint_wrappers=1 '" + file + "' > '" + out + "' 2>&1";
  std::map<std::string, std::string> fields;
  if (Shell(command) != 0) return fields;
  for (const std::string& line : SplitLines(ReadFileText(out))) {
    size_t equals = line.find('=');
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
// Read here, not through ls: some tests take PATH away.
std::vector<std::string> OtherFiles(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name != "trace" && name != "errors") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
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
  // A usage error, found before any output is touched: not even the trace is made.
  EXPECT_FALSE(std::filesystem::exists(run.Directory + "/trace"));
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
  FakeFfmpeg("exit 0\n");
  RecordedRun run = RunRecording("nofolder", {"--keys", ShortShow, "--record", "missing/show.mp4"});
  ASSERT_TRUE(run.Result.Exited);
  EXPECT_EQ(run.Result.ExitCode, 2);
  EXPECT_NE(run.Result.Errors.find("cannot record to missing/show.mp4"), std::string::npos) << run.Result.Errors;
  EXPECT_FALSE(std::filesystem::exists(run.Directory + "/trace"));
}

}  // namespace

namespace {

constexpr uint64_t Due(uint64_t retraces) { return retraces * 48000 / 70; }

TEST(RecordClip, HoldsExactlyTheFramesAndTheSamplesOfItsRetraces) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg here";
  const uint32_t from = 140, to = 271;
  RecordedRun run = RunRecording("clip", {"--keys", ShortShow, "--record-from", std::to_string(from), "--record-to",
                                          std::to_string(to), "--record", "clip.mkv", "--wav", "show.wav"});
  ASSERT_TRUE(run.Result.Exited);
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Errors;
  // The run went on to its end after the clip.
  EXPECT_GT(FramesShown(run.Directory + "/trace"), 500);
  std::map<std::string, std::string> video = Probe(run.Directory + "/clip.mkv", "v:0");
  EXPECT_EQ(video["nb_read_frames"], std::to_string(to - from));
  EXPECT_EQ(video["color_space"], "bt709");
  std::string decoded = run.Directory + "/decoded.raw";
  ASSERT_EQ(Shell("ffmpeg -v error -i '" + run.Directory + "/clip.mkv' -map 0:a -f s16le -c:a pcm_s16le '" + decoded +
                  "'"),
            0);
  std::vector<uint8_t> recorded = ReadFileBytes(decoded);
  std::vector<uint8_t> wav = ReadFileBytes(run.Directory + "/show.wav");
  ASSERT_GE(wav.size(), 44 + 4 * Due(to));
  // The WAV's samples of those retraces, every one of them and no other.
  ASSERT_EQ(recorded.size(), 4 * (Due(to) - Due(from)));
  EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), wav.begin() + 44 + 4 * static_cast<std::ptrdiff_t>(Due(from))));
}

// The screen of a snapshot PNG as 320x200 RGB, through ffmpeg's own PNG reader.
std::vector<uint8_t> SnapshotRgb(const std::string& png) {
  std::string raw = png + ".rgb";
  if (Shell("ffmpeg -v error -y -i '" + png + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'") != 0) return {};
  return ReadFileBytes(raw);
}

// Each screen pixel of the snapshot against its block of frame, every pixel of it: a
// frame of planes planes, each width x height, and the screen's the same at 320 x 200.
// Returns the number of pixels that differ.
size_t WrongBlockPixels(const uint8_t* frame, const std::vector<uint8_t>& screen, PixelBlock block, bool planar) {
  const size_t width = 320 * static_cast<size_t>(block.Width), height = 200 * static_cast<size_t>(block.Height);
  size_t wrong = 0;
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      size_t source = (y / static_cast<size_t>(block.Height)) * 320 + x / static_cast<size_t>(block.Width);
      size_t target = y * width + x;
      bool same = true;
      for (size_t c = 0; c < 3; ++c) {
        uint8_t want = planar ? screen[c * 320 * 200 + source] : screen[source * 3 + c];
        uint8_t got = planar ? frame[c * width * height + target] : frame[target * 3 + c];
        same = same && want == got;
      }
      wrong += !same;
    }
  }
  return wrong;
}

TEST(RecordClip, EveryScreenPixelIsAnExactBlockOfTheSnapshotsColour) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg here";
  // What the program pipes, kept by a stand-in, then scaled by ffmpeg as a recording
  // scales it and written losslessly: every block against the snapshots, in RGB and
  // in the recording's own colours (BT.709, full chroma, before the encoder halves it).
  std::string fake = MakeTempDirectory("record-exact");
  std::string saved = InstallCountingFfmpeg(fake);
  const uint32_t from = 650;
  const std::vector<uint32_t> shots = {650, 700, 760};
  std::vector<std::string> arguments = {"--keys", "200,1000", "--record-from", std::to_string(from), "--record-to",
                                        "761", "--record", "clip.mp4"};
  for (uint32_t shot : shots) {
    arguments.push_back("--snapshot");
    arguments.push_back(std::to_string(shot) + ":" + std::to_string(shot) + ".png");
  }
  RecordedRun run = RunRecording("exact", arguments);
  RestorePath(saved);
  ASSERT_TRUE(run.Result.Exited);
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Errors;
  std::string pal8 = run.Directory + "/clip.pal8";
  WriteFileBytes(pal8, FfmpegVideo(run.Directory + "/clip.mp4"));
  const PixelBlock block{5, 6};
  // The recording's filter up to the chroma's halving is its colours and the blocks.
  std::string recorded = VideoFilter(block);
  std::string colours = std::string(Bt709Filter) + "," + ExactScaleFilter(block);
  ASSERT_EQ(recorded.compare(0, colours.size(), colours), 0) << recorded;
  struct Way {
    const char* Name;
    std::string Filter;      // from the piped frames
    const char* ScreenFilter;  // from the snapshot's PNG (itself pal8)
    const char* Format;
    bool Planar;
  };
  const Way ways[] = {
      {"rgb", "format=rgb24," + ExactScaleFilter(block), "format=rgb24", "rgb24", false},
      // The snapshot's colours through RGB to BT.709: pal8 straight to YUV rounds
      // coarser, by up to 3 in places.
      {"bt709", colours, "format=rgb24,scale=out_color_matrix=bt709:out_range=tv,format=yuv444p", "yuv444p", true},
  };
  const size_t frameBytes = 1600 * 1200 * 3;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.Name);
    std::string scaled = run.Directory + "/scaled." + way.Name;
    ASSERT_EQ(Shell("ffmpeg -v error -f rawvideo -pix_fmt pal8 -video_size 320x200 -framerate 70 -i '" + pal8 +
                    "' -vf '" + way.Filter + "' -f rawvideo -pix_fmt " + way.Format + " '" + scaled + "'"),
              0);
    std::vector<uint8_t> frames = ReadFileBytes(scaled);
    ASSERT_EQ(frames.size(), 111 * frameBytes);
    for (uint32_t shot : shots) {
      SCOPED_TRACE(shot);
      std::string png = run.Directory + "/" + std::to_string(shot) + ".png";
      std::string raw = png + "." + way.Name;
      ASSERT_EQ(Shell("ffmpeg -v error -y -i '" + png + "' -vf '" + std::string(way.ScreenFilter) +
                      "' -f rawvideo -pix_fmt " +
                      way.Format + " '" + raw + "'"),
                0);
      std::vector<uint8_t> screen = ReadFileBytes(raw);
      ASSERT_EQ(screen.size(), 320u * 200 * 3);
      EXPECT_EQ(WrongBlockPixels(frames.data() + (shot - from) * frameBytes, screen, block, way.Planar), 0u);
    }
  }
}

TEST(RecordClip, AGifOfSantasWaveLoopsAtFiftyFramesASecondInTheClipsOwnColours) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg here";
  const uint32_t from = 670, to = 790;
  RecordedRun run = RunRecording("gif", {"--seed", "137", "--keys", "200,800", "--record-from", std::to_string(from),
                                         "--record-to", std::to_string(to), "--record", "wave.gif", "--snapshot",
                                         std::to_string(from) + ":first.png"});
  ASSERT_TRUE(run.Result.Exited);
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Errors;
  std::string gif = run.Directory + "/wave.gif";
  std::map<std::string, std::string> video = Probe(gif, "v:0");
  EXPECT_EQ(video["codec_name"], "gif");
  EXPECT_EQ(video["width"], "640");
  EXPECT_EQ(video["height"], "480");
  // (B - A) / 70 s within one frame delay.
  EXPECT_NEAR(std::stod(video["duration"]), (to - from) / 70.0, 0.02);
  EXPECT_NEAR(std::stod(video["nb_read_frames"]), (to - from) * 50.0 / 70, 1);
  std::vector<uint8_t> bytes = ReadFileBytes(gif);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("NETSCAPE2.0"), std::string::npos) << "no loop";
  // The first frame is the snapshot, each pixel 2 wide and 2 or 3 tall, colour for
  // colour (read by ImageMagick: ffmpeg's own GIF reader misses a frame's own palette).
  std::string raw = run.Directory + "/first.rgb";
  ASSERT_EQ(Shell("convert '" + gif + "[0]' rgb:'" + raw + "'"), 0);
  std::vector<uint8_t> first = ReadFileBytes(raw);
  std::vector<uint8_t> screen = SnapshotRgb(run.Directory + "/first.png");
  ASSERT_EQ(first.size(), 640u * 480 * 3);
  ASSERT_EQ(screen.size(), 320u * 200 * 3);
  size_t wrong = 0;
  for (size_t y = 0; y < 480; ++y) {
    for (size_t x = 0; x < 640; ++x) {
      const uint8_t* want = &screen[((y * 200 / 480) * 320 + x / 2) * 3];
      const uint8_t* got = &first[(y * 640 + x) * 3];
      wrong += want[0] != got[0] || want[1] != got[1] || want[2] != got[2];
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(RecordClip, AWholeShowGifAndAClipThatEndsBeforeItBeginsAreRefused) {
  struct Case {
    std::vector<std::string> Arguments;
    const char* Said;
  };
  const Case cases[] = {
      {{"--record", "show.gif"}, "a .gif records a clip, not the whole show"},
      {{"--record-from", "100", "--record", "show.gif"}, "a .gif records a clip, not the whole show"},
      {{"--record-from", "100", "--record-to", "100", "--record", "a.mkv"}, "--record-to 100 is not after --record-from 100"},
      {{"--record-to", "100"}, "--record-from and --record-to want --record FILE"},
  };
  for (const Case& c : cases) {
    RecordedRun run = RunRecording("refused", c.Arguments);
    ASSERT_TRUE(run.Result.Exited);
    EXPECT_EQ(run.Result.ExitCode, 2);
    EXPECT_NE(run.Result.Errors.find(c.Said), std::string::npos) << run.Result.Errors;
    EXPECT_TRUE(OtherFiles(run.Directory).empty());
  }
}

}  // namespace
