// The module player: loading from the start of a file, the result codes, the pool,
// the sound it renders, the channel volumes, stopping, and the hand-over between the
// show's thread and the audio side.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "PlayerFixture.h"
#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "platform/Player.h"
#include "support/LinkFixture.h"
#include "support/ModuleFixture.h"
#include "support/TraceFile.h"

namespace {

constexpr size_t Second = PlayerSampleRate;

struct Sound {
  std::vector<int16_t> Samples;   // interleaved left, right
  size_t Frames() const { return Samples.size() / 2; }
};

Sound Render(size_t frames, size_t chunk = 800) {
  Sound sound;
  sound.Samples.assign(frames * 2, 0x7777);   // anything not written would show
  for (size_t at = 0; at < frames; at += chunk)
    PlayerRender(sound.Samples.data() + 2 * at, std::min(chunk, frames - at));
  return sound;
}

// Root mean square of one side (0 left, 1 right) over frames [from, to).
double Rms(const Sound& sound, int side, size_t from, size_t to) {
  double sum = 0;
  to = std::min(to, sound.Frames());
  if (to <= from) return 0;
  for (size_t i = from; i < to; i++) {
    double v = sound.Samples[2 * i + static_cast<size_t>(side)];
    sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>(to - from));
}

int Peak(const Sound& sound, size_t from, size_t to) {
  int peak = 0;
  to = std::min(to, sound.Frames());
  for (size_t i = 2 * from; i < 2 * to; i++) peak = std::max(peak, std::abs(static_cast<int>(sound.Samples[i])));
  return peak;
}

size_t PoolBlock(size_t bytes) { return (bytes + 15) / 16 * 16; }

class PlayerTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    if (HasFatalFailure()) return;
    InitPlayer();
  }

  uint16_t Play(const std::string& name, uint16_t endMode = 4) {
    uint16_t result = 0xFFFF;
    PlayModule(result, 7, 10000, 0, endMode, name.c_str());
    return result;
  }
  uint16_t PlayBytes(const std::vector<uint8_t>& bytes, const std::string& name = "SONG.MOD") {
    EXPECT_TRUE(WriteFileBytes(Directory + "/" + name, bytes));
    return Play(name);
  }
  // The trace lines without their retrace counts.
  std::vector<std::string> TraceLines() {
    TraceClose();
    std::vector<std::string> lines = TraceEvents(TracePath);
    EXPECT_TRUE(TraceOpen((TracePath + ".more").c_str()));
    return lines;
  }
};

// ---------------------------------------------------------------- loading and results

struct LoadCase {
  const char* What;
  std::function<std::vector<uint8_t>()> Bytes;   // nullptr: no file at all
  std::string Name;
  uint16_t Result;
};
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.What; }


std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

ModuleDescription WithSignature(const char* signature) {
  ModuleDescription module = SmallModule();
  module.Signature = signature;
  return module;
}

// Three big samples: the first two of 65535 words; the third of thirdBytes.
ModuleDescription PoolFiller(size_t thirdBytes) {
  ModuleDescription module = SmallModule();
  module.Samples = {{131070, Waveform::Square, 32, 60, 64, true},
                    {131070, Waveform::Saw, 48, 60, 64, true},
                    {thirdBytes, Waveform::Sine, 64, 60, 64, true}};
  return module;
}
// Header and patterns of SmallModule take PoolBlock(1084 + 2 * 1024); this third sample
// fills the pool to its last byte.
const size_t ThirdSampleThatFits =
    PlayerPoolBytes - PoolBlock(1084 + 2 * 1024) - 2 * PoolBlock(131070);

class PlayerLoadTest : public PlayerTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PlayerLoadTest, GivesItsResultAndHoldsNothingOnFailure) {
  const LoadCase& c = GetParam();
  if (c.Bytes) {
    ASSERT_TRUE(WriteFileBytes(Directory + "/" + c.Name, c.Bytes()));
  }
  EXPECT_EQ(Play(c.Name), c.Result) << c.What;
  EXPECT_EQ(PlayerPlaying(), c.Result == PlayerOk);
  if (c.Result != PlayerOk) {
    EXPECT_EQ(PlayerPoolBytesUsed(), 0u);
    Sound sound = Render(Second / 10);
    EXPECT_EQ(Peak(sound, 0, sound.Frames()), 0);
  } else {
    EXPECT_GT(PlayerPoolBytesUsed(), 0u);
    EXPECT_LE(PlayerPoolBytesUsed(), PlayerPoolBytes);
    EXPECT_EQ(PlayerLoadLog(), "") << "the library complained about " << c.What;
  }
  std::vector<std::string> lines = TraceLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "module " + c.Name + " " + std::to_string(c.Result));
}

const std::string LongName(53, 'A');
const std::string LongestName(52, 'B');

INSTANTIATE_TEST_SUITE_P(
    Results, PlayerLoadTest,
    ::testing::Values(
        LoadCase{"a missing file", nullptr, "NOFILE.MOD", PlayerDamaged},
        LoadCase{"an empty file", [] { return std::vector<uint8_t>(); }, "EMPTY.MOD", PlayerDamaged},
        LoadCase{"a header cut short", [] { return Cut(WriteModule(SmallModule()), 1083); }, "SHORT.MOD",
                 PlayerDamaged},
        LoadCase{"an unknown signature", [] { return WriteModule(WithSignature("XMAS")); }, "SIG.MOD",
                 PlayerDamaged},
        LoadCase{"an eight-channel module", [] { return WriteModule(WithSignature("8CHN")); }, "EIGHT.MOD",
                 PlayerDamaged},
        LoadCase{"a cut in the patterns",
                 [] { return Cut(WriteModule(SmallModule()), LayoutOf(SmallModule()).PatternsEnd - 600); },
                 "PATCUT.MOD", PlayerDamaged},
        LoadCase{"a cut right after the patterns",
                 [] { return Cut(WriteModule(SmallModule()), LayoutOf(SmallModule()).PatternsEnd); },
                 "PATEND.MOD", PlayerDamaged},
        LoadCase{"a cut in the last sample",
                 [] { return Cut(WriteModule(SmallModule()), LayoutOf(SmallModule()).Total - 1); },
                 "SMPCUT.MOD", PlayerDamaged},
        LoadCase{"a pattern behind the song length that the file does not hold",
                 [] {
                   // The file holds two patterns, but position 2 (behind the song's two)
                   // names pattern 3: four patterns are read and the samples run short.
                   std::vector<uint8_t> bytes = WriteModule(SmallModule());
                   bytes[952 + 2] = 3;
                   return bytes;
                 },
                 "HIDDEN.MOD", PlayerDamaged},
        LoadCase{"a pattern behind the song length that the file holds",
                 [] {
                   ModuleDescription module = SmallModule();
                   module.UnusedOrder = {3};
                   return WriteModule(module);
                 },
                 "UNUSED.MOD", PlayerOk},
        LoadCase{"a name of 53 characters", [] { return WriteModule(SmallModule()); }, LongName, PlayerDamaged},
        LoadCase{"a name of 52 characters", [] { return WriteModule(SmallModule()); }, LongestName, PlayerOk},
        LoadCase{"M.K.", [] { return WriteModule(WithSignature("M.K.")); }, "MK.MOD", PlayerOk},
        LoadCase{"M!K!", [] { return WriteModule(WithSignature("M!K!")); }, "MK2.MOD", PlayerOk},
        LoadCase{"FLT4", [] { return WriteModule(WithSignature("FLT4")); }, "FLT.MOD", PlayerOk},
        LoadCase{"4CHN", [] { return WriteModule(WithSignature("4CHN")); }, "CHN.MOD", PlayerOk},
        LoadCase{"a name in other letters", [] { return WriteModule(SmallModule()); }, "song.mod", PlayerOk},
        LoadCase{"a module that fills the pool",
                 [] { return WriteModule(PoolFiller(ThirdSampleThatFits)); }, "FULL.MOD", PlayerOk},
        LoadCase{"a module two bytes over the pool",
                 [] { return WriteModule(PoolFiller(ThirdSampleThatFits + 2)); }, "OVER.MOD", PlayerOutOfMemory},
        LoadCase{"a module far over the pool",
                 [] {
                   ModuleDescription module = PoolFiller(131070);
                   module.Samples.push_back(module.Samples[0]);
                   return WriteModule(module);
                 },
                 "HUGE.MOD", PlayerOutOfMemory}));

TEST_F(PlayerTest, PoolHoldsHeaderAndPatternsAndEachNonEmptySampleInBlocksOf16) {
  ModuleDescription module = SmallModule();
  module.Samples = {{34, Waveform::Square, 8, 90, 64, true},
                    {0, Waveform::Square, 8, 90, 64, true},
                    {2, Waveform::Saw, 2, 90, 64, false},
                    {1000, Waveform::Sine, 50, 90, 64, true}};
  ASSERT_EQ(PlayBytes(WriteModule(module)), PlayerOk);
  EXPECT_EQ(PlayerPoolBytesUsed(), PoolBlock(1084 + 2 * 1024) + PoolBlock(34) + PoolBlock(2) + PoolBlock(1000));
  StopPlayer();
  EXPECT_EQ(PlayerPoolBytesUsed(), 0u);
}

TEST_F(PlayerTest, SecondModuleWhilePlayingGives2AndTheFirstPlaysOn) {
  ASSERT_TRUE(WriteFileBytes(Directory + "/A.MOD", WriteModule(SmallModule())));
  ASSERT_TRUE(WriteFileBytes(Directory + "/B.MOD", WriteModule(WithSignature("M!K!"))));
  ASSERT_EQ(Play("A.MOD"), PlayerOk);
  size_t used = PlayerPoolBytesUsed();
  EXPECT_EQ(Play("B.MOD"), PlayerAlreadyPlaying);
  EXPECT_EQ(Play("NOFILE.MOD"), PlayerAlreadyPlaying);   // nothing else happens, not even the open
  EXPECT_TRUE(PlayerPlaying());
  EXPECT_EQ(PlayerPoolBytesUsed(), used);
  Sound sound = Render(Second / 2);
  EXPECT_GT(Rms(sound, 0, Second / 10, Second / 2), 1000);
  StopPlayer();
  EXPECT_EQ(Play("B.MOD"), PlayerOk);   // after a stop another module starts
  std::vector<std::string> lines = TraceLines();
  std::vector<std::string> expected = {"module A.MOD 0", "module B.MOD 2", "module NOFILE.MOD 2", "stop",
                                       "module B.MOD 0"};
  EXPECT_EQ(lines, expected);
}

// What a link file keeps behind its module.
std::vector<LinkFixtureEntry> SomeDatafiles() {
  std::vector<uint8_t> picture(9000);
  for (size_t i = 0; i < picture.size(); i++) picture[i] = static_cast<uint8_t>(i * 37 + 11);
  return {{"INTRO.PCX", picture}, {"SCROLL1.TXT", TextBytes("Merry Christmas and a happy new year")}};
}

TEST_F(PlayerTest, ReadsNothingBehindTheModule) {
  std::vector<uint8_t> module = WriteModule(SmallModule());
  ASSERT_EQ(PlayBytes(module, "ALONE.MOD"), PlayerOk);
  size_t aloneUsed = PlayerPoolBytesUsed();
  Sound alone = Render(2 * Second);
  StopPlayer();
  ASSERT_EQ(PlayBytes(LinkFileBytes(module, SomeDatafiles()), "LINKED.DAT"), PlayerOk);
  EXPECT_EQ(PlayerPoolBytesUsed(), aloneUsed);
  Sound linked = Render(2 * Second);
  EXPECT_GT(Rms(alone, 0, 0, alone.Frames()), 1000);
  EXPECT_TRUE(alone.Samples == linked.Samples);
}

// Cut off inside a link file, the module would run on into the datafiles; the
// directory at the file's end tells where they begin.
TEST_F(PlayerTest, ModuleCutOffInALinkFileIsDamaged) {
  std::vector<uint8_t> module = WriteModule(SmallModule());
  ModuleLayout layout = LayoutOf(SmallModule());
  for (size_t cut : {layout.PatternsEnd - 700, layout.PatternsEnd + 10, layout.Total - 2}) {
    std::vector<uint8_t> linked = LinkFileBytes(Cut(module, cut), SomeDatafiles());
    ASSERT_GE(linked.size(), layout.Total);   // enough bytes, but not the module's
    EXPECT_EQ(PlayBytes(linked, "CUT.DAT"), PlayerDamaged) << "cut at " << cut;
    EXPECT_FALSE(PlayerPlaying());
    EXPECT_EQ(PlayerPoolBytesUsed(), 0u);
  }
}

// The last bytes of a plain module that only look like a link file's directory, and
// link files whose directory holds entries that take no room: the module plays whole.
TEST_F(PlayerTest, ModulesThatMerelyEndLikeADirectoryPlay) {
  auto entry = [](const std::string& name, uint32_t offset, uint32_t size) {
    std::vector<uint8_t> bytes(20, 0);
    std::copy(name.begin(), name.end(), bytes.begin());
    for (int i = 0; i < 4; i++) {
      bytes[12 + static_cast<size_t>(i)] = static_cast<uint8_t>(offset >> (8 * i));
      bytes[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    }
    bytes.push_back(1);
    bytes.push_back(0);
    return bytes;
  };
  struct Case {
    const char* What;
    std::vector<uint8_t> Tail;   // written over the module's last bytes
  };
  const Case cases[] = {
      {"a name of sample bytes", entry("\xFF\xFE", 64, 1)},
      {"a lower-case name", entry("song", 64, 1)},
      {"a name with bytes after its zero", entry(std::string("AB\0\x01", 4), 64, 1)},
      {"a datafile inside the header", entry("A.TXT", static_cast<uint32_t>(LayoutOf(SmallModule()).Total), 4)},
      {"a datafile that ends short of the directory", entry("A.TXT", 64, 1)},
      {"only empty datafiles", entry("A.TXT", 64, 0)},
  };
  std::vector<uint8_t> plain = WriteModule(SmallModule());
  ASSERT_EQ(PlayBytes(plain), PlayerOk);
  const size_t used = PlayerPoolBytesUsed();
  StopPlayer();
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = plain;
    std::copy(c.Tail.begin(), c.Tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(c.Tail.size()));
    EXPECT_EQ(PlayBytes(bytes), PlayerOk) << c.What;
    EXPECT_EQ(PlayerPoolBytesUsed(), used) << c.What;
    StopPlayer();
  }
  // An empty datafile may point anywhere, even at the module's first byte.
  std::vector<uint8_t> linked = RawLinkFileBytes(plain, {{"EMPTY.TXT", 0, 0}, {"START.TXT", 0, 0}}, 2);
  const auto length = static_cast<int32_t>(linked.size());
  linked = RawLinkFileBytes(plain, {{"EMPTY.TXT", 0, 0}, {"START.TXT", length, 0}}, 2);
  EXPECT_EQ(PlayBytes(linked, "EMPTIES.DAT"), PlayerOk);
  EXPECT_EQ(PlayerPoolBytesUsed(), used);
}

// Patterns named only behind the song length are read too, and the library finds the
// samples where we do: the song sounds as it does without the unused pattern.
TEST_F(PlayerTest, UnusedPatternsLeaveTheSamplesInPlace) {
  ASSERT_EQ(PlayBytes(WriteModule(SmallModule())), PlayerOk);
  Sound plain = Render(Second);
  StopPlayer();
  ModuleDescription module = SmallModule();
  module.UnusedOrder = {0, 5};
  module.Notes.push_back({5, 0, 0, 2, PeriodA3, 0, 0});
  ASSERT_EQ(LayoutOf(module).Patterns, 6u);
  ASSERT_EQ(PlayBytes(WriteModule(module)), PlayerOk);
  EXPECT_EQ(PlayerLoadLog(), "");
  Sound withUnused = Render(Second);
  EXPECT_GT(Rms(plain, 0, Second / 10, Second), 1000);
  EXPECT_TRUE(plain.Samples == withUnused.Samples);
}

// The show's own link files, as the build made them, load cleanly and sound.
TEST_F(PlayerTest, TheBuiltLinkFilesPlay) {
  for (const char* name : {"INTRO.DAT", "BRIMWEL.DAT"}) {
    const std::string path = std::string(XMAS_BUILD_DIR) + "/" + name;
    ASSERT_FALSE(ReadFileBytes(path).empty()) << path;
    EXPECT_EQ(Play(path), PlayerOk) << name;
    EXPECT_EQ(PlayerLoadLog(), "") << name;
    Sound sound = Render(4 * Second);
    EXPECT_GT(Rms(sound, 0, 0, sound.Frames()) + Rms(sound, 1, 0, sound.Frames()), 500) << name;
    StopPlayer();
  }
}

// ---------------------------------------------------------------- sound and volumes

TEST_F(PlayerTest, RendersSilenceWhenIdle) {
  Sound sound = Render(Second / 5, 333);
  EXPECT_EQ(Peak(sound, 0, sound.Frames()), 0);
  PlayerRender(nullptr, 0);   // nothing asked, nothing written
}

TEST_F(PlayerTest, SameModuleSameSamples) {
  std::vector<uint8_t> bytes = WriteModule(SmallModule());
  ASSERT_EQ(PlayBytes(bytes), PlayerOk);
  Sound first = Render(Second, 800);
  StopPlayer();
  ASSERT_EQ(PlayBytes(bytes), PlayerOk);
  Sound second = Render(Second, 685);   // the same whatever the pieces the back end asks
  EXPECT_TRUE(first.Samples == second.Samples);
}

int ThreadsOfThisProcess() {
  int threads = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) threads += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return threads;
}

// The library's tables built on a thread beforehand: the module that follows at once
// sounds as it always does, and the thread is gone once it plays.
TEST_F(PlayerTest, PreparedBeforehandTheSameSamplesAndNoThreadLeft) {
  std::vector<uint8_t> bytes = WriteModule(SmallModule());
  ASSERT_EQ(PlayBytes(bytes), PlayerOk);
  Sound before = Render(Second / 2, 800);
  StopPlayer();
  int threads = ThreadsOfThisProcess();
  ASSERT_GT(threads, 0);
  PlayerPrepare();
  PlayerPrepare();   // once only
  ASSERT_EQ(PlayBytes(bytes), PlayerOk);   // waits for it
  EXPECT_EQ(ThreadsOfThisProcess(), threads);
  PlayerPrepared();   // and so returns at once
  Sound after = Render(Second / 2, 800);
  EXPECT_TRUE(before.Samples == after.Samples);
}

// A note on one channel only; the first and fourth channels sound mostly on the left,
// the second and third mostly on the right.
ModuleDescription OneChannel(uint8_t channel) {
  ModuleDescription module = SmallModule();
  module.Notes = {{0, 0, channel, 1, PeriodC3, 0, 0}};
  return module;
}
int SideOf(int channel) { return channel == 0 || channel == 3 ? 0 : 1; }

class PlayerChannelTest : public PlayerTest, public ::testing::WithParamInterface<int> {};

TEST_P(PlayerChannelTest, EachVolumeBelongsToItsChannel) {
  const int channel = GetParam();
  ASSERT_EQ(PlayBytes(WriteModule(OneChannel(static_cast<uint8_t>(channel)))), PlayerOk);
  uint16_t v[4] = {255, 255, 255, 255};
  v[channel] = 0;
  SetMusicVolume(v[0], v[1], v[2], v[3]);
  Sound muted = Render(Second / 2);
  EXPECT_EQ(Peak(muted, 0, muted.Frames()), 0) << "channel " << channel;
  StopPlayer();

  ASSERT_EQ(PlayBytes(WriteModule(OneChannel(static_cast<uint8_t>(channel)))), PlayerOk);
  uint16_t w[4] = {0, 0, 0, 0};
  w[channel] = 255;
  SetMusicVolume(w[0], w[1], w[2], w[3]);
  Sound alone = Render(Second / 2);
  const double near = Rms(alone, SideOf(channel), Second / 10, Second / 2);
  EXPECT_GT(near, 1000);
  EXPECT_GT(near, 2 * Rms(alone, 1 - SideOf(channel), Second / 10, Second / 2));
}

INSTANTIATE_TEST_SUITE_P(Channels, PlayerChannelTest, ::testing::Values(0, 1, 2, 3));

TEST_F(PlayerTest, ChannelVolumeScalesTheSoundByVolumeOver256) {
  ASSERT_EQ(PlayBytes(WriteModule(SmallModule())), PlayerOk);
  Sound full = Render(Second);
  const double fullRms = Rms(full, 0, Second / 5, Second);
  ASSERT_GT(fullRms, 1000);
  StopPlayer();
  // The library keeps 64 steps of channel volume, so a count v sounds as floor(v/4)/64
  // of a note's full level; 255 (63/64) is the reference. 7 and 131 show the rounding
  // down.
  for (int volume : {0, 4, 7, 64, 128, 131, 150, 200, 254, 255}) {
    ASSERT_EQ(PlayBytes(WriteModule(SmallModule())), PlayerOk);
    SetMusicVolume(static_cast<uint16_t>(volume), 255, 255, 255);
    Sound sound = Render(Second);
    double ratio = Rms(sound, 0, Second / 5, Second) / fullRms;
    EXPECT_NEAR(ratio, volume / 255.0, 1.0 / 64) << "volume " << volume;
    EXPECT_NEAR(ratio, (volume / 4) / 63.0, 0.002) << "volume " << volume;
    StopPlayer();
  }
}

TEST_F(PlayerTest, OnlyTheLowEightBitsOfAVolumeCount) {
  ASSERT_EQ(PlayBytes(WriteModule(SmallModule())), PlayerOk);
  SetMusicVolume(150, 0, 0, 0);
  Sound plain = Render(Second / 2);
  StopPlayer();
  ASSERT_EQ(PlayBytes(WriteModule(SmallModule())), PlayerOk);
  SetMusicVolume(0x0100 + 150, 0xFF00, 0x0200, 0x0100);
  Sound high = Render(Second / 2);
  EXPECT_TRUE(plain.Samples == high.Samples);
  std::vector<std::string> lines = TraceLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "volume 150 0 0 0");
  EXPECT_EQ(lines[4], "volume 150 0 0 0");
}

TEST_F(PlayerTest, VolumeChangeReachesTheSoundWithin50ms) {
  ASSERT_EQ(PlayBytes(WriteModule(SmallModule())), PlayerOk);
  Sound before = Render(Second / 2);
  ASSERT_GT(Rms(before, 0, Second / 4, Second / 2), 1000);
  SetMusicVolume(0, 0, 0, 0);
  Sound after = Render(Second / 5, 480);   // 10 ms a piece, as an audio callback asks
  EXPECT_EQ(Peak(after, Second / 20, after.Frames()), 0);
  SetMusicVolume(255, 255, 255, 255);
  Sound again = Render(Second / 5, 480);
  EXPECT_GT(Rms(again, 0, Second / 20, again.Frames()), 1000);
}

TEST_F(PlayerTest, PlayModuleStartsAtFullVolume) {
  SetMusicVolume(0, 0, 0, 0);
  ASSERT_EQ(PlayBytes(WriteModule(SmallModule())), PlayerOk);
  Sound sound = Render(Second / 2);
  EXPECT_GT(Rms(sound, 0, Second / 10, Second / 2), 1000);
}

TEST_F(PlayerTest, SongRepeatsFromTheStartAtItsEnd) {
  ASSERT_EQ(PlayBytes(WriteModule(ShortSong())), PlayerOk);
  Sound sound = Render(5 * Second);
  EXPECT_GT(Rms(sound, 0, Second / 10, Second * 9 / 10), 1000);        // the note
  EXPECT_EQ(Peak(sound, Second, Second * 2), 0);                        // silenced at row 8
  EXPECT_GT(Rms(sound, 0, Second * 21 / 10, Second * 29 / 10), 1000);  // and again: the loop
  EXPECT_EQ(Peak(sound, Second * 31 / 10, Second * 4), 0);
  EXPECT_GT(Rms(sound, 0, Second * 42 / 10, Second * 49 / 10), 1000);  // and a third time
  // The repeat sounds as the start did.
  EXPECT_NEAR(Rms(sound, 0, Second * 22 / 10, Second * 28 / 10), Rms(sound, 0, Second / 10, Second * 7 / 10),
              50);
}

// Two patterns of 16 rows (1.92 s each): the first sounds on the left, the second on
// the right. Whatever restart position the header names, the song goes on at position
// 0: the left note comes back after 3.84 s.
TEST_F(PlayerTest, SongRepeatsFromPositionZeroWhateverTheHeaderSays) {
  for (uint8_t restart : {uint8_t{127}, uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(static_cast<int>(restart));
    ModuleDescription module = SmallModule();
    module.Restart = restart;
    module.Notes = {{0, 0, 0, 1, PeriodC3, 0, 0}, {0, 8, 0, 0, 0, 0xC, 0}, {0, 15, 0, 0, 0, 0xD, 0},
                    {1, 0, 1, 2, PeriodC3, 0, 0}, {1, 8, 1, 0, 0, 0xC, 0}, {1, 15, 1, 0, 0, 0xD, 0}};
    ASSERT_EQ(PlayBytes(WriteModule(module)), PlayerOk);
    Sound sound = Render(5 * Second);
    StopPlayer();
    const double left = Rms(sound, 0, Second / 10, Second * 8 / 10);
    const double right = Rms(sound, 1, Second / 10, Second * 8 / 10);
    ASSERT_GT(left, 2 * right);
    EXPECT_GT(Rms(sound, 1, Second * 2, Second * 27 / 10), 2 * Rms(sound, 0, Second * 2, Second * 27 / 10));
    // The repeat sounds as the start did, on both sides.
    EXPECT_NEAR(Rms(sound, 0, Second * 394 / 100, Second * 464 / 100), left, left / 20);
    EXPECT_NEAR(Rms(sound, 1, Second * 394 / 100, Second * 464 / 100), right, left / 20);
  }
}

TEST_F(PlayerTest, OtherEndModesStopAtTheEnd) {
  ASSERT_TRUE(WriteFileBytes(Directory + "/SHORT.MOD", WriteModule(ShortSong())));
  ASSERT_EQ(Play("SHORT.MOD", 0), PlayerOk);
  Sound sound = Render(3 * Second);
  EXPECT_GT(Rms(sound, 0, Second / 10, Second * 9 / 10), 1000);
  EXPECT_EQ(Peak(sound, Second * 21 / 10, Second * 3), 0);
}

// ---------------------------------------------------------------- stopping

TEST_F(PlayerTest, StopEndsTheSoundAtOnceAndFreesTheModule) {
  ASSERT_EQ(PlayBytes(WriteModule(SmallModule())), PlayerOk);
  Sound playing = Render(Second / 4);
  ASSERT_GT(Rms(playing, 0, Second / 10, Second / 4), 1000);
  StopPlayer();
  EXPECT_FALSE(PlayerPlaying());
  EXPECT_EQ(PlayerPoolBytesUsed(), 0u);
  Sound after = Render(Second / 4);
  EXPECT_EQ(Peak(after, 0, after.Frames()), 0);
  StopPlayer();   // idle: nothing, no trace line
  std::vector<std::string> lines = TraceLines();
  std::vector<std::string> expected = {"module SONG.MOD 0", "stop"};
  EXPECT_EQ(lines, expected);
}

// Modules with bytes of their header changed at random, some of them cut short: each
// load gives a result the show knows and, when it plays, keeps within the pool. The
// sanitizer build sees any read or write outside a buffer on the way.
TEST_F(PlayerTest, DamagedHeadersNeverTripTheLoader) {
  const std::vector<uint8_t> original = WriteModule(SmallModule());
  uint32_t seed = 2412;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  int played = 0;
  for (int round = 0; round < 300; round++) {
    std::vector<uint8_t> bytes = original;
    const uint32_t changes = 1 + next(8);
    for (uint32_t i = 0; i < changes; i++) bytes[next(1084)] = static_cast<uint8_t>(next(256));
    if (round % 4 == 0) bytes.resize(next(static_cast<uint32_t>(bytes.size())));
    ASSERT_TRUE(WriteFileBytes(Directory + "/SONG.MOD", bytes));
    const uint16_t result = Play("SONG.MOD");
    ASSERT_TRUE(result == PlayerOk || result == PlayerDamaged || result == PlayerOutOfMemory)
        << "round " << round << ": " << result;
    EXPECT_LE(PlayerPoolBytesUsed(), PlayerPoolBytes);
    EXPECT_EQ(PlayerPlaying(), result == PlayerOk);
    if (result == PlayerOk) {
      played++;
      Render(Second / 20);
    }
    StopPlayer();
  }
  EXPECT_GT(played, 0);   // the changes did not all break the module
}

// One thread renders as an audio callback would while the show's thread starts, sets
// the volumes and stops, over and over. The sanitizer build sees any use of a freed
// module; every start must succeed and the last stop must leave silence.
TEST_F(PlayerTest, AudioSideAndShowSideNeverTrip) {
  ASSERT_TRUE(WriteFileBytes(Directory + "/SONG.MOD", WriteModule(SmallModule())));
  TraceClose();
  std::atomic<bool> running{true};
  std::atomic<size_t> renders{0};
  std::thread audio([&] {
    std::vector<int16_t> buffer(2 * 256);
    while (running.load()) {
      PlayerRender(buffer.data(), 256);
      renders.fetch_add(1);
    }
  });
  int failures = 0;
  for (int round = 0; round < 150; round++) {
    uint16_t result = 0xFFFF;
    PlayModule(result, 7, 10000, 0, 4, "SONG.MOD");
    if (result != PlayerOk) failures++;
    for (int step = 0; step < 20; step++)
      SetMusicVolume(static_cast<uint16_t>(step * 13), static_cast<uint16_t>(255 - step), 0, 77);
    size_t seen = renders.load();
    if (round % 3 == 0)
      while (renders.load() < seen + 2) std::this_thread::yield();   // let some renders hold it
    StopPlayer();
  }
  running.store(false);
  audio.join();
  EXPECT_EQ(failures, 0);
  EXPECT_FALSE(PlayerPlaying());
  Sound after = Render(Second / 10);
  EXPECT_EQ(Peak(after, 0, after.Frames()), 0);
}

}  // namespace
