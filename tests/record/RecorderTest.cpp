// The recorder's own parts: formats by name, ffmpeg's argument vector, the scaled
// frames, and how many frames and samples reach ffmpeg (through a stand-in ffmpeg
// that only counts and keeps what it is sent).
#include <gtest/gtest.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Pc.h"
#include "platform/Player.h"
#include "host/outputs/Recorder.h"
#include "platform/backends/Sound.h"
#include "host/outputs/Wav.h"
#include "support/FakeFfmpeg.h"
#include "support/Files.h"

namespace {

TEST(RecordFormats, ComeFromTheExtensionInAnyCase) {
  struct Case {
    const char* Path;
    const char* Muxer;   // nullptr: refused
  };
  const Case cases[] = {
      {"show.mp4", "mp4"},        {"SHOW.MP4", "mp4"},      {"a/b/show.mkv", "matroska"},
      {"x.WebM", "webm"},         {"-x.mp4", "mp4"},        {"show.avi", nullptr},
      {"show", nullptr},          {".mp4", nullptr},        {"dir/.mkv", nullptr},
      {"show.mp4.txt", nullptr},  {"", nullptr},            {"mp4", nullptr},
      {"wave.gif", "gif"},        {"WAVE.GIF", "gif"},      {".gif", nullptr},
  };
  for (const Case& c : cases) {
    const RecordFormat* format = RecordFormatOf(c.Path);
    if (c.Muxer == nullptr) {
      EXPECT_EQ(format, nullptr) << c.Path;
    } else {
      ASSERT_NE(format, nullptr) << c.Path;
      EXPECT_STREQ(format->Muxer, c.Muxer) << c.Path;
    }
  }
}

// The argument after option, or empty.
std::string After(const std::vector<std::string>& arguments, const std::string& option) {
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == option) return arguments[i + 1];
  }
  return "";
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const std::string& argument : arguments) joined += argument + " ";
  return joined;
}

TEST(RecordFormats, TheOutputIsOneArgumentThatFfmpegCannotTakeForAnOption) {
  for (const char* name : {"-y.mp4", "http://x/show.mp4", "a b.mkv", "pipe:1.webm", "-x.gif"}) {
    std::vector<std::string> arguments =
        FfmpegArguments(*RecordFormatOf(name), Aspect::FourByThree, false, "pipe:3", "pipe:4", name);
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments.front(), "ffmpeg");
    EXPECT_EQ(arguments.back(), std::string("file:") + name);
    // The name appears nowhere else, and the muxer is named, not guessed from it.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) EXPECT_NE(arguments[i], name);
    ASSERT_GE(arguments.size(), 3u);
    EXPECT_EQ(arguments[arguments.size() - 3], "-f");
  }
}

TEST(RecordFormats, FfmpegGetsTheSmallFramesAndScalesThemToExactBlocksTaggedBt709) {
  for (Aspect shape : {Aspect::FourByThree, Aspect::Square}) {
    std::vector<std::string> video =
        FfmpegArguments(*RecordFormatOf("a.mp4"), shape, true, "pipe:3", "pipe:4", "a.mp4");
    std::string joined = Joined(video);
    EXPECT_NE(joined.find("-f rawvideo -pix_fmt pal8 -video_size 320x200 -framerate 70 "), std::string::npos)
        << joined;
    EXPECT_NE(joined.find("-ar 48000 -ac 2 "), std::string::npos) << joined;
    EXPECT_NE(joined.find("-i pipe:3 "), std::string::npos) << joined;
    EXPECT_NE(joined.find("-i pipe:4 "), std::string::npos) << joined;
    EXPECT_NE(joined.find("-preset veryfast"), std::string::npos) << joined;
    // The colours first, on the small screen and through RGB (pal8 straight to YUV
    // rounds coarser); then the exact blocks in full chroma; only then the chroma
    // halved.
    PixelBlock block = CaptureBlock(shape);
    EXPECT_EQ(ExactScaleFilter(block),
              shape == Aspect::Square ? "scale=1600:1000:flags=neighbor" : "scale=1600:1200:flags=neighbor");
    EXPECT_STREQ(Bt709Filter, "format=rgb24,scale=out_color_matrix=bt709:out_range=tv,format=yuv444p");
    EXPECT_EQ(After(video, "-vf"), std::string(Bt709Filter) + "," + ExactScaleFilter(block) +
                                       ",scale=flags=area,format=yuv420p");
    EXPECT_EQ(After(video, "-colorspace"), "bt709");
    EXPECT_EQ(After(video, "-color_primaries"), "bt709");
    EXPECT_EQ(After(video, "-color_trc"), "bt709");
    EXPECT_EQ(After(video, "-color_range"), "tv");
  }
  // A GIF: its own frames, no sound, 50 frames a second, looping.
  std::vector<std::string> gif =
      FfmpegArguments(*RecordFormatOf("a.gif"), Aspect::FourByThree, false, "pipe:3", "", "a.gif");
  std::string joined = Joined(gif);
  EXPECT_NE(joined.find("-pix_fmt pal8 -video_size 640x480 -framerate 70 "), std::string::npos) << joined;
  EXPECT_EQ(joined.find("pipe:4"), std::string::npos) << joined;
  EXPECT_EQ(joined.find("1:a"), std::string::npos) << joined;
  EXPECT_EQ(After(gif, "-vf"), "fps=50");
  EXPECT_EQ(After(gif, "-loop"), "0");
  EXPECT_EQ(After(gif, "-c:v"), "gif");
}

TEST(RecordFrames, ThePipeGetsTheIndicesAndTheColourTableAsPal8) {
  std::vector<uint8_t> screen(VgaBytes);
  for (int i = 0; i < VgaBytes; ++i) screen[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + i / 320) & 0xFF);
  std::vector<uint8_t> dac(768);
  for (int i = 0; i < 768; ++i) {
    dac[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 5) % 64 | (i % 3 == 0 ? 0xC0 : 0));
  }
  auto expectTable = [&](const uint8_t* table) {
    for (int i = 0; i < 256; ++i) {
      uint32_t word = 0;
      std::memcpy(&word, table + 4 * i, 4);
      EXPECT_EQ(word >> 24, 0xFFu) << i;
      for (int c = 0; c < 3; ++c) {
        uint32_t v = dac[static_cast<size_t>(i * 3 + c)] & 0x3Fu;
        ASSERT_EQ((word >> (16 - 8 * c)) & 0xFF, (v << 2) | (v >> 4)) << i << " " << c;
      }
    }
  };
  PipeFrame video = PipeFrameOf(*RecordFormatOf("a.mkv"), Aspect::FourByThree);
  ASSERT_EQ(video.Bytes(), 65024u);
  std::vector<uint8_t> out(video.Bytes(), 0xEE);
  PackFrame(video, screen.data(), dac.data(), out.data());
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), out.begin()));
  expectTable(out.data() + VgaBytes);
  // A GIF's frame, nearest pixel: 2 x 2 blocks, or 2 wide and rows of 2 and 3 for 4:3.
  for (Aspect shape : {Aspect::FourByThree, Aspect::Square}) {
    PipeFrame gif = PipeFrameOf(*RecordFormatOf("a.gif"), shape);
    EXPECT_EQ(gif.Width, 640);
    EXPECT_EQ(gif.Height, shape == Aspect::Square ? 400 : 480);
    std::vector<uint8_t> big(gif.Bytes(), 0xEE);
    PackFrame(gif, screen.data(), dac.data(), big.data());
    std::vector<int> rows(200, 0);
    for (int y = 0; y < gif.Height; ++y) {
      int source = y * 200 / gif.Height;
      ++rows[static_cast<size_t>(source)];
      for (int x = 0; x < gif.Width; ++x) {
        // The same colour; of twins in the table, the first.
        uint8_t index = big[static_cast<size_t>(y * gif.Width + x)];
        uint8_t shown = screen[static_cast<size_t>(source * 320 + x / 2)];
        ASSERT_LE(index, shown) << x << "," << y;
        ASSERT_TRUE(std::equal(&dac[index * 3u], &dac[index * 3u] + 3, &dac[shown * 3u])) << x << "," << y;
      }
    }
    for (int count : rows) EXPECT_TRUE(shape == Aspect::Square ? count == 2 : count == 2 || count == 3);
    expectTable(big.data() + 640 * gif.Height);
  }
}

TEST(RecordProgram, IsFoundOnThePathAsAnExecutableFile) {
  std::string dir = MakeTempDirectory("findpath");
  WriteFileText(dir + "/tool", "#!/bin/sh\n");
  WriteFileText(dir + "/plain", "not executable\n");
  chmod((dir + "/tool").c_str(), 0755);
  // A folder with execute bits passes a test of permissions alone, so the search must also ask for
  // a regular file.
  mkdir((dir + "/folder").c_str(), 0755);
  chmod((dir + "/folder").c_str(), 0755);
  // The first folder does not exist, so the search has to carry on past it.
  std::string path = "/nonexistent:" + dir;
  EXPECT_EQ(FindOnPath("tool", path.c_str()), dir + "/tool");
  EXPECT_EQ(FindOnPath("plain", path.c_str()), "");
  EXPECT_EQ(FindOnPath("folder", path.c_str()), "");
  EXPECT_EQ(FindOnPath("tool", "/nonexistent"), "");
  // No PATH at all: the usual folders.
  EXPECT_NE(FindOnPath("sh", nullptr), "");
}

// Through a stand-in for ffmpeg that counts the picture's bytes and keeps the sound.
class RecorderCounts : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = MakeTempDirectory("recorder");
    SavedPath = InstallCountingFfmpeg(Dir);
    Options.RecordFile = Dir + "/show.mkv";
  }
  void TearDown() override { RestorePath(SavedPath); }

  void Frame() { RecorderFrame(Retrace++, Screen.data(), Dac.data()); }
  // Parts of recordings still beside the file (the recorder's short names).
  size_t Parts() const {
    glob_t found{};
    std::string pattern = Dir + "/xmasdemo-*.part";
    size_t count = glob(pattern.c_str(), 0, nullptr, &found) == 0 ? found.gl_pathc : 0;
    globfree(&found);
    return count;
  }
  uint32_t Retrace = 0;
  uint64_t VideoBytes() const { return FfmpegVideoBytes(Options.RecordFile); }
  std::vector<int16_t> Sound() const { return FfmpegSound(Options.RecordFile); }
  static uint64_t Due(uint64_t frames) { return frames * PlayerSampleRate / RetracesPerSecond; }

  std::string Dir, SavedPath;
  HostOptions Options;
  std::vector<uint8_t> Screen = std::vector<uint8_t>(VgaBytes, 1);
  std::vector<uint8_t> Dac = std::vector<uint8_t>(768, 9);
};

constexpr uint64_t FrameBytes = 64000 + 1024;

TEST_F(RecorderCounts, InLockstepEveryFrameAndEverySampleGoesThroughInOrder) {
  RecorderStart(Options, false);
  ASSERT_TRUE(Recording());
  std::vector<int16_t> sent;
  const uint64_t frames = 75;
  for (uint64_t k = 1; k <= frames; ++k) {
    Frame();
    size_t count = static_cast<size_t>(Due(k) - Due(k - 1));
    std::vector<int16_t> samples(2 * count);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(sent.size() + i);
    sent.insert(sent.end(), samples.begin(), samples.end());
    RecorderSamples(samples.data(), count, Due(k - 1));
  }
  ASSERT_TRUE(RecorderFinish());
  EXPECT_FALSE(Recording());
  EXPECT_EQ(RecordedFrames(), frames);
  EXPECT_EQ(RecordedSoundFrames(), Due(frames));
  EXPECT_EQ(VideoBytes(), frames * FrameBytes);
  EXPECT_EQ(Sound(), sent);
  // The finished file took its name.
  struct stat info {};
  EXPECT_EQ(stat(Options.RecordFile.c_str(), &info), 0);
  EXPECT_EQ(Parts(), 0u);
}

TEST_F(RecorderCounts, TheLastFramesSoundIsFilledToTheSample) {
  RecorderStart(Options, false);
  Frame();
  Frame();
  std::vector<int16_t> some(2 * 100, 5);
  RecorderSamples(some.data(), 100, 0);
  ASSERT_TRUE(RecorderFinish());
  std::vector<int16_t> sound = Sound();
  ASSERT_EQ(sound.size(), 2 * Due(2));
  EXPECT_EQ(sound[199], 5);
  EXPECT_EQ(sound[200], 0);
  EXPECT_EQ(VideoBytes(), 2 * FrameBytes);
}

TEST_F(RecorderCounts, SoundGoesWhereItsPositionSaysAndNothingBeforeTheFirstFrameOrFarAhead) {
  // In the window (sound comes ahead of its frames and is held back), from retrace 70.
  Options.Shape = Aspect::Square;
  Retrace = 70;
  const uint64_t start = Due(70);
  RecorderStart(Options, true);
  std::vector<int16_t> before(2 * 1000, 7);
  RecorderSamples(before.data(), 1000, start - 1000);   // the second before: not the clip's
  std::vector<int16_t> early(2 * 500, 8);
  RecorderSamples(early.data(), 500, start);   // the first frame's, come before it
  Frame();
  // Two seconds at once, numbered: a second of it past the picture is kept, the rest is
  // dropped, and the picture that goes on without more sound gets silence there.
  std::vector<int16_t> burst(2 * 96000);
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<int16_t>(i / 2 % 30000);
  RecorderSamples(burst.data(), 96000, start + 500);
  for (int k = 0; k < 100; ++k) Frame();
  ASSERT_TRUE(RecorderFinish());
  std::vector<int16_t> sound = Sound();
  ASSERT_EQ(sound.size(), 2 * (Due(171) - start));
  EXPECT_EQ(VideoBytes(), 101 * FrameBytes);
  const uint64_t keptTo = start + PlayerSampleRate;   // a second past where the picture was
  for (uint64_t at = start; at < Due(171); ++at) {
    const size_t i = static_cast<size_t>(2 * (at - start));
    const int16_t wanted = at < start + 500 ? 8 : at < keptTo ? static_cast<int16_t>((at - start - 500) % 30000) : 0;
    ASSERT_EQ(sound[i], wanted) << "at " << at - start;
    ASSERT_EQ(sound[i + 1], wanted) << "at " << at - start;
  }
}

// A song the window began a block late comes with the place it belongs: it replaces
// what was kept from there, or leaves silence before it; sound already in the file stays.
TEST_F(RecorderCounts, ASongsPositionReplacesTheKeptSoundOrLeavesSilenceBeforeIt) {
  struct Case {
    const char* Name;
    uint64_t SongAt;   // where the song's sound belongs, after 3,000 frames of 1s
  };
  for (const Case& c : {Case{"back into what was kept", 2000}, Case{"at the end of it", 3000},
                        Case{"later, with a gap", 3500}, Case{"before all that was kept", 0}}) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    Retrace = 0;
    RecorderStart(Options, true);
    Frame();
    std::vector<int16_t> ones(2 * 3000, 1);
    RecorderSamples(ones.data(), 3000, 0);
    std::vector<int16_t> song(2 * 4000, 2);
    RecorderSamples(song.data(), 4000, c.SongAt);
    for (int k = 0; k < 14; ++k) Frame();   // 10,285 frames of sound
    ASSERT_TRUE(RecorderFinish());
    std::vector<int16_t> sound = Sound();
    ASSERT_EQ(sound.size(), 2 * Due(15));
    for (uint64_t at = 0; at < Due(15); ++at) {
      const int16_t wanted = at < std::min<uint64_t>(c.SongAt, 3000) ? 1
                             : at < c.SongAt                          ? 0
                             : at < c.SongAt + 4000                   ? 2
                                                                      : 0;
      ASSERT_EQ(sound[static_cast<size_t>(2 * at)], wanted) << "at " << at;
    }
  }
}

TEST_F(RecorderCounts, WithoutSoundThePictureGetsSilenceToTheSample) {
  RecorderStart(Options, true);
  const uint64_t frames = 140;   // two seconds
  for (uint64_t k = 0; k < frames; ++k) Frame();
  ASSERT_TRUE(RecorderFinish());
  EXPECT_EQ(VideoBytes(), frames * FrameBytes);
  std::vector<int16_t> sound = Sound();
  ASSERT_EQ(sound.size(), 2 * Due(frames));
  for (int16_t sample : sound) ASSERT_EQ(sample, 0);
}

// As headless: each retrace's frame, then the sound of that retrace, every sample
// numbered by its place in the whole run.
class RecorderClips : public RecorderCounts {
 protected:
  void Run(uint32_t retraces) {
    for (uint32_t r = 0; r < retraces; ++r) {
      RecorderFrame(r, Screen.data(), Dac.data());
      size_t count = static_cast<size_t>(Due(r + 1) - Due(r));
      std::vector<int16_t> samples(2 * count);
      for (size_t i = 0; i < count; ++i) samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>((Due(r) + i) % 30000);
      RecorderSamples(samples.data(), count, Due(r));
    }
  }
  // The run's sound from retrace a to retrace b, numbered as Run numbers it.
  std::vector<int16_t> SoundOf(uint32_t a, uint32_t b) const {
    std::vector<int16_t> sound;
    for (uint64_t i = Due(a); i < Due(b); ++i) sound.insert(sound.end(), 2, static_cast<int16_t>(i % 30000));
    return sound;
  }
};

TEST_F(RecorderClips, TakeExactlyTheFramesAndTheSamplesOfTheirRetraces) {
  struct Case {
    uint32_t From;
    bool HasTo;
    uint32_t To;
    uint32_t Run;   // retraces the run lasts
    uint32_t First, End;   // the retraces recorded
  };
  const Case cases[] = {
      {0, true, 5, 40, 0, 5},       // from the start
      {7, true, 38, 60, 7, 38},     // a stretch, its sound's fraction carried from retrace 7 on
      {13, false, 0, 50, 13, 50},   // to the end of the run
      {10, true, 300, 25, 10, 25},  // the run ends first: what was shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + ".." + std::to_string(c.To));
    Options.RecordFile = MakeTempDirectory("clip") + "/clip.mkv";
    Options.RecordFrom = c.From;
    Options.HaveRecordTo = c.HasTo;
    Options.RecordTo = c.To;
    RecorderStart(Options, false);
    EXPECT_EQ(Recording(), c.From == 0);
    Run(c.Run);
    EXPECT_FALSE(Recording() && c.HasTo && c.To <= c.Run);
    ASSERT_TRUE(RecorderFinish());
    EXPECT_EQ(RecordedFrames(), c.End - c.First);
    EXPECT_EQ(VideoBytes(), (c.End - c.First) * FrameBytes);
    std::vector<int16_t> sound = Sound();
    EXPECT_EQ(sound.size(), 2 * (Due(c.End) - Due(c.First)));
    EXPECT_TRUE(sound == SoundOf(c.First, c.End));
    struct stat info {};
    EXPECT_EQ(stat(Options.RecordFile.c_str(), &info), 0);
  }
}

TEST_F(RecorderClips, ARunThatEndsBeforeTheClipLeavesNoFileAndSaysSo) {
  Options.RecordFrom = 100;
  RecorderStart(Options, false);
  Run(30);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RecorderFinish());
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("before --record-from 100"), std::string::npos) << errors;
  struct stat info {};
  EXPECT_NE(stat(Options.RecordFile.c_str(), &info), 0);
  EXPECT_EQ(Parts(), 0u);
}

TEST_F(RecorderCounts, InTheWindowAnEncoderThatFallsBehindEndsTheRecordingNotTheShow) {
  // This ffmpeg takes no picture until told to (or ten seconds have passed).
  std::string go = Dir + "/go";
  RestorePath(SavedPath);
  SavedPath = InstallCountingFfmpeg(
      Dir, "i=0; while [ ! -e '" + go + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; cat");
  RecorderStart(Options, true);
  testing::internal::CaptureStderr();
  std::vector<int16_t> some(2 * 686, 3);
  uint32_t shown = 0;
  // Far more than the queue holds, at once: none of them may wait for ffmpeg.
  for (; shown < 3 * RecorderQueueFrames; ++shown) {
    Frame();
    RecorderSamples(some.data(), 686, 686 * uint64_t{shown});
  }
  bool stillRecording = Recording();
  uint64_t kept = RecordedFrames();
  WriteFileText(go, "");
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(stillRecording);
  // The queue, and what the pipe and the writer held besides.
  EXPECT_GE(kept, RecorderQueueFrames);
  EXPECT_LT(kept, RecorderQueueFrames + 40);
  EXPECT_NE(errors.find("ffmpeg fell 5 s behind, so the recording " + Options.RecordFile + " ends here"),
            std::string::npos)
      << errors;
  ASSERT_TRUE(RecorderFinish());
  // The file whole, to the frame it ended at, with its sound.
  EXPECT_EQ(VideoBytes(), kept * FrameBytes);
  EXPECT_EQ(Sound().size(), 2 * Due(kept));
  struct stat info {};
  EXPECT_EQ(stat(Options.RecordFile.c_str(), &info), 0);
}

TEST(SampleRingTest, HandsOverInOrderAcrossTheWrapAndCountsWhatItDropped) {
  static SampleRing ring;   // large: not on the stack
  std::vector<int16_t> in(2 * 50000), out(2 * 50000);
  // Both counters wrap round at 16 bits in the same way, so they stay comparable however many
  // values go through.
  int16_t next = 0;
  int16_t expected = 0;
  uint64_t dropped = 0;
  // Many rounds of put and take go round the ring several times.
  for (int round = 0; round < 20; ++round) {
    for (int16_t& s : in) s = next++;
    ring.Put(in.data(), 50000);
    // The third argument is set by the call to the number of pairs lost. It must be 0 here, so the
    // ring has to hold at least 50000 pairs.
    size_t taken = ring.Take(out.data(), 50000, dropped);
    ASSERT_EQ(taken, 50000u);
    ASSERT_EQ(dropped, 0u);
    for (size_t i = 0; i < 2 * taken; ++i) ASSERT_EQ(out[i], expected++) << round << " " << i;
  }
  // Full: the rest is dropped and counted once.
  for (int i = 0; i < 3; ++i) ring.Put(in.data(), 50000);
  std::vector<int16_t> all(2 * SampleRing::Capacity);
  size_t taken = ring.Take(all.data(), SampleRing::Capacity, dropped);
  EXPECT_EQ(taken, SampleRing::Capacity);
  // 150000 pairs were offered and Capacity of them came out, so the difference must have been
  // counted.
  EXPECT_EQ(dropped, 150000u - SampleRing::Capacity);
  EXPECT_EQ(ring.Take(all.data(), 10, dropped), 0u);
  // The count is handed over once; the next take starts again from 0.
  EXPECT_EQ(dropped, 0u);
  ring.Put(in.data(), 10);
  ring.Clear();
  // Pairs thrown away by Clear are gone but do not count as dropped.
  EXPECT_EQ(ring.Take(all.data(), 10, dropped), 0u);
}

// The window's side of the played sound: before any mark the stream is the timeline; a
// song's mark moves what follows it to where the song belongs, and a take never runs
// across a mark.
TEST(AlignedSoundTest, PlacesWhatFollowsEachMarkWhereTheMarkSays) {
  static SampleRing ring;
  SoundMarkRing marks;
  AlignedSound taker;
  std::vector<int16_t> block(2 * 2048, 1);
  ring.Put(block.data(), 2048);
  marks.Put(SoundMark{2048, 1500});   // a song asked for 548 frames before its block
  ring.Put(block.data(), 2048);
  marks.Put(SoundMark{4096, 5000});   // and one that belongs 904 frames after
  ring.Put(block.data(), 2048);
  std::vector<int16_t> out(2 * 8192);
  struct Take {
    size_t Taken;
    uint64_t Position;
  };
  std::vector<Take> takes;
  for (;;) {
    uint64_t dropped = 0, position = 0;
    size_t taken = taker.Take(ring, marks, out.data(), 8192, dropped, position);
    if (taken == 0) break;
    takes.push_back({taken, position});
  }
  ASSERT_EQ(takes.size(), 3u);
  EXPECT_EQ(takes[0].Taken, 2048u);
  EXPECT_EQ(takes[0].Position, 0u);
  EXPECT_EQ(takes[1].Taken, 2048u);
  EXPECT_EQ(takes[1].Position, 1500u);
  EXPECT_EQ(takes[2].Taken, 2048u);
  EXPECT_EQ(takes[2].Position, 5000u);
  // A full ring of marks loses the newest, not the order.
  for (uint64_t i = 0; i < SoundMarkRing::Capacity + 4; ++i) marks.Put(SoundMark{10000 + i, i});
  SoundMark mark;
  for (uint64_t i = 0; i < SoundMarkRing::Capacity; ++i) {
    ASSERT_TRUE(marks.Peek(mark));
    EXPECT_EQ(mark.Timeline, i);
    marks.Pop();
  }
  EXPECT_FALSE(marks.Peek(mark));
}

TEST(Volume, ScalesEverySampleTowardsZero) {
  struct Case {
    uint32_t Percent;
    int16_t In, Out;
  };
  // Half of -3 is -1.5 and must become -1, where a shift would give -2; 1% of 32767 is 327.67 and
  // becomes 327. The last case shows that a volume above 100 changes nothing.
  const Case cases[] = {{100, 32767, 32767}, {100, -32768, -32768}, {50, 32767, 16383},
                        {50, -32768, -16384}, {50, -3, -1},         {0, 12345, 0},
                        {1, 32767, 327},      {99, -100, -99},      {150, 1000, 1000}};
  for (const Case& c : cases) {
    int16_t stereo[2] = {c.In, c.In};
    // The count of 1 is in stereo pairs, so both values must be scaled.
    ApplyVolume(stereo, 1, c.Percent);
    EXPECT_EQ(stereo[0], c.Out) << c.Percent << " " << c.In;
    EXPECT_EQ(stereo[1], c.Out) << c.Percent << " " << c.In;
  }
}

}  // namespace
