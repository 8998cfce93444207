// Palette fades: what each step sends to the colour table, and when it is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Pc.h"
#include "screen/Fade.h"

namespace {

// Loads the whole colour table straight through the DAC ports.
void LoadDac(const std::vector<uint8_t>& colours) {
  PortOut(DacWriteIndexPort, 0);
  for (uint8_t value : colours) PortOut(DacDataPort, value);
}

std::vector<uint8_t> Dac() { return std::vector<uint8_t>(DacTable(), DacTable() + PaletteBytes); }

// A table unlike `shown` in every byte, so that whatever a step sends is seen.
std::vector<uint8_t> UnlikeEveryByte(const std::vector<uint8_t>& shown) {
  std::vector<uint8_t> other(PaletteBytes);
  // Adding half the 64-value range can't give back the same byte: 10 becomes 42 and 40 becomes 8.
  // The result stays below 64, which is what the six-bit colour table holds.
  for (int i = 0; i < PaletteBytes; ++i) other[i] = static_cast<uint8_t>((shown[i] + 32) % 64);
  return other;
}

struct Palettes {
  std::vector<uint8_t> Start, Target;
};

// The colours a fade should show on call `call` (from 1): each byte of the range moves
// one unit toward its target per `speed` calls before this one.
std::vector<uint8_t> Expected(const Palettes& p, int first, int last, int speed, int call) {
  std::vector<uint8_t> colours = p.Start;
  // The first call shows the start colours because a step sends before it moves. At speed 3, calls
  // 1 to 3 give 0 steps and call 4 gives 1.
  int steps = (call - 1) / speed;
  for (int i = first * 3; i <= last * 3 + 2; ++i) {
    int difference = p.Target[i] - p.Start[i];
    // The cap holds a byte on its target once it gets there. From 10 to 4 after 9 steps, the
    // difference is -6 and moved is 6, so the colour is 4.
    int moved = std::min(std::abs(difference), steps);
    colours[i] = static_cast<uint8_t>(p.Start[i] + (difference < 0 ? -moved : moved));
  }
  return colours;
}

// Runs a fade three calls past doneCall. It must come fresh from StartFade, since Expected counts
// calls from 1.
void RunFade(PaletteFade& fade, const Palettes& p, int first, int last, int speed, int doneCall) {
  // Counted from byte 0, not from first * 3: a step also sends the entries below the range, which
  // keep their start colours. For the range 5 to 40 that is 123 bytes.
  const int sent = (last + 1) * 3;
  for (int call = 1; call <= doneCall + 3; ++call) {
    SCOPED_TRACE(call);
    std::vector<uint8_t> shown = Expected(p, first, last, speed, call);
    std::vector<uint8_t> before = UnlikeEveryByte(shown);
    LoadDac(before);
    // Read before the step, because the call that sets Done still sends colours; it is the next
    // call that must leave the table alone.
    bool wasDone = fade.Done;
    FadeStep(fade);
    std::vector<uint8_t> after = Dac();
    if (call > doneCall) {
      ASSERT_TRUE(wasDone);
      ASSERT_EQ(after, before) << "sent after Done";
      continue;
    }
    ASSERT_FALSE(wasDone);
    ASSERT_TRUE(std::equal(after.begin(), after.begin() + sent, shown.begin())) << "wrong colours sent";
    ASSERT_TRUE(std::equal(after.begin() + sent, after.end(), before.begin() + sent)) << "sent above the range";
    ASSERT_EQ(fade.Done, call == doneCall);
  }
}

Palettes BlackTo(uint8_t top) {
  Palettes p{std::vector<uint8_t>(PaletteBytes, 0), std::vector<uint8_t>(PaletteBytes)};
  for (int i = 0; i < PaletteBytes; ++i) p.Target[i] = static_cast<uint8_t>((i * 13) % (top + 1));
  // Pins the largest difference to top whatever the formula gave. Byte 100 belongs to entry 33
  // (bytes 99 to 101), so the one-colour case and the range 5 to 40 both contain it.
  p.Target[100] = top;
  return p;
}

Palettes Mixed() {
  Palettes p{std::vector<uint8_t>(PaletteBytes), std::vector<uint8_t>(PaletteBytes)};
  for (int i = 0; i < PaletteBytes; ++i) {
    p.Start[i] = static_cast<uint8_t>((i * 7) % 64);
    p.Target[i] = static_cast<uint8_t>((i * 11 + 5) % 64);
  }
  return p;
}

TEST(Fade, StartFadeSetsUpTheRecord) {
  Palettes p = Mixed();
  PaletteFade fade;
  // Filled with nonzero bytes first, so a field that StartFade left unwritten can't pass as 0 or
  // false by luck.
  std::memset(&fade, 0xFF, sizeof fade);
  StartFade(fade, *reinterpret_cast<const Palette*>(p.Start.data()), *reinterpret_cast<const Palette*>(p.Target.data()),
            5, 200, 3);
  EXPECT_EQ(fade.Speed, 3);
  EXPECT_EQ(fade.Counter, 0);
  EXPECT_EQ(fade.FirstByte, 15);
  EXPECT_EQ(fade.LastByte, 602);
  EXPECT_FALSE(fade.Done);
  EXPECT_EQ(std::vector<uint8_t>(fade.Current, fade.Current + PaletteBytes), p.Start);
  EXPECT_EQ(std::vector<uint8_t>(fade.Target, fade.Target + PaletteBytes), p.Target);
}

TEST(Fade, StepsInTimeAndSendsWhatItShows) {
  struct Case {
    const char* What;
    Palettes Colours;
    int First, Last, Speed;
    int DoneCall;   // (largest difference + 1) x speed
  };
  Palettes same = Mixed();
  same.Target = same.Start;
  Palettes sameInRange = Mixed();
  // Bytes 30 to 62 are entries 10 to 20. Colours outside them still differ, so this case would
  // finish late if they counted.
  for (int i = 30; i <= 62; ++i) sameInRange.Target[i] = sameInRange.Start[i];
  // An empty range, first above last, has a largest difference of 0 and so ends after one round of
  // the speed: (0 + 1) x 3 is call 3.
  const Case cases[] = {
      {"black to full at speed 1", BlackTo(63), 0, 255, 1, 64},
      {"black to full at speed 2", BlackTo(63), 0, 255, 2, 128},
      {"black to 20 at speed 3", BlackTo(20), 0, 255, 3, 63},
      {"a range above entry 0", BlackTo(63), 5, 40, 1, 64},
      {"one colour", BlackTo(63), 33, 33, 2, 128},
      {"the last colour alone", Mixed(), 255, 255, 1, 0},   // filled in below
      {"start equal to target", same, 0, 255, 4, 4},
      {"equal inside the range only", sameInRange, 10, 20, 2, 2},
      {"first above last", Mixed(), 10, 5, 3, 3},
      {"mixed both ways", Mixed(), 0, 255, 1, 0},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.What);
    if (c.DoneCall == 0) {
      int largest = 0;
      for (int i = c.First * 3; i <= c.Last * 3 + 2; ++i)
        largest = std::max(largest, std::abs(c.Colours.Target[i] - c.Colours.Start[i]));
      c.DoneCall = (largest + 1) * c.Speed;
    }
    PaletteFade fade;
    StartFade(fade, *reinterpret_cast<const Palette*>(c.Colours.Start.data()),
              *reinterpret_cast<const Palette*>(c.Colours.Target.data()), static_cast<uint8_t>(c.First),
              static_cast<uint8_t>(c.Last), static_cast<uint8_t>(c.Speed));
    RunFade(fade, c.Colours, c.First, c.Last, c.Speed, c.DoneCall);
    // Finished on the target inside the range, on the start outside it.
    for (int i = 0; i < PaletteBytes; ++i) {
      bool inside = i >= c.First * 3 && i <= c.Last * 3 + 2;
      ASSERT_EQ(fade.Current[i], inside ? c.Colours.Target[i] : c.Colours.Start[i]) << i;
    }
  }
}

TEST(Fade, FinishedColoursAreSentOnTheLastCalls) {
  // Black to a palette holding 63: at speed 2 the finished palette goes out on calls 127
  // and 128, and call 128 sets Done.
  Palettes p = BlackTo(63);
  PaletteFade fade;
  StartFade(fade, *reinterpret_cast<const Palette*>(p.Start.data()), *reinterpret_cast<const Palette*>(p.Target.data()),
            0, 255, 2);
  for (int call = 1; call <= 128; ++call) {
    LoadDac(std::vector<uint8_t>(PaletteBytes, 0));
    FadeStep(fade);
    if (call == 1) {
      EXPECT_EQ(Dac(), p.Start);
    }
    // Call 126 follows 125 / 2 = 62 steps, one short for a byte that goes to 63.
    if (call == 126) {
      EXPECT_NE(Dac(), p.Target);
    }
    if (call >= 127) {
      EXPECT_EQ(Dac(), p.Target) << call;
    }
    EXPECT_EQ(fade.Done, call == 128) << call;
  }
}

TEST(Fade, ThePalettesAreCopies) {
  Palettes p = BlackTo(63);
  std::vector<uint8_t> start = p.Start, target = p.Target;
  PaletteFade fade;
  StartFade(fade, *reinterpret_cast<const Palette*>(start.data()), *reinterpret_cast<const Palette*>(target.data()),
            0, 255, 1);
  // The sources change after StartFade while p keeps the original colours; a fade still reading
  // the caller's arrays would now head for 1 instead.
  std::fill(start.begin(), start.end(), 40);
  std::fill(target.begin(), target.end(), 1);
  RunFade(fade, p, 0, 255, 1, 64);
}

TEST(Fade, SpeedZeroWaitsForTheCounterToComeRound) {
  Palettes p{std::vector<uint8_t>(PaletteBytes, 0), std::vector<uint8_t>(PaletteBytes, 0)};
  p.Target[0] = 1;
  PaletteFade fade;
  StartFade(fade, *reinterpret_cast<const Palette*>(p.Start.data()), *reinterpret_cast<const Palette*>(p.Target.data()),
            0, 0, 0);
  // These 65,535 calls must not move the colour. The one after the loop is number 65,536, where a
  // 16-bit counter is back at 0 and matches the speed.
  for (int call = 1; call < 65536; ++call) FadeStep(fade);
  EXPECT_EQ(fade.Current[0], 0);
  FadeStep(fade);
  EXPECT_EQ(fade.Current[0], 1);
  // The last move and the end fall in different rounds: Done needs one more round of the counter
  // that finds nothing left to move.
  EXPECT_FALSE(fade.Done);
}

}  // namespace
