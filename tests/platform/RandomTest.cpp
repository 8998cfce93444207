// The program's one random generator.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/MachineReset.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/Trace.h"

namespace {

// Random(n) is checked for its range, its repeatability, its even spread, its scripted values and
// its trace lines. Each fixture test starts from a reset machine and the same seed, so the
// statistical tests draw the same numbers on every run. Seed and script are shared state behind
// Random, so a test that needs a known sequence seeds again just before it draws.
class RandomNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    RandomSeed(12345);
  }
};

TEST_F(RandomNumbers, StaysBelowTheLimit) {
  for (uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{17}, uint16_t{1000},
                     uint16_t{40000}, uint16_t{65535}}) {
    for (int i = 0; i < 2000; ++i) ASSERT_LT(Random(n), n) << "n = " << n;
  }
  // No value lies below 0, so the limit 0 is kept out of the loop and has an answer of its own.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(1), 0);
}

TEST_F(RandomNumbers, SameSeedSameSequenceOtherSeedOtherSequence) {
  auto draw = [](uint32_t seed) {
    RandomSeed(seed);
    std::vector<uint16_t> values;
    for (int i = 0; i < 64; ++i) values.push_back(Random(1000));
    return values;
  };
  EXPECT_EQ(draw(7), draw(7));
  EXPECT_NE(draw(7), draw(8));
  // These seeds differ only in their top bit, so a generator that dropped that bit would fail
  // here.
  EXPECT_NE(draw(0), draw(1u << 31));
}

TEST_F(RandomNumbers, EveryValueEquallyLikely) {
  // A chi-square test for small n: each of n values about equally often.
  for (uint16_t n : {uint16_t{2}, uint16_t{7}, uint16_t{50}}) {
    std::vector<int> counts(n, 0);
    const int draws = 50000;
    for (int i = 0; i < draws; ++i) ++counts[Random(n)];
    // For n = 50 each value is expected 1000 times; a count of 1100 adds 100 * 100 / 1000 = 10 to
    // chi, against a bound of 125.
    double expected = static_cast<double>(draws) / n;
    double chi = 0;
    for (int c : counts) chi += (c - expected) * (c - expected) / expected;
    // The 99.9% point of chi-square for n - 1 degrees of freedom stays below 2n + 25.
    EXPECT_LT(chi, 2.0 * n + 25) << "n = " << n;
  }
}

TEST_F(RandomNumbers, NoBiasForLargeLimits) {
  // With 16-bit draws taken modulo 40000, values below 25536 would come 2 in 3 times
  // more often than the rest; exactly uniform gives them 63.84% of the draws.
  const int draws = 100000;
  int low = 0;
  // The biased modulo would put about 77.9% of the draws here, far outside the tolerance of one
  // point.
  for (int i = 0; i < draws; ++i) low += Random(40000) < 25536;
  double share = static_cast<double>(low) / draws;
  EXPECT_NEAR(share, 25536.0 / 40000.0, 0.01);
}

TEST_F(RandomNumbers, ScriptReplacesTheGeneratorUntilItRunsOut) {
  static const uint16_t script[] = {4, 0, 9};
  RandomScript(script, 3);
  EXPECT_EQ(Random(5), 4);
  // A limit of 1 leaves no choice, yet the draw must still use up the script's 0, or the next one
  // would not get 9.
  EXPECT_EQ(Random(1), 0);
  EXPECT_EQ(Random(10), 9);
  RandomSeed(99);
  std::vector<uint16_t> after;
  for (int i = 0; i < 8; ++i) after.push_back(Random(100));
  RandomSeed(99);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Random(100), after[i]);
}

TEST(RandomDeathTest, ScriptValueNotBelowTheLimitEndsTheRun) {
  static const uint16_t script[] = {5};
  // The statement runs in a child process, so the script it installs does not reach the other
  // tests. A 5 for the limit 5 is the smallest value out of range.
  EXPECT_EXIT(
      {
        RandomScript(script, 1);
        Random(5);
      },
      ::testing::ExitedWithCode(3), "not below");
}

TEST_F(RandomNumbers, EveryDrawIsTraced) {
  std::string path = MakeTempDirectory("random-trace") + "/trace";
  ASSERT_TRUE(TraceOpen(path.c_str()));
  std::vector<uint16_t> drawn;
  for (uint16_t n : {uint16_t{10}, uint16_t{0}, uint16_t{300}}) drawn.push_back(Random(n));
  TraceClose();
  std::ostringstream expected;
  expected << "0 random 10 " << drawn[0] << "\n0 random 0 0\n0 random 300 " << drawn[2] << "\n";
  EXPECT_EQ(ReadFileText(path), expected.str());
}

}  // namespace
