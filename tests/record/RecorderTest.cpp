// The recorder's own parts: formats by name, ffmpeg's argument vector, the scaled
// frames, and how many frames and samples reach ffmpeg (through a stand-in ffmpeg
// that only counts and keeps what it is sent).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

TEST(RecordFormats, TheOutputIsOneArgumentThatFfmpegCannotTakeForAnOption) {
  for (const char* name : {"-y.mp4", "http://x/show.mp4", "a b.mkv", "pipe:1.webm"}) {
    std::vector<std::string> arguments = FfmpegArguments(*RecordFormatOf(name), 1600, 1200, false, name);
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments.front(), "ffmpeg");
    EXPECT_EQ(arguments.back(), std::string("file:") + name);
    // The name appears nowhere else, and the muxer is named, not guessed from it.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) EXPECT_NE(arguments[i], name);
    ASSERT_GE(arguments.size(), 3u);
    EXPECT_EQ(arguments[arguments.size() - 3], "-f");
  }
  std::vector<std::string> video = FfmpegArguments(*RecordFormatOf("a.mp4"), 1600, 1000, true, "a.mp4");
  std::string joined;
  for (const std::string& argument : video) joined += argument + " ";
  EXPECT_NE(joined.find("-video_size 1600x1000 -framerate 70 "), std::string::npos) << joined;
  EXPECT_NE(joined.find("-ar 48000 -ac 2 "), std::string::npos) << joined;
  EXPECT_NE(joined.find("-i pipe:3 "), std::string::npos) << joined;
  EXPECT_NE(joined.find("-i pipe:4 "), std::string::npos) << joined;
  EXPECT_NE(joined.find("-preset veryfast"), std::string::npos) << joined;
}

TEST(RecordFrames, EveryScreenPixelIsAnExactBlockOfItsColour) {
  std::vector<uint8_t> screen(VgaBytes);
  for (int i = 0; i < VgaBytes; ++i) screen[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + i / 320) & 0xFF);
  std::vector<uint8_t> dac(768);
  for (int i = 0; i < 768; ++i) dac[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 5) % 64);
  for (Aspect shape : {Aspect::FourByThree, Aspect::Square}) {
    PixelBlock block = CaptureBlock(shape);
    EXPECT_EQ(block.Width, 5);
    EXPECT_EQ(block.Height, shape == Aspect::Square ? 5 : 6);
    const int width = VgaWidth * block.Width, height = VgaHeight * block.Height;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0xEE);
    ScaleToRgb(screen.data(), dac.data(), block, rgb.data());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t index = screen[static_cast<size_t>((y / block.Height) * VgaWidth + x / block.Width)];
        const uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        for (int c = 0; c < 3; ++c) {
          uint8_t v = dac[index * 3u + static_cast<unsigned>(c)];
          ASSERT_EQ(pixel[c], static_cast<uint8_t>((v << 2) | (v >> 4))) << x << "," << y;
        }
      }
    }
  }
}

TEST(RecordProgram, IsFoundOnThePathAsAnExecutableFile) {
  std::string dir = MakeTempDirectory("findpath");
  WriteFileText(dir + "/tool", "#!/bin/sh\n");
  WriteFileText(dir + "/plain", "not executable\n");
  chmod((dir + "/tool").c_str(), 0755);
  mkdir((dir + "/folder").c_str(), 0755);
  chmod((dir + "/folder").c_str(), 0755);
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

  std::string Part() const { return Options.RecordFile + "." + std::to_string(getpid()) + ".part"; }
  uint64_t VideoBytes() const { return FfmpegVideoBytes(Options.RecordFile); }
  std::vector<int16_t> Sound() const { return FfmpegSound(Options.RecordFile); }
  static uint64_t Due(uint64_t frames) { return frames * PlayerSampleRate / RetracesPerSecond; }

  std::string Dir, SavedPath;
  HostOptions Options;
  std::vector<uint8_t> Screen = std::vector<uint8_t>(VgaBytes, 1);
  std::vector<uint8_t> Dac = std::vector<uint8_t>(768, 9);
};

constexpr uint64_t FrameBytes = 1600ull * 1200 * 3;

TEST_F(RecorderCounts, InLockstepEveryFrameAndEverySampleGoesThroughInOrder) {
  RecorderStart(Options, false);
  ASSERT_TRUE(Recording());
  std::vector<int16_t> sent;
  const uint64_t frames = 75;
  for (uint64_t k = 1; k <= frames; ++k) {
    RecorderFrame(Screen.data(), Dac.data());
    size_t count = static_cast<size_t>(Due(k) - Due(k - 1));
    std::vector<int16_t> samples(2 * count);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(sent.size() + i);
    sent.insert(sent.end(), samples.begin(), samples.end());
    RecorderSamples(samples.data(), count);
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
  EXPECT_NE(stat(Part().c_str(), &info), 0);
}

TEST_F(RecorderCounts, TheLastFramesSoundIsFilledToTheSample) {
  RecorderStart(Options, false);
  RecorderFrame(Screen.data(), Dac.data());
  RecorderFrame(Screen.data(), Dac.data());
  std::vector<int16_t> some(2 * 100, 5);
  RecorderSamples(some.data(), 100);
  ASSERT_TRUE(RecorderFinish());
  std::vector<int16_t> sound = Sound();
  ASSERT_EQ(sound.size(), 2 * Due(2));
  EXPECT_EQ(sound[199], 5);
  EXPECT_EQ(sound[200], 0);
  EXPECT_EQ(VideoBytes(), 2 * FrameBytes);
}

TEST_F(RecorderCounts, SoundFromBeforeTheFirstFrameOrFarAheadOfThePictureIsDropped) {
  Options.Shape = Aspect::Square;
  RecorderStart(Options, true);
  std::vector<int16_t> early(2 * 1000, 7);
  RecorderSamples(early.data(), 1000);   // no frame yet
  RecorderFrame(Screen.data(), Dac.data());
  // Two seconds at once, numbered, then only frames: the sound is held to a quarter
  // of a second ahead of the picture, and what is kept is the newest.
  std::vector<int16_t> burst(2 * 96000);
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<int16_t>(i / 2 % 30000);
  RecorderSamples(burst.data(), 96000);
  for (int k = 0; k < 9; ++k) RecorderFrame(Screen.data(), Dac.data());
  ASSERT_TRUE(RecorderFinish());
  std::vector<int16_t> sound = Sound();
  ASSERT_EQ(sound.size(), 2 * Due(10));
  EXPECT_EQ(VideoBytes(), 10 * 1600ull * 1000 * 3);
  // The first frame's share came first; nothing of the early sound.
  for (size_t i = 0; i < 2 * Due(1); ++i) ASSERT_EQ(sound[i], static_cast<int16_t>(i / 2 % 30000)) << i;
  // Then the sound from a quarter of a second before the burst's end.
  size_t resumed = 96000 - PlayerSampleRate / 4;
  EXPECT_EQ(sound[2 * Due(1)], static_cast<int16_t>(resumed % 30000));
}

TEST_F(RecorderCounts, WithoutSoundThePictureGetsSilenceToTheSample) {
  RecorderStart(Options, true);
  const uint64_t frames = 140;   // two seconds
  for (uint64_t k = 0; k < frames; ++k) RecorderFrame(Screen.data(), Dac.data());
  ASSERT_TRUE(RecorderFinish());
  EXPECT_EQ(VideoBytes(), frames * FrameBytes);
  std::vector<int16_t> sound = Sound();
  ASSERT_EQ(sound.size(), 2 * Due(frames));
  for (int16_t sample : sound) ASSERT_EQ(sample, 0);
}

TEST(SampleRingTest, HandsOverInOrderAcrossTheWrapAndCountsWhatItDropped) {
  static SampleRing ring;   // large: not on the stack
  std::vector<int16_t> in(2 * 50000), out(2 * 50000);
  int16_t next = 0;
  int16_t expected = 0;
  uint64_t dropped = 0;
  // Many rounds of put and take go round the ring several times.
  for (int round = 0; round < 20; ++round) {
    for (int16_t& s : in) s = next++;
    ring.Put(in.data(), 50000);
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
  EXPECT_EQ(dropped, 150000u - SampleRing::Capacity);
  EXPECT_EQ(ring.Take(all.data(), 10, dropped), 0u);
  EXPECT_EQ(dropped, 0u);
  ring.Put(in.data(), 10);
  ring.Clear();
  EXPECT_EQ(ring.Take(all.data(), 10, dropped), 0u);
}

TEST(Volume, ScalesEverySampleTowardsZero) {
  struct Case {
    uint32_t Percent;
    int16_t In, Out;
  };
  const Case cases[] = {{100, 32767, 32767}, {100, -32768, -32768}, {50, 32767, 16383},
                        {50, -32768, -16384}, {50, -3, -1},         {0, 12345, 0},
                        {1, 32767, 327},      {99, -100, -99},      {150, 1000, 1000}};
  for (const Case& c : cases) {
    int16_t stereo[2] = {c.In, c.In};
    ApplyVolume(stereo, 1, c.Percent);
    EXPECT_EQ(stereo[0], c.Out) << c.Percent << " " << c.In;
    EXPECT_EQ(stereo[1], c.Out) << c.Percent << " " << c.In;
  }
}

}  // namespace
