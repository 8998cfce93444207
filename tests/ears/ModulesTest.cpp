// Our two built modules, as libopenmpt (the player's engine) and our own reader see them.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Loudness.h"
#include "ModFile.h"
#include "platform/Player.h"
#include "support/Files.h"

namespace {

constexpr int Rate = 48000;

std::string ModulePath(const std::string& name) {
  return std::string(XMAS_BUILD_DIR) + "/assets/music/" + name;
}

void CollectLog(const char* message, void* user) {
  if (message) static_cast<std::vector<std::string>*>(user)->push_back(message);
}

struct Loaded {
  std::vector<uint8_t> Bytes;
  std::vector<std::string> Log;
  openmpt_module_ext* Ext = nullptr;
  openmpt_module* Module = nullptr;
};

// Loads with the player's defaults: stereo separation and gain as libopenmpt sets them.
Loaded Load(const std::string& name, int repeat) {
  Loaded l;
  l.Bytes = ReadFileBytes(ModulePath(name));
  int error = 0;
  l.Ext = openmpt_module_ext_create_from_memory(l.Bytes.data(), l.Bytes.size(), CollectLog, &l.Log,
                                                nullptr, nullptr, &error, nullptr, nullptr);
  if (l.Ext) {
    l.Module = openmpt_module_ext_get_module(l.Ext);
    openmpt_module_set_repeat_count(l.Module, repeat);
  }
  return l;
}

void Free(Loaded& l) {
  if (l.Ext) openmpt_module_ext_destroy(l.Ext);
  l.Ext = nullptr;
  l.Module = nullptr;
}

// Renders up to seconds of stereo (interleaved), or to the song's end.
std::vector<float> Render(openmpt_module* m, double seconds) {
  std::vector<float> out;
  std::vector<float> block(2 * 4096);
  size_t wanted = static_cast<size_t>(seconds * Rate);
  while (out.size() / 2 < wanted) {
    size_t frames = std::min<size_t>(4096, wanted - out.size() / 2);
    size_t got = openmpt_module_read_interleaved_float_stereo(m, Rate, frames, block.data());
    if (got == 0) break;
    out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(2 * got));
  }
  return out;
}

double Rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

double Peak(const std::vector<float>& s) {
  double peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(static_cast<double>(v)));
  return peak;
}

struct Song {
  const char* File;
  double MinimumSeconds;
  double RestSeconds;   // the silence before the song goes on at position 0
};
void PrintTo(const Song& song, std::ostream* out) { *out << song.File; }
// Silent Night breathes for one bar of 3/4 (12 rows of 6 ticks at tempo 70) before it
// starts again; Jingle Bells runs straight on into its groove.
const Song Intro = {"INTRO.MOD", 30, 12 * 6 * 2.5 / 70};
const Song Main = {"MAIN.MOD", 60, 0};

// One render of each whole song, shared by the tests that measure levels.
const std::vector<float>& WholeSong(const Song& song) {
  static std::map<std::string, std::vector<float>> cache;
  auto found = cache.find(song.File);
  if (found != cache.end()) return found->second;
  Loaded l = Load(song.File, 0);
  std::vector<float> out = l.Module ? Render(l.Module, 600) : std::vector<float>{};
  Free(l);
  return cache[song.File] = out;
}

class BuiltModules : public ::testing::TestWithParam<Song> {};

TEST_P(BuiltModules, LoadInLibopenmptWithoutAWord) {
  Loaded l = Load(GetParam().File, 0);
  ASSERT_FALSE(l.Bytes.empty()) << "not built: " << ModulePath(GetParam().File);
  ASSERT_NE(l.Module, nullptr);
  for (auto& line : l.Log) ADD_FAILURE() << "libopenmpt says: " << line;
  const char* warnings = openmpt_module_get_metadata(l.Module, "warnings");
  EXPECT_STREQ(warnings, "");
  openmpt_free_string(warnings);
  EXPECT_EQ(openmpt_module_get_num_channels(l.Module), 4);
  EXPECT_EQ(openmpt_module_get_num_samples(l.Module), 31);
  EXPECT_EQ(openmpt_module_get_num_subsongs(l.Module), 1);
  Free(l);
}

TEST_P(BuiltModules, AreWellFormedModulesThatFitThePool) {
  ModFile mod = ReadModFile(ReadFileBytes(ModulePath(GetParam().File)));
  ASSERT_TRUE(mod.Valid) << mod.Error;
  EXPECT_LT(PoolNeeded(mod), PlayerPoolBytes / 2) << "well under the pool";
  EXPECT_FALSE(mod.Title.empty());
  // Speed and tempo are set in the first row played.
  int speeds = 0;
  for (auto& n : mod.Patterns.at(mod.Order.at(0))[0]) speeds += n.Effect == 0xF;
  EXPECT_EQ(speeds, 2);
  for (auto& p : mod.Patterns)
    for (auto& row : p)
      for (auto& n : row) {
        if (n.Period) {
          EXPECT_NE(NoteOfPeriod(n.Period), -1) << n.Period;
        }
        if (n.Instrument) {
          EXPECT_GT(mod.Samples.at(n.Instrument - 1).Length, 0u);
        }
      }
}

TEST_P(BuiltModules, LastLongEnoughBeforeTheyLoop) {
  Loaded l = Load(GetParam().File, 0);
  ASSERT_NE(l.Module, nullptr);
  double seconds = openmpt_module_get_duration_seconds(l.Module);
  EXPECT_GE(seconds, GetParam().MinimumSeconds);
  EXPECT_LT(seconds, 300);
  Free(l);
}

TEST_P(BuiltModules, StayBelowFullScaleAfterMixing) {
  const auto& s = WholeSong(GetParam());
  ASSERT_FALSE(s.empty());
  EXPECT_LT(Peak(s), 1.0);
  EXPECT_GT(Peak(s), 0.25);  // and are not buried either
}

// At the end the song goes on at position 0 without a click, and the first position
// plays again. Before the join: a song without a rest keeps its level (a fade to
// silence would show); a song with one ends on a held chord at least as loud as the
// song, then lets go, and is silent for the whole rest. After it the song is back at
// once.
TEST_P(BuiltModules, LoopBackToTheStartOnTimeAndWithoutAClick) {
  const Song& song = GetParam();
  Loaded l = Load(song.File, -1);
  ASSERT_NE(l.Module, nullptr);
  double seconds = openmpt_module_get_duration_seconds(l.Module);
  // Just after the join it plays position 0 again (the intro's lasts only two beats).
  std::vector<float> s = Render(l.Module, seconds + 0.5);
  EXPECT_EQ(openmpt_module_get_current_order(l.Module), 0);
  std::vector<float> more = Render(l.Module, 1.5);
  s.insert(s.end(), more.begin(), more.end());
  Free(l);
  auto at = [](double second) { return static_cast<size_t>(second * Rate) * 2; };
  size_t join = at(seconds);
  ASSERT_GT(s.size(), join + 2 * Rate);
  ASSERT_GT(seconds, song.RestSeconds + 10);
  double whole = Rms(s, 0, join);
  size_t window = Rate / 10 * 2;  // 100 ms
  size_t quietFrom = song.RestSeconds > 0 ? join : join - 2 * Rate;
  for (size_t from = quietFrom; from + window <= join + 2 * Rate; from += window / 2)
    EXPECT_GT(Rms(s, from, from + window), whole * 0.35) << "quiet at " << (static_cast<double>(from) / 2 / Rate) << " s";
  if (song.RestSeconds > 0) {
    const double bar = song.RestSeconds, restFrom = seconds - bar;
    EXPECT_GE(Rms(s, at(restFrom - 2 * bar), at(restFrom - bar)), whole) << "the held chord";
    const double heldOn = Rms(s, at(restFrom - bar), at(restFrom - bar / 2));
    EXPECT_GT(heldOn, whole * 0.35) << "the chord, held on";
    EXPECT_LT(Rms(s, at(restFrom - bar / 4), at(restFrom)), heldOn * 0.5) << "the chord is not let go";
    // The library's own estimate of the length may put the join a few ticks late.
    float loudest = 0;
    for (size_t i = at(restFrom); i < at(seconds - 0.1); ++i) loudest = std::max(loudest, std::fabs(s[i]));
    EXPECT_LT(loudest, 1e-4f) << "the rest is not silent";
  }
  float steepest = 0, steepestAtJoin = 0;
  for (size_t i = 2; i < s.size(); ++i) {
    float step = std::fabs(s[i] - s[i - 2]);
    if (i < join) steepest = std::max(steepest, step);
    if (i + Rate / 10 > join && i < join + Rate / 10) steepestAtJoin = std::max(steepestAtJoin, step);
  }
  EXPECT_LE(steepestAtJoin, steepest);
}

INSTANTIATE_TEST_SUITE_P(Songs, BuiltModules, ::testing::Values(Intro, Main),
                         [](const auto& songInfo) { return std::string(songInfo.param.File).substr(0, 4); });

// As the files play in any player, at full volume: the show plays the main module at
// channel volume 150 (37 of 64) and the intro at 255 (63 of 64), so the main module is
// mixed that much louder, and the two meet as the show plays them (ShowLoudnessTest).
TEST(BuiltModuleLevels, AreMixedForTheVolumesTheShowPlaysThemAt) {
  double intro = IntegratedLoudness(WholeSong(Intro)), main = IntegratedLoudness(WholeSong(Main));
  ASSERT_GT(intro, -60);
  ASSERT_GT(main, -60);
  EXPECT_NEAR(main - intro, 20 * std::log10(63.0 / 37.0), 1.0) << "intro " << intro << " LUFS, main " << main << " LUFS";
}

// The RMS level of one channel, the other three muted: a whole pass, or seconds from
// the start of an order position.
double SoloLevel(const Song& song, int channel, int order = 0, double seconds = 600) {
  Loaded l = Load(song.File, 0);
  if (!l.Ext) return 0;
  openmpt_module_ext_interface_interactive interactive{};
  double level = 0;
  if (openmpt_module_ext_get_interface(l.Ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive,
                                       sizeof(interactive))) {
    for (int other = 0; other < 4; ++other)
      interactive.set_channel_mute_status(l.Ext, other, other != channel);
    openmpt_module_set_position_order_row(l.Module, order, 0);
    level = Rms(Render(l.Module, seconds));
  }
  Free(l);
  return level;
}

TEST(BuiltModuleChannels, AllFourChannelsOfTheMainModuleSound) {
  double whole = Rms(WholeSong(Main));
  for (int channel = 0; channel < 4; ++channel)
    EXPECT_GT(SoloLevel(Main, channel), whole * 0.1) << "channel " << channel + 1;
}

// The tune stays on top: channel 1 sounds louder than the harmony (channel 3) and than
// the drums or the glockenspiel (channel 4). The bass is left out: its low notes weigh
// more in an RMS level than they do to the ear.
TEST(BuiltModuleChannels, TheMelodyIsNotBuried) {
  for (const Song& song : {Intro, Main}) {
    double melody = SoloLevel(song, 0);
    ASSERT_GT(melody, 0) << song.File;
    for (int channel : {2, 3})
      EXPECT_GT(melody, SoloLevel(song, channel) * 1.12) << song.File << " channel " << channel + 1;
  }
}

// When the melody channel first sounds: the first 10 ms of it, alone, over -50 dBFS.
double MelodyEntrySeconds(const Song& song) {
  Loaded l = Load(song.File, 0);
  if (!l.Ext) return -1;
  openmpt_module_ext_interface_interactive interactive{};
  double entry = -1;
  if (openmpt_module_ext_get_interface(l.Ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive,
                                       sizeof(interactive))) {
    for (int other = 1; other < 4; ++other) interactive.set_channel_mute_status(l.Ext, other, true);
    std::vector<float> s = Render(l.Module, 20);
    const size_t window = 2 * Rate / 100;
    for (size_t from = 0; from + window <= s.size() && entry < 0; from += window)
      if (Rms(s, from, from + window) > 0.00316) entry = static_cast<double>(from) / 2 / Rate;
  }
  Free(l);
  return entry;
}

// A viewer who presses a key on the title card after a few seconds has heard the tune:
// Silent Night's lead comes in within 2.5 s (two beats of lead-in at 70 a minute), and
// each time round after the bar of rest, as the song starts again at position 0.
TEST(BuiltModuleChannels, TheTitleCardsTuneComesInAtOnce) {
  double entry = MelodyEntrySeconds(Intro);
  RecordProperty("intro_melody_seconds", std::to_string(entry));
  EXPECT_GE(entry, 0) << "the melody never sounds";
  EXPECT_LE(entry, 2.5);
  EXPECT_GE(MelodyEntrySeconds(Main), 0);
}

// In the verse (positions 1 to 4, about 29.5 seconds) the plucked tune leads the bass
// by at least 1 dB, RMS against RMS.
TEST(BuiltModuleChannels, TheVerseTuneLeadsTheBass) {
  double tune = SoloLevel(Main, 0, 1, 29), bass = SoloLevel(Main, 1, 1, 29);
  ASSERT_GT(bass, 0);
  EXPECT_GT(20 * std::log10(tune / bass), 1.0) << "tune " << tune << " bass " << bass;
}

// A sample that rings around an offset thumps where a note starts or is cut, and wastes
// headroom: every synthesized sound of both modules is centred on zero.
TEST(BuiltModuleSamples, NoSoundCarriesAnOffset) {
  for (const Song* song : {&Intro, &Main}) {
    ModFile mod = ReadModFile(ReadFileBytes(ModulePath(song->File)));
    ASSERT_TRUE(mod.Valid) << mod.Error;
    for (const ModSample& sample : mod.Samples) {
      if (sample.Data.empty()) continue;
      double sum = 0;
      for (int8_t v : sample.Data) sum += v;
      // Half a step of 127: the pluck's string carried -2.86 before it was centred.
      EXPECT_LT(std::fabs(sum / static_cast<double>(sample.Data.size())), 0.5)
          << song->File << " " << sample.Name;
    }
  }
}

// The strongest frequency in a stretch of a sample played at rate: a scan in steps of
// 2 Hz from 200 Hz to under half the rate, then 0.1 Hz steps around the best.
double StrongestFrequency(const std::vector<int8_t>& data, double rate) {
  auto power = [&](double hz) {
    double re = 0, im = 0;
    const double w = 2 * std::acos(-1.0) * hz / rate;
    for (size_t i = 0; i < data.size(); ++i) {
      re += data[i] * std::cos(w * static_cast<double>(i));
      im += data[i] * std::sin(w * static_cast<double>(i));
    }
    return re * re + im * im;
  };
  double best = 0, bestPower = -1;
  for (double hz = 200; hz < rate * 0.45; hz += 2)
    if (double p = power(hz); p > bestPower) bestPower = p, best = hz;
  const double coarse = best;
  for (double hz = coarse - 2; hz <= coarse + 2; hz += 0.1)
    if (double p = power(hz); p > bestPower) bestPower = p, best = hz;
  return best;
}

// The scroller promises "one slightly out-of-tune sleigh bell": Jingle Bells has an
// instrument of that name that plays only on the beats, short, bright and shaken (its
// rattle flares again several times in its first tenth of a second), whose strongest
// partial lies between 15 and 45 cents off the nearest note of the equal scale.
TEST(BuiltModuleSamples, JingleBellsShakesASlightlyOutOfTuneSleighBellOnTheBeats) {
  ModFile mod = ReadModFile(ReadFileBytes(ModulePath(Main.File)));
  ASSERT_TRUE(mod.Valid) << mod.Error;
  int bell = -1;
  for (size_t i = 0; i < mod.Samples.size(); ++i)
    if (mod.Samples[i].Name == "sleighbell") bell = static_cast<int>(i) + 1;
  ASSERT_GT(bell, 0) << "no sleigh bell among the samples";
  const ModSample& sample = mod.Samples[static_cast<size_t>(bell - 1)];

  int notes = 0;
  std::set<uint16_t> periods;
  for (int position : mod.Order)
    for (int row = 0; row < 64; ++row)
      for (const ModNote& n : mod.Patterns.at(static_cast<size_t>(position))[static_cast<size_t>(row)])
        if (n.Instrument == bell) {
          ++notes;
          periods.insert(n.Period);
          EXPECT_EQ(row % 4, 0) << "off the beat: position " << position << " row " << row;
        }
  EXPECT_GE(notes, 16);
  ASSERT_EQ(periods.size(), 1u) << "played at one pitch";
  const double rate = 3546894.6 / *periods.begin();

  const double seconds = static_cast<double>(sample.Data.size()) / rate;
  EXPECT_LT(seconds, 0.5);
  EXPECT_EQ(sample.LoopLength <= 2, true) << "rings out, does not loop";

  const double hz = StrongestFrequency(sample.Data, rate);
  const double cents = 1200 * std::log2(hz / 440.0);
  const double off = cents - 100 * std::round(cents / 100);
  RecordProperty("sleigh_bell_hz", std::to_string(hz));
  RecordProperty("sleigh_bell_cents_off", std::to_string(off));
  EXPECT_GT(hz, 1500) << "a bright bell";
  EXPECT_GE(std::fabs(off), 15) << hz << " Hz";
  EXPECT_LE(std::fabs(off), 45) << hz << " Hz";

  // The shake: the rattle of the metal, the sample's fourth difference (which keeps
  // what lies near the top of its band), in 2 ms levels over the first 100 ms; each new
  // strike lifts it by half again over where it had fallen to. One strike gives none.
  std::vector<double> rattle(sample.Data.begin(), sample.Data.end());
  for (int pass = 0; pass < 4; ++pass)
    for (size_t i = rattle.size(); i-- > 1;) rattle[i] -= rattle[i - 1];
  const size_t step = static_cast<size_t>(rate * 0.002);
  std::vector<double> levels;
  for (size_t from = 0; from + step <= rattle.size() && levels.size() < 50; from += step) {
    double sum = 0;
    for (size_t i = from; i < from + step; ++i) sum += rattle[i] * rattle[i];
    levels.push_back(std::sqrt(sum / static_cast<double>(step)));
  }
  int rises = 0;
  double low = levels.empty() ? 0 : levels[0];
  for (size_t i = 1; i < levels.size(); ++i) {
    if (levels[i] > low * 1.5) {
      ++rises;
      low = levels[i];
    }
    low = std::min(low, levels[i]);
  }
  EXPECT_GE(rises, 3) << "struck once, not shaken";
}

// The drum channel's last beat of each four bars: the fills vary, not one roll repeated.
TEST(BuiltModuleDrums, TheFillsVary) {
  ModFile mod = ReadModFile(ReadFileBytes(ModulePath(Main.File)));
  ASSERT_TRUE(mod.Valid) << mod.Error;
  std::set<std::vector<std::pair<int, int>>> fills;
  for (int position : mod.Order) {
    std::vector<std::pair<int, int>> fill;
    for (int row = 56; row < 64; ++row) {
      const auto& n = mod.Patterns.at(static_cast<size_t>(position))[static_cast<size_t>(row)][3];
      fill.emplace_back(n.Period, n.Instrument);
    }
    fills.insert(fill);
  }
  EXPECT_GE(fills.size(), 4u);
}

// The tunes, as their notes in semitones; the melody channel must play them in order.
const int SilentNight[] = {7, 9, 7, 4, 7, 9, 7, 4, 14, 14, 11, 12, 12, 7, 9, 9, 12, 11, 9, 7, 9, 7, 4,
                           9, 9, 12, 11, 9, 7, 9, 7, 4, 14, 14, 17, 14, 11, 12, 16, 12, 7, 4, 7, 5, 2, 0};
const int JingleBellsVerse[] = {2, 11, 9, 7, 2, 2, 2, 2, 11, 9, 7, 4, 4, 12, 11, 9, 6, 14, 14, 12, 9, 11};
const int JingleBellsChorus[] = {11, 11, 11, 11, 11, 11, 11, 14, 7, 9, 11, 12, 12, 12, 12, 12, 11, 11, 11,
                                 11, 11, 9, 9, 11, 9, 14, 11, 11, 11, 11, 11, 11, 11, 14, 7, 9, 11, 12,
                                 12, 12, 12, 12, 11, 11, 11, 11, 14, 14, 12, 9, 7};

std::vector<int> Intervals(const int* notes, size_t count) {
  std::vector<int> steps;
  for (size_t i = 1; i < count; ++i) steps.push_back(notes[i] - notes[i - 1]);
  return steps;
}

// How often the tune's steps appear, in order and unbroken, among the channel's steps.
int TimesPlayed(const std::vector<int>& melody, const std::vector<int>& tune) {
  std::vector<int> steps;
  for (size_t i = 1; i < melody.size(); ++i) steps.push_back(melody[i] - melody[i - 1]);
  int times = 0;
  for (size_t at = 0; at + tune.size() <= steps.size(); ++at)
    times += std::equal(tune.begin(), tune.end(), steps.begin() + static_cast<long>(at));
  return times;
}

TEST(BuiltModuleMelodies, TheIntroPlaysSilentNight) {
  ModFile mod = ReadModFile(ReadFileBytes(ModulePath(Intro.File)));
  ASSERT_TRUE(mod.Valid) << mod.Error;
  std::vector<int> melody = ChannelNotes(mod, 0);
  for (int n : melody) ASSERT_GE(n, 0);
  EXPECT_EQ(TimesPlayed(melody, Intervals(SilentNight, std::size(SilentNight))), 1);
}

TEST(BuiltModuleMelodies, TheMainModulePlaysJingleBells) {
  ModFile mod = ReadModFile(ReadFileBytes(ModulePath(Main.File)));
  ASSERT_TRUE(mod.Valid) << mod.Error;
  std::vector<int> melody = ChannelNotes(mod, 0);
  EXPECT_GE(TimesPlayed(melody, Intervals(JingleBellsVerse, std::size(JingleBellsVerse))), 1);
  EXPECT_GE(TimesPlayed(melody, Intervals(JingleBellsChorus, std::size(JingleBellsChorus))), 2);
}

}  // namespace
