// The machine clock of the real-time back ends, on a fake wall clock, driving the real
// beam: whatever the host's wake-ups do, every retrace the show waits for comes once,
// in order, and never later than the wake-up that brought it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/BackEnd.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/backends/MachineClock.h"
#include "screen/Screen.h"
#include "support/MachineReset.h"

namespace {

constexpr uint64_t Ms = 1000000;
constexpr uint64_t Second = 1000 * Ms;
// The wall clock starts at an odd time, as a real one does.
constexpr uint64_t WallStart = 123456789012ull;

uint64_t FakeWall = 0;
uint64_t ReadFakeWall() { return FakeWall; }

MachineClock Clock(ReadFakeWall);
int Sleeps = 0;
// Called after each sleep, with its number (from 1): how much later than asked the
// host woke; it may also press Pause.
std::function<uint64_t(int)> OnWake;

struct Shown {
  uint32_t Retrace;
  uint64_t Wall;
};
std::vector<Shown> Presents;

uint64_t ClockNow() { return Clock.Now(); }
void ClockSleepUntil(uint64_t time) {
  uint64_t wake = 0;
  while (!Clock.Reach(time, wake)) {
    ++Sleeps;
    FakeWall = std::max(FakeWall, wake);
    if (OnWake) FakeWall += OnWake(Sleeps);
  }
}
void Ignore() {}
void Record(const uint8_t*, const uint8_t*) { Presents.push_back({RetraceCount(), FakeWall}); }
void Ended(uint32_t) {}
bool NoKeys() { return false; }

const BackEnd ClockBackEnd = {Ignore, ClockNow, ClockSleepUntil, Ignore, Record, Ended, NoKeys};

// When retrace k begins on the machine's clock (ns after its start).
uint64_t RetraceDue(uint32_t k) { return RetraceBeginTime(k); }

class MachineClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    FakeWall = WallStart;
    Clock.Start();
    Sleeps = 0;
    OnWake = nullptr;
    Presents.clear();
    InstallBackEnd(ClockBackEnd);
  }
  void TearDown() override {
    InstallBackEnd(NullBackEnd);
    OnWake = nullptr;
  }

  // The show's loop: wait for the retrace, count it.
  static void RunFrames(uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) WaitRetrace();
  }

  // Every retrace presented once, in order, each ending one wait.
  static void ExpectEveryRetraceOnce(uint32_t frames) {
    ASSERT_EQ(RetraceCount(), frames);
    ASSERT_EQ(Presents.size(), frames);
    for (uint32_t k = 0; k < frames; ++k) ASSERT_EQ(Presents[k].Retrace, k) << "present " << k;
  }
};

struct LateCase {
  const char* Name;
  uint64_t Late;   // how late the host wakes
  int Every;       // on every n-th sleep
};

class LateWakeUps : public MachineClockTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateWakeUps, DeliverTheRetraceAndCatchUp) {
  const LateCase& c = GetParam();
  std::vector<bool> late(1, false);
  OnWake = [&](int sleep) {
    bool now = sleep % c.Every == 0;
    late.push_back(now);
    return now ? c.Late : 0;
  };
  constexpr uint32_t Frames = 700;
  RunFrames(Frames);
  ExpectEveryRetraceOnce(Frames);
  for (uint32_t k = 0; k < Frames; ++k) {
    uint64_t due = WallStart + RetraceDue(k);
    // Never before its time (but for the retrace's few coalesced microseconds), and
    // never later than one late wake-up: being late once does not make it late twice.
    ASSERT_GE(Presents[k].Wall + MachineClock::CoalesceNanos, due) << "retrace " << k;
    ASSERT_LE(Presents[k].Wall, due + c.Late) << "retrace " << k;
  }
  // And with it the show's time keeps up with the wall: 700 retraces in 10 s.
  EXPECT_LE(Presents.back().Wall - WallStart, RetraceDue(Frames - 1) + c.Late);
  EXPECT_EQ(Clock.DroppedNanos(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, LateWakeUps,
                         ::testing::Values(LateCase{"OneMsEveryTime", 1 * Ms, 1},
                                           LateCase{"OneMsNowAndThen", 1 * Ms, 7},
                                           LateCase{"FiveMs", 5 * Ms, 3},
                                           LateCase{"ThirteenMs", 13 * Ms, 5},
                                           LateCase{"ThirteenMsEveryTime", 13 * Ms, 1}),
                         NameOfCase());

// What the machine clock is for: the same late wake-ups against a beam read straight
// off the wall clock sleep through the retrace (1.4 ms long) they woke for, and the
// show falls a frame behind each time.
uint64_t WallNow() { return FakeWall - WallStart; }
void WallSleepUntil(uint64_t time) {
  ++Sleeps;
  FakeWall = std::max(FakeWall, time + WallStart);
  if (OnWake) FakeWall += OnWake(Sleeps);
}
const BackEnd WallBackEnd = {Ignore, WallNow, WallSleepUntil, Ignore, Record, Ended, NoKeys};

TEST_F(MachineClockTest, OnTheWallClockTheSameWakeUpsLoseRetraces) {
  InstallBackEnd(WallBackEnd);
  OnWake = [](int sleep) { return sleep % 3 == 0 ? 5 * Ms : 0; };
  constexpr uint32_t Frames = 70;
  RunFrames(Frames);
  int lost = 0;
  for (uint32_t k = 0; k < Frames; ++k) {
    if (Presents[k].Wall > WallStart + RetraceDue(k) + 5 * Ms) ++lost;
  }
  EXPECT_GT(lost, 10);
}

TEST_F(MachineClockTest, ALongStallDropsTheGapInsteadOfRacing) {
  constexpr int StallAt = 100;
  OnWake = [](int sleep) { return sleep == StallAt ? 2 * Second : 0; };
  constexpr uint32_t Frames = 300;
  RunFrames(Frames);
  ExpectEveryRetraceOnce(Frames);
  EXPECT_GE(Clock.DroppedNanos(), 2 * Second - MachineClock::StallNanos);
  // One gap of the stall's length, and every other interval a frame long: nothing
  // comes in a burst after it.
  constexpr uint64_t Period = Second / RetracesPerSecond;
  int gaps = 0;
  for (uint32_t k = 1; k < Frames; ++k) {
    uint64_t interval = Presents[k].Wall - Presents[k - 1].Wall;
    if (interval > Second) {
      ++gaps;
      EXPECT_LE(interval, 2 * Second + Period + MachineClock::CoalesceNanos);
    } else {
      ASSERT_GE(interval + MachineClock::CoalesceNanos, Period - 1) << "retrace " << k;
      ASSERT_LE(interval, Period + MachineClock::CoalesceNanos + 1) << "retrace " << k;
    }
  }
  EXPECT_EQ(gaps, 1);
}

// Started just before its first retrace: the first one comes at once, not most of a
// frame later, and every one after it keeps the frame's period from there.
TEST_F(MachineClockTest, StartedBeforeTheFirstRetraceShowsItAtOnce) {
  Clock.Start(FirstRetraceBegins());
  ASSERT_EQ(FirstRetraceBegins(), RetraceDue(0));
  constexpr uint32_t Frames = 140;
  RunFrames(Frames);
  ExpectEveryRetraceOnce(Frames);
  EXPECT_EQ(Presents[0].Wall, WallStart);
  for (uint32_t k = 0; k < Frames; ++k) {
    uint64_t due = WallStart + RetraceDue(k) - RetraceDue(0);
    ASSERT_GE(Presents[k].Wall + MachineClock::CoalesceNanos, due) << "retrace " << k;
    ASSERT_LE(Presents[k].Wall, due) << "retrace " << k;
  }
  EXPECT_EQ(Clock.DroppedNanos(), 0u);
}

TEST_F(MachineClockTest, ASteadyHourDoesNotDrift) {
  // A host that wakes up to 0.6 ms late, a little differently each time.
  uint32_t state = 12345;
  OnWake = [&state](int) {
    state = state * 1103515245u + 12345u;
    return static_cast<uint64_t>((state >> 8) % 600000);
  };
  constexpr uint32_t Frames = 3600 * RetracesPerSecond;
  RunFrames(Frames);
  ExpectEveryRetraceOnce(Frames);
  uint64_t due = WallStart + RetraceDue(Frames - 1);
  EXPECT_GE(Presents.back().Wall + MachineClock::CoalesceNanos, due);
  EXPECT_LE(Presents.back().Wall, due + 600000);
  EXPECT_EQ(Clock.DroppedNanos(), 0u);
}

TEST_F(MachineClockTest, PauseLosesAndGainsNoFrame) {
  // Pause on the 200th sleep; the host then naps a frame at a time, as the window
  // does, and Pause comes again after 100 naps.
  constexpr uint64_t Nap = Second / RetracesPerSecond;
  int pausedAt = 0;
  int naps = 0;
  uint32_t retracesWhilePaused = 0;
  uint32_t countAtPause = 0;
  OnWake = [&](int sleep) -> uint64_t {
    if (sleep == 200) {
      Clock.Pause();
      pausedAt = sleep;
      countAtPause = RetraceCount();
      return 0;
    }
    if (Clock.Paused()) {
      retracesWhilePaused += RetraceCount() - countAtPause;
      FakeWall += Nap;
      if (++naps == 100) Clock.Resume();
    }
    return 0;
  };
  constexpr uint32_t Frames = 400;
  RunFrames(Frames);
  ASSERT_EQ(pausedAt, 200);
  ASSERT_EQ(naps, 100);
  EXPECT_EQ(retracesWhilePaused, 0u);
  ExpectEveryRetraceOnce(Frames);
  // Every interval a frame long but one, which also holds the pause: no frame is
  // skipped for the pause and none races to catch up after it.
  constexpr uint64_t Period = Second / RetracesPerSecond;
  int gaps = 0;
  for (uint32_t k = 1; k < Frames; ++k) {
    uint64_t interval = Presents[k].Wall - Presents[k - 1].Wall;
    if (interval > 10 * Period) {
      ++gaps;
      EXPECT_GE(interval, 100 * Nap);
      EXPECT_LE(interval, 100 * Nap + 2 * Period);
    } else {
      ASSERT_GE(interval + MachineClock::CoalesceNanos, Period - 1) << "retrace " << k;
      ASSERT_LE(interval, Period + MachineClock::CoalesceNanos + 1) << "retrace " << k;
    }
  }
  EXPECT_EQ(gaps, 1);
  EXPECT_EQ(Clock.DroppedNanos(), 0u);
}

TEST_F(MachineClockTest, PausedItStandsStillAndResumesWhereItStood) {
  uint64_t wake = 0;
  ASSERT_FALSE(Clock.Reach(10 * Ms, wake));
  EXPECT_EQ(wake, WallStart + 10 * Ms);
  FakeWall = WallStart + 4 * Ms;
  Clock.Pause();
  Clock.Pause();   // twice is once
  EXPECT_TRUE(Clock.Paused());
  FakeWall += 5 * Second;
  EXPECT_FALSE(Clock.Reach(10 * Ms, wake));
  EXPECT_EQ(wake, FakeWall);   // paused: ask again after the host's own nap
  EXPECT_EQ(Clock.Now(), 0u);
  Clock.Resume();
  Clock.Resume();
  EXPECT_FALSE(Clock.Paused());
  // Still 6 ms to go, as when it stopped.
  ASSERT_FALSE(Clock.Reach(10 * Ms, wake));
  EXPECT_EQ(wake, FakeWall + 6 * Ms);
  // A time already passed is reached at once, without asking the wall.
  FakeWall = wake;
  ASSERT_TRUE(Clock.Reach(10 * Ms, wake));
  EXPECT_TRUE(Clock.Reach(3 * Ms, wake));
  EXPECT_EQ(Clock.Now(), 10 * Ms);
}

}  // namespace
