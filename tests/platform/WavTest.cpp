// The headless recording's container: the plain header as it always was, RF64 with its
// ds64 chunk past 4 GiB, and the move that makes room for it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/Files.h"
#include "host/outputs/Wav.h"
#include "platform/OutputStream.h"

namespace {

uint64_t Little(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
  return value;
}

std::string Text(const std::vector<uint8_t>& bytes, size_t at) {
  return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
}

// The PCM format chunk and the data chunk's header, from `at`.
void ExpectFormat(const std::vector<uint8_t>& header, size_t at, uint32_t dataSize) {
  EXPECT_EQ(Text(header, at), "fmt ");
  EXPECT_EQ(Little(header, at + 4, 4), 16u);
  EXPECT_EQ(Little(header, at + 8, 2), 1u);        // PCM
  EXPECT_EQ(Little(header, at + 10, 2), 2u);       // stereo
  EXPECT_EQ(Little(header, at + 12, 4), 48000u);
  EXPECT_EQ(Little(header, at + 16, 4), 192000u);
  EXPECT_EQ(Little(header, at + 20, 2), 4u);
  EXPECT_EQ(Little(header, at + 22, 2), 16u);
  EXPECT_EQ(Text(header, at + 24), "data");
  EXPECT_EQ(Little(header, at + 28, 4), dataSize);
}

TEST(WavHeader, UpToTheLimitIsThePlainHeaderByteForByte) {
  // The bytes every recording so far has begun with: 1,000 frames.
  const std::vector<uint8_t> expected = {
      'R', 'I', 'F', 'F', 0xC4, 0x0F, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0,
      2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 0x02, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0xA0, 0x0F, 0, 0};
  EXPECT_EQ(WavHeader(1000), expected);
  struct Case {
    uint64_t Frames;
    uint32_t Data;
  };
  for (const Case& c : {Case{0, 0}, Case{WavPlainDataLimit / 4, static_cast<uint32_t>(WavPlainDataLimit / 4 * 4)}}) {
    SCOPED_TRACE(c.Frames);
    std::vector<uint8_t> header = WavHeader(c.Frames);
    ASSERT_EQ(header.size(), WavHeaderBytes);
    EXPECT_EQ(Text(header, 0), "RIFF");
    EXPECT_EQ(Little(header, 4, 4), 36u + c.Data);
    EXPECT_EQ(Text(header, 8), "WAVE");
    ExpectFormat(header, 12, c.Data);
  }
}

TEST(WavHeader, PastTheLimitIsRf64WithTheSizesInDs64) {
  // The first frame count whose data no 32-bit RIFF size counts, and a 6:21 hour run.
  for (uint64_t frames : {WavPlainDataLimit / 4 + 1, uint64_t{48000} * (6 * 3600 + 21 * 60)}) {
    SCOPED_TRACE(frames);
    std::vector<uint8_t> header = WavHeader(frames);
    ASSERT_EQ(header.size(), Rf64HeaderBytes);
    EXPECT_EQ(Text(header, 0), "RF64");
    EXPECT_EQ(Little(header, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Text(header, 8), "WAVE");
    EXPECT_EQ(Text(header, 12), "ds64");
    EXPECT_EQ(Little(header, 16, 4), 28u);
    EXPECT_EQ(Little(header, 20, 8), 72 + frames * 4);   // the file's size less 8
    EXPECT_EQ(Little(header, 28, 8), frames * 4);
    EXPECT_EQ(Little(header, 36, 8), frames);
    EXPECT_EQ(Little(header, 44, 4), 0u);
    ExpectFormat(header, 48, 0xFFFFFFFFu);
  }
}

TEST(WavHeader, MovingTheDataOnKeepsEveryByte) {
  // More than one block of the move, and not a whole number of them.
  std::vector<uint8_t> data(3 * (1 << 20) + 12345);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  std::string path = MakeTempDirectory("wav-move") + "/sound.wav";
  std::vector<uint8_t> file(WavHeaderBytes, 0xAA);
  file.insert(file.end(), data.begin(), data.end());
  ASSERT_TRUE(WriteFileBytes(path, file));
  int descriptor = open(path.c_str(), O_RDWR);
  ASSERT_GE(descriptor, 0);
  const uint64_t gap = Rf64HeaderBytes - WavHeaderBytes;
  EXPECT_TRUE(MoveBytesOn(descriptor, WavHeaderBytes, Rf64HeaderBytes, data.size()));
  close(descriptor);
  std::vector<uint8_t> moved = ReadFileBytes(path);
  ASSERT_EQ(moved.size(), file.size() + gap);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), moved.begin() + Rf64HeaderBytes));
}

// The file the program writes the WAV into, as it opens it: a recording past 4 GiB
// reads its data back to move it on, through the same descriptor.
TEST(WavHeader, TheOutputFileCanHaveItsDataMovedOn) {
  std::string path = MakeTempDirectory("wav-output") + "/sound.wav";
  OutputStream out;
  std::string reason;
  ASSERT_TRUE(OutputCreate(out, path, reason)) << reason;
  std::vector<uint8_t> data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 97);
  const std::vector<uint8_t> header(WavHeaderBytes, 0xAA);
  ASSERT_TRUE(OutputWrite(out, header.data(), header.size()));
  ASSERT_TRUE(OutputWrite(out, data.data(), data.size()));
  ASSERT_TRUE(OutputFlush(out));
  OsError failure;
  EXPECT_TRUE(MoveBytesOn(OsFileOfStream(out.Stream), WavHeaderBytes, Rf64HeaderBytes, data.size(), &failure))
      << OsErrorText(failure);
  EXPECT_TRUE(OutputClose(out));
  std::vector<uint8_t> moved = ReadFileBytes(path);
  ASSERT_EQ(moved.size(), Rf64HeaderBytes + data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), moved.begin() + Rf64HeaderBytes));
}

TEST(WavHeader, FinishingAShortRecordingWritesThePlainHeaderInPlace) {
  std::string path = MakeTempDirectory("wav-finish") + "/sound.wav";
  std::vector<uint8_t> file(WavHeaderBytes, 0);
  for (int i = 0; i < 40; ++i) file.push_back(static_cast<uint8_t>(i));
  ASSERT_TRUE(WriteFileBytes(path, file));
  int descriptor = open(path.c_str(), O_RDWR);
  ASSERT_GE(descriptor, 0);
  EXPECT_TRUE(WavFinish(descriptor, 10));
  close(descriptor);
  std::vector<uint8_t> finished = ReadFileBytes(path);
  std::vector<uint8_t> expected = WavHeader(10);
  expected.insert(expected.end(), file.begin() + WavHeaderBytes, file.end());
  EXPECT_EQ(finished, expected);
}

}  // namespace
