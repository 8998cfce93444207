// The module composer: its errors name the score's line, and what it writes is a
// module of the standard layout with the notes, instruments and loops the score asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EarsSupport.h"
#include "ModFile.h"
#include "platform/Player.h"
#include "support/Files.h"

namespace {

// A cell with no note, no instrument and no effect, in the three columns the score uses.
const std::string Empty = "--- .. ...";
// Must end with its newline: it is pasted straight in front of the next statement, and CountLines
// counts newlines to work out where the rows begin.
const std::string Bell = "instrument 01 bell bell length=0.2\n";

std::string Row(const std::string& a, const std::string& b = Empty, const std::string& c = Empty,
                const std::string& d = Empty) {
  return a + " | " + b + " | " + c + " | " + d;
}

// Rounds up to a multiple of 16, as the pool's sums need: 2108 becomes 2112, and 2112 stays as it
// is.
size_t Round16(size_t n) { return (n + 15) / 16 * 16; }

// Line counts from 1 within Score. It is part of what is tested, so a change to a score's text has
// to be followed by a change to its line.
struct ErrorCase {
  const char* Name;
  std::string Score;
  int Line;
  const char* Words;  // what the message must say
};

int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

std::vector<ErrorCase> ErrorCases() {
  // Instruments take lines 2.., "pattern 00" the next, and the rows follow it.
  int firstRow = 2 + CountLines(Bell) + 1;
  return {
      {"NoteNameUnknown", OnePatternScore(Bell, {Row("C-2 01 ..."), Row(Empty), Row("H-2 01 ...")}),
       firstRow + 2, "bad note 'H-2'"},
      {"NoteAboveTheTable", OnePatternScore(Bell, {Row(Empty), Row(Empty, "C-4 01 ...")}), firstRow + 1,
       "bad note 'C-4'"},
      {"NoteBelowTheTable", OnePatternScore(Bell, {Row(Empty, Empty, Empty, "B-0 01 ...")}), firstRow,
       "bad note 'B-0'"},
      {"FlatIsNotANote", OnePatternScore(Bell, {Row(Empty), Row(Empty), Row(Empty), Row("Eb2 01")}),
       firstRow + 3, "bad note 'Eb2'"},
      {"InstrumentNotDefined", OnePatternScore(Bell, {Row("C-2 01"), Row(Empty, "D-2 05 ...")}), firstRow + 1,
       "unknown instrument '5'"},
      {"InstrumentOutOfRange", OnePatternScore(Bell, {Row(Empty), Row(Empty), Row(Empty, Empty, "C-2 32 ...")}),
       firstRow + 2, "unknown instrument '32'"},
      {"PatternOf63Rows", OnePatternScore(Bell, {Row("C-2 01")}, 63), firstRow + 63, "has 63 rows, not 64"},
      {"PatternOf65Rows", OnePatternScore(Bell, {Row("C-2 01")}, 65), firstRow + 64, "more than 64 rows"},
      {"PatternWithoutEnd",
       "title t\n" + Bell + "pattern 00\n" + Row("C-2 01") + "\npattern 01\n", 4 + 1, "has 1 rows, not 64"},
      {"BadEffect", OnePatternScore(Bell, {Row(Empty), Row("C-2 01 G00")}), firstRow + 1, "bad effect 'G00'"},
      {"RecipeUnknown", OnePatternScore("instrument 01 x organ\n", {Row("C-2 01")}), 2, "unknown recipe 'organ'"},
      {"RecipeKeyUnknown", OnePatternScore(Bell + "instrument 02 p pluck colour=7\n", {Row("C-2 01")}), 3,
       "takes no key 'colour'"},
      {"OrderNamesMissingPattern", OnePatternScore(Bell, {Row("C-2 01")}) + "order 03\n", firstRow + 64 + 2,
       "pattern 3 is in the order but not defined"},
      {"RecipeGivesSilence", OnePatternScore("instrument 01 p pad hz=9000\n", {Row("C-2 01")}), 2, "gives silence"},
      {"StatementUnknown", "title t\nplay loud\n", 2, "unknown statement 'play'"},
  };
}

class ComposerErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ComposerErrors, NameTheLineAndWriteNothing) {
  const ErrorCase& c = GetParam();
  ComposeResult r = Compose(std::string("err") + c.Name, c.Score);
  EXPECT_EQ(r.ExitCode, 1) << r.Errors;
  EXPECT_NE(r.Errors.find(".score:" + std::to_string(c.Line) + ": "), std::string::npos) << r.Errors;
  EXPECT_NE(r.Errors.find(c.Words), std::string::npos) << r.Errors;
  EXPECT_TRUE(r.Module.empty());
}

INSTANTIATE_TEST_SUITE_P(Score, ComposerErrors, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// The largest sample a module can take with one pattern and two samples of the largest
// size, computed from the pool's rule.
size_t LastSampleThatFits() {
  // One header with one pattern takes 1084 + 1024 = 2108 bytes, rounded to 2112. The two largest
  // samples, 65535 words or 131070 bytes each, round to 131072. That makes 264,256 bytes used.
  size_t used = Round16(1084 + 1024) + 2 * Round16(65535 * 2);
  // For a pool of 300,000 bytes this leaves 35,744, already a multiple of 16. The subtraction is
  // unsigned, so the pool has to be larger than what is used.
  return (PlayerPoolBytes - used) / 16 * 16;
}

std::string PoolScore(size_t lastLength) {
  std::string instruments = "instrument 01 a hihat length=131070n\n"
                            "instrument 02 b hihat length=131070n\n"
                            "instrument 03 c hihat length=" + std::to_string(lastLength) + "n\n";
  return OnePatternScore(instruments, {Row("C-2 01", "C-2 02", "C-2 03")});
}

TEST(ComposerPool, AModuleThatFillsThePoolExactlyIsWritten) {
  ComposeResult r = Compose("poolFits", PoolScore(LastSampleThatFits()));
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  ModFile mod = ReadModFile(r.Module);
  ASSERT_TRUE(mod.Valid) << mod.Error;
  EXPECT_EQ(mod.Samples[2].Length, LastSampleThatFits());
  // Ties the sum in LastSampleThatFits to PoolNeeded's own count. Equality, and not just "no more
  // than", shows that the test really sits on the limit.
  EXPECT_EQ(PoolNeeded(mod), PlayerPoolBytes);
}

TEST(ComposerPool, OneWordMoreIsRefusedAtTheInstrumentThatOverflows) {
  // Sample lengths are stored in words of two bytes, so 2 is the smallest step up. Because of the
  // rounding it costs a whole 16 bytes of the pool.
  ComposeResult r = Compose("poolOver", PoolScore(LastSampleThatFits() + 2));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Errors.find(".score:4: "), std::string::npos) << r.Errors;
  EXPECT_NE(r.Errors.find("300000-byte pool"), std::string::npos) << r.Errors;
  EXPECT_TRUE(r.Module.empty());
}

TEST(ComposerPeriods, EveryNoteFromC1ToB3HasTheStandardPeriod) {
  static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  std::vector<std::string> rows;
  for (int r = 0; r < 9; ++r) {
    std::string cells[4];
    for (int c = 0; c < 4; ++c) {
      // Nine rows of four channels hold the 36 notes in rising order. Note 13, for example, is row
      // 3, channel 1, and is written C#2; the check below finds it again with n / 4 and n % 4.
      int n = r * 4 + c;
      cells[c] = std::string(names[n % 12]) + std::to_string(n / 12 + 1) + " 01 ...";
    }
    rows.push_back(Row(cells[0], cells[1], cells[2], cells[3]));
  }
  ComposeResult r = Compose("periods", OnePatternScore(Bell, rows));
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  ModFile mod = ReadModFile(r.Module);
  ASSERT_TRUE(mod.Valid) << mod.Error;
  for (int n = 0; n < 36; ++n) {
    uint16_t period = mod.Patterns[0][n / 4][n % 4].Period;
    EXPECT_EQ(period, ReferencePeriods[n]) << "note " << n;
    // Equal temperament from C-1, to within the table's rounding.
    double ideal = 856.0 * std::pow(2.0, -n / 12.0);
    EXPECT_LT(std::fabs(period - ideal) / ideal, 0.006) << "note " << n;
  }
  EXPECT_EQ(mod.Patterns[0][0][0].Period, 856);   // C-1
  EXPECT_EQ(mod.Patterns[0][5][1].Period, 254);   // A-2
  EXPECT_EQ(mod.Patterns[0][8][3].Period, 113);   // B-3
}

// One score with many things to get wrong: pattern 01 is defined before 00, the order is spread
// over two lines, cells are given in shortened forms, and instrument numbers have no leading zero.
// The module must hold the patterns by number and join the two orders into one.
TEST(ComposerLayout, HeaderPatternsAndCellsAreWhereTheyBelong) {
  std::string instruments;
  for (int i = 1; i <= 17; ++i)
    instruments += "instrument " + std::to_string(i) + " ins" + std::to_string(i) +
                   " kick length=0.01 volume=" + std::to_string(i * 3) + "\n";
  std::string score = "title  merry\nspeed 5\ntempo 140\n" + instruments + "pattern 01\n";
  for (int r = 0; r < 64; ++r)
    score += (r == 7 ? Row("G#3 17 C20", "...", "--- .. 047", "A-1 03") : Row(Empty)) + "\n";
  score += "end\npattern 00\n" + Row("C-2 01 B01", "--- 16") + "\n";
  for (int r = 1; r < 64; ++r) score += Row(Empty) + "\n";
  score += "end\norder 00 01\norder 01 00 01\n";
  ComposeResult r = Compose("layout", score);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  ModFile mod = ReadModFile(r.Module);
  ASSERT_TRUE(mod.Valid) << mod.Error;
  EXPECT_EQ(mod.Title, "merry");
  EXPECT_EQ(mod.Order, (std::vector<uint8_t>{0, 1, 1, 0, 1}));
  ASSERT_EQ(mod.Patterns.size(), 2u);
  size_t samples = 0;
  for (int i = 0; i < 31; ++i) {
    samples += mod.Samples[i].Length;
    EXPECT_EQ(mod.Samples[i].Finetune, 0);
    // The 14 slots past the last instrument must be there but empty, with neither volume nor
    // length, since the layout has a fixed 31.
    EXPECT_EQ(mod.Samples[i].Volume, i < 17 ? (i + 1) * 3 : 0);
    EXPECT_EQ(mod.Samples[i].Length == 0, i >= 17);
  }
  EXPECT_EQ(mod.Samples[16].Name, "ins17");
  // 1084 bytes of header, then 1024 for each pattern (64 rows of 4 channels at 4 bytes), then the
  // samples with nothing between or after them.
  EXPECT_EQ(mod.Bytes, 1084 + 2 * 1024 + samples);

  const ModRow& row = mod.Patterns[1][7];
  EXPECT_EQ(row[0].Period, 135);  // G#3
  EXPECT_EQ(row[0].Instrument, 17);
  EXPECT_EQ(row[0].Effect, 0xC);
  EXPECT_EQ(row[0].Param, 0x20);
  EXPECT_EQ(row[1].Period, 0);
  EXPECT_EQ(row[1].Instrument, 0);
  EXPECT_EQ(row[2].Effect, 0);
  EXPECT_EQ(row[2].Param, 0x47);
  EXPECT_EQ(row[3].Instrument, 3);
  EXPECT_EQ(row[3].Period, 508);

  // Speed and tempo land in the free effects of the first row played, in that order.
  const ModRow& first = mod.Patterns[0][0];
  // Pattern 00 is first in the order, so its first row has to carry both settings. Channel 0
  // already holds the jump B01; channel 1 has an instrument but no effect, so it takes speed 5 as
  // F05, and channel 2 takes tempo 140 as F8C. Pattern 01 must get neither.
  EXPECT_EQ(first[0].Effect, 0xB);
  EXPECT_EQ(first[1].Instrument, 16);
  EXPECT_EQ(first[1].Effect, 0xF);
  EXPECT_EQ(first[1].Param, 5);
  EXPECT_EQ(first[2].Effect, 0xF);
  EXPECT_EQ(first[2].Param, 140);
  EXPECT_EQ(mod.Patterns[1][0][0].Effect, 0);
}

TEST(ComposerLayout, NoRoomForTheTempoIsAnError) {
  // All four channels of the first row spell out an effect, and 000 counts as one, so no channel
  // is left to carry the tempo.
  std::string score = OnePatternScore(Bell, {Row("C-2 01 C10", "--- .. 000", "--- .. 101", "--- .. 201")});
  score.insert(score.find("instrument"), "tempo 125\n");
  ComposeResult r = Compose("noRoom", score);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Errors.find(".score:2: "), std::string::npos) << r.Errors;
}

// Composes a score of one instrument made from the recipe and one note of it; when the
// composer refuses, an invalid module whose Error holds what the composer said.
ModFile OneInstrument(const std::string& name, const std::string& recipe) {
  ComposeResult r = Compose(name, OnePatternScore("instrument 01 s " + recipe + "\n", {Row("C-2 01")}));
  if (r.ExitCode != 0) {
    ModFile refused;
    refused.Error = "exit code " + std::to_string(r.ExitCode) + ": " + r.Errors;
    return refused;
  }
  return ReadModFile(r.Module);
}

// Used by both the looping and the one-shot tests; Name also becomes part of the test's name and
// of the name passed to Compose.
struct LoopCase {
  const char* Name;
  const char* Recipe;
};

class ComposerLoops : public ::testing::TestWithParam<LoopCase> {};

// A sustained sound loops over whole periods: it starts on a zero crossing and the step
// from the loop's end back to its start is no bigger than the steps inside it.
TEST_P(ComposerLoops, RepeatWithoutASeam) {
  ModFile mod = OneInstrument(std::string("loop") + GetParam().Name, GetParam().Recipe);
  ASSERT_TRUE(mod.Valid) << mod.Error;
  const ModSample& s = mod.Samples[0];
  // A loop length of 2 bytes is how a module marks a sample without a loop, so only more than that
  // is a real one.
  ASSERT_GT(s.LoopLength, 2u);
  // Has to hold before the pointer below is used, as the loop is then read without further checks.
  ASSERT_LE(s.LoopStart + s.LoopLength, s.Length);
  const int8_t* loop = s.Data.data() + s.LoopStart;
  int biggestStep = 0, loudest = 0;
  for (size_t i = 1; i < s.LoopLength; ++i) {
    biggestStep = std::max(biggestStep, std::abs(loop[i] - loop[i - 1]));
    loudest = std::max(loudest, std::abs(static_cast<int>(loop[i])));
  }
  EXPECT_GT(loudest, 30);
  EXPECT_LE(std::abs(static_cast<int>(loop[0])), 2);
  // The jump from the last byte back to the first is measured against the loop itself: if
  // neighbours inside differ by up to 9, the seam may differ by 9 too. The loudness check above
  // keeps a silent loop from passing.
  EXPECT_LE(std::abs(loop[0] - loop[s.LoopLength - 1]), biggestStep);
  // The sound before the loop rises from silence.
  EXPECT_LE(std::abs(static_cast<int>(s.Data[0])), 2);
}

INSTANTIATE_TEST_SUITE_P(Recipes, ComposerLoops,
                         ::testing::Values(LoopCase{"Pad", "pad"},
                                           LoopCase{"DetunedStrings", "pad saw=9 detune=12 hz=392"},
                                           LoopCase{"Bass", "bass hz=65.41"},
                                           LoopCase{"HighFlute", "pad harmonics=1:1,3:0.2 hz=1046.5 loop=0.3"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

class ComposerOneShots : public ::testing::TestWithParam<LoopCase> {};

// A sound that plays once has no loop, silent first word (the player repeats it after
// the end) and dies away to silence.
TEST_P(ComposerOneShots, PlayOnceAndEndInSilence) {
  ModFile mod = OneInstrument(std::string("once") + GetParam().Name, GetParam().Recipe);
  ASSERT_TRUE(mod.Valid) << mod.Error;
  const ModSample& s = mod.Samples[0];
  EXPECT_EQ(s.LoopStart, 0u);
  EXPECT_EQ(s.LoopLength, 2u);
  // Makes sure that the first word and the last byte read below exist.
  ASSERT_GT(s.Length, 100u);
  EXPECT_EQ(s.Data[0], 0);
  EXPECT_EQ(s.Data[1], 0);
  EXPECT_LE(std::abs(static_cast<int>(s.Data.back())), 2);
  int loudest = 0;
  for (int8_t v : s.Data) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  EXPECT_GE(loudest, 126);  // normalised to the peak
}

INSTANTIATE_TEST_SUITE_P(Recipes, ComposerOneShots,
                         ::testing::Values(LoopCase{"Bell", "bell"}, LoopCase{"Pluck", "pluck hz=196"},
                                           LoopCase{"Kick", "kick"}, LoopCase{"Snare", "snare"},
                                           LoopCase{"HiHat", "hihat rate=A-3"},
                                           LoopCase{"SleighBell", "sleighbell rate=A-3 hz=2600"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST(ComposerRecipes, GainScalesThePeakAndLengthsCountSamples) {
  ComposeResult r = Compose("gain", OnePatternScore("instrument 01 k kick gain=0.5 length=3000n\n", {Row("C-2 01")}));
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  ModFile mod = ReadModFile(r.Module);
  ASSERT_TRUE(mod.Valid) << mod.Error;
  EXPECT_EQ(mod.Samples[0].Length, 3000u);
  int loudest = 0;
  for (int8_t v : mod.Samples[0].Data) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  // Half of the full peak of 127 is 63.5, so 63 to 65 are accepted.
  EXPECT_NEAR(loudest, 64, 1);
}

// A pluck tuned to A (220 Hz at C-2) repeats with that period: the signal correlates best
// with itself one period later.
TEST(ComposerRecipes, APluckSoundsItsPitch) {
  ComposeResult r = Compose("pitch", OnePatternScore("instrument 01 p pluck hz=220 length=0.5\n", {Row("C-2 01")}));
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  ModFile mod = ReadModFile(r.Module);
  ASSERT_TRUE(mod.Valid) << mod.Error;
  const auto& d = mod.Samples[0].Data;
  // The sample rate when C-2 is played: the clock divided by the note's period of 428, about 8287
  // Hz. A period of 220 Hz is then some 37.7 samples, and lag 38 gives 218 Hz, well within the 3
  // percent allowed.
  double rate = 3546894.6 / 428;
  int best = 0;
  double bestScore = -1e18;
  for (int lag = 10; lag < 200; ++lag) {
    double score = 0;
    // Starting at 500 leaves out the attack. Half a second is about 4143 samples, so even the
    // longest lag still has its full 2500 products and the sums can be compared. Two or three
    // periods also lie within the lags tried; the pluck's decay is what makes the single period
    // score highest.
    for (size_t i = 500; i + lag < d.size() && i < 3000; ++i) score += d[i] * d[i + lag];
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  EXPECT_NEAR(rate / best, 220.0, 220.0 * 0.03);
}

// The power of one frequency in count samples from from on (Hann window).
double PowerAt(const std::vector<int8_t>& d, size_t from, size_t count, double hz, double rate) {
  double re = 0, im = 0;
  for (size_t i = 0; i < count; ++i) {
    double window = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(count));
    double phase = 2 * M_PI * hz * static_cast<double>(i) / rate;
    re += window * d[from + i] * std::cos(phase);
    im += window * d[from + i] * std::sin(phase);
  }
  return re * re + im * im;
}

struct PitchCase {
  const char* Name;
  const char* Recipe;
  double Hz;
  uint16_t Period;  // the note the sample is made for: C-2 unless the recipe says rate=
};

// GoogleTest finds this by the argument's type and shows the case's name in its messages in place
// of its raw bytes.
void PrintTo(const PitchCase& c, std::ostream* out) { *out << c.Name; }

class ComposerPitch : public ::testing::TestWithParam<PitchCase> {};

// A melodic sample played at its note sounds its hz: the strongest frequency in its body
// (a Hann-windowed spectrum scanned in steps of a quarter of a percent) is hz itself.
TEST_P(ComposerPitch, TheStrongestFrequencyIsTheOneAskedFor) {
  const PitchCase& c = GetParam();
  ModFile mod = OneInstrument(std::string("hz") + c.Name, c.Recipe);
  ASSERT_TRUE(mod.Valid) << mod.Error;
  const auto& d = mod.Samples[0].Data;
  double rate = 3546894.6 / c.Period;
  // Leaves out the first and last tenth, where the sound starts and dies away. A sample of 4143
  // bytes is measured from 414 on, over 3314 samples; the cap of 8000 bounds the work for long
  // ones.
  size_t from = d.size() / 10, count = std::min<size_t>(d.size() * 8 / 10, 8000);
  ASSERT_GT(count, 1000u);
  double bestHz = 0, bestPower = -1;
  // The range stays under a factor of 2 either way, so octaves are not candidates: 220 Hz is
  // searched from 137.5 to 352. Steps of 0.25 percent are fine enough for the 1 percent tolerance.
  for (double f = c.Hz / 1.6; f < c.Hz * 1.6; f *= 1.0025) {
    double power = PowerAt(d, from, count, f, rate);
    if (power > bestPower) {
      bestPower = power;
      bestHz = f;
    }
  }
  EXPECT_NEAR(bestHz / c.Hz, 1.0, 0.01) << bestHz << " Hz";
}

// Period must fit the recipe's rate=. Measured with 428, the pad made for A-3 would seem to sound
// 261 Hz where 880 is asked for.
INSTANTIATE_TEST_SUITE_P(Recipes, ComposerPitch,
                         ::testing::Values(PitchCase{"Pad", "pad hz=220", 220, 428},
                                           PitchCase{"DetunedSaw", "pad saw=6 detune=6 hz=293.66", 293.66, 428},
                                           PitchCase{"Bass", "bass hz=65.41 loop=0.5", 65.41, 428},
                                           PitchCase{"Bell", "bell hz=523.25", 523.25, 428},
                                           PitchCase{"PadMadeForA3", "pad hz=880 rate=A-3", 880, 127},
                                           PitchCase{"SleighBell", "sleighbell rate=A-3 hz=2600 length=0.5", 2600, 127}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// Partials that the sample's own rate cannot hold are left out instead of folding back
// as harsh tones: a 1 kHz tone with a strong fifth partial (5 kHz, over half of the
// 8287 Hz at which C-2 plays) has nothing at 3287 Hz, where that partial would fold.
TEST(ComposerRecipes, PartialsTooHighForTheSampleAreLeftOut) {
  for (const char* recipe : {"bell hz=1000 partials=1:1,5:1:0.5 length=0.5", "pad hz=1000 harmonics=1:1,5:1"}) {
    ModFile mod = OneInstrument("alias", recipe);
    ASSERT_TRUE(mod.Valid) << mod.Error;
    const auto& d = mod.Samples[0].Data;
    // PowerAt reads samples 400 to 2399 without checking, so the sample must be longer than that.
    ASSERT_GT(d.size(), 3000u) << recipe;
    double rate = 3546894.6 / 428;
    double tone = PowerAt(d, 400, 2000, 1000, rate), folded = PowerAt(d, 400, 2000, rate - 5000, rate);
    // These are powers, so a ten-thousandth means a hundredth of the tone's amplitude.
    EXPECT_LT(folded, tone * 1e-4) << recipe;
  }
}

// The snare names its seed and the pluck does not; both must come out the same each time. The
// check that the module is not empty keeps two missing outputs from counting as equal.
TEST(ComposerRecipes, TheSameScoreGivesTheSameBytes) {
  std::string score = OnePatternScore("instrument 01 s snare seed=9\ninstrument 02 p pluck\n", {Row("C-2 01", "E-2 02")});
  ComposeResult a = Compose("sameA", score);
  ComposeResult b = Compose("sameB", score);
  ASSERT_EQ(a.ExitCode, 0) << a.Errors;
  EXPECT_FALSE(a.Module.empty());
  EXPECT_EQ(a.Module, b.Module);
}

TEST(ComposerCommandLine, HelpSaysHowToUseIt) {
  ComposeResult r = RunComposer({"--help"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Errors.find("usage: modcompose SCORE OUT.MOD"), std::string::npos) << r.Errors;
}

// Code 2 is for a wrong command line, while a score that cannot be opened or compiled gives 1.
TEST(ComposerCommandLine, WrongArgumentsAreAUsageError) {
  ComposeResult r = RunComposer({"only-one"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Errors.find("usage:"), std::string::npos);
}

TEST(ComposerCommandLine, AMissingScoreSaysSo) {
  std::string dir = ScratchDirectory("missing");
  ComposeResult r = RunComposer({dir + "/nothing.score", dir + "/out.mod"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Errors.find("cannot open"), std::string::npos) << r.Errors;
  EXPECT_TRUE(ReadFileBytes(dir + "/out.mod", IfMissing::Empty).empty());
}

}  // namespace

namespace {

// Scores damaged at random (fixed seed) are compiled or refused with one message that
// names the score; the composer never crashes and never writes half a module.
TEST(ComposerRobustness, DamagedScoresAreRefusedCleanly) {
  // The undamaged score mixes looping and one-shot recipes, partials, effects and empty cells, so
  // that random edits hit many parts of the composer's parser.
  std::string good = OnePatternScore("instrument 01 b bell partials=1:1,2:0.5 length=0.1\n"
                                     "instrument 02 p pad saw=3 loop=0.05\n"
                                     "instrument 03 k kick length=200n\n",
                                     {Row("C-2 01 C20", "E-2 02 047", "G-2 03 ...", "--- .. F06"),
                                      Row("B-3 02", "C#1 01 A01")});
  // Mostly characters that mean something in a score, so an edit often gives a line that is nearly
  // right. The newline splits lines, and \xff is a byte outside ASCII.
  const std::string alphabet = "C#-.|0123456789abcdefABCDEF=:,; \n\tnx\xff";
  uint32_t state = 12345;
  auto next = [&state](uint32_t below) {
    // Unsigned arithmetic wraps, so the sequence is the same on each machine and a failing round
    // can be repeated. The low 8 bits are shifted out because in a generator of this kind they
    // repeat after a short cycle.
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  std::string dir = ScratchDirectory("damaged");
  int refused = 0, compiled = 0;
  for (int round = 0; round < 150; ++round) {
    std::string score = good;
    int edits = 1 + static_cast<int>(next(4));
    for (int e = 0; e < edits; ++e) {
      size_t at = next(static_cast<uint32_t>(score.size()));
      // Deletes 1 to 8 characters, inserts one, replaces one, or cuts the score off at that point.
      // One to four such edits add up in a round.
      switch (next(4)) {
        case 0: score.erase(at, 1 + next(8)); break;
        case 1: score.insert(at, 1, alphabet[next(static_cast<uint32_t>(alphabet.size()))]); break;
        case 2: score[at] = alphabet[next(static_cast<uint32_t>(alphabet.size()))]; break;
        default: score.resize(at); break;
      }
    }
    std::string scorePath = dir + "/d.score", modPath = dir + "/d.mod";
    // The rounds share one output path. Without this a module from an earlier round would look as
    // if a refused score had written it.
    std::remove(modPath.c_str());
    WriteFileText(scorePath, score);
    ComposeResult r = RunComposer({scorePath, modPath});
    std::vector<uint8_t> module = ReadFileBytes(modPath, IfMissing::Empty);
    ASSERT_TRUE(r.ExitCode == 0 || r.ExitCode == 1) << "round " << round << "\n" << r.Errors << "\n" << score;
    // In a build with sanitizers their reports carry these words, so a memory error or undefined
    // behaviour shows up here even if the exit code looks normal.
    EXPECT_EQ(r.Errors.find("Sanitizer"), std::string::npos) << r.Errors;
    EXPECT_EQ(r.Errors.find("runtime error"), std::string::npos) << r.Errors;
    if (r.ExitCode == 1) {
      ++refused;
      EXPECT_EQ(r.Errors.rfind(scorePath + ":", 0), 0u) << r.Errors;
      EXPECT_EQ(std::count(r.Errors.begin(), r.Errors.end(), '\n'), 1) << r.Errors;
      EXPECT_TRUE(module.empty());
    } else {
      ++compiled;
      ModFile mod = ReadModFile(module);
      EXPECT_TRUE(mod.Valid) << mod.Error << "\n" << score;
    }
  }
  // The damage reaches both sides of the composer's checks.
  EXPECT_GT(refused, 10);
  EXPECT_GT(compiled, 0);
}

}  // namespace
