// The machine's own time for a back end that shows the show in real time (the window,
// the browser). The beam runs on it, not on the wall clock, so the retrace a program
// waits for is never missed because the host woke late: as an emulator keeps its
// machine in step with the program, the clock only moves to a time the program has
// slept to, and gets there when the wall clock does.
//
//   - A late wake-up still delivers the time slept to; the clock is then behind the
//     wall clock and catches up by delivering the next times as soon as they are due
//     (a frame may come early after a late one, never twice late).
//   - Behind by more than StallNanos (the window dragged, the machine suspended), it
//     drops the gap instead of racing through it: the program goes on from where it
//     was, on the wall clock's time from then on.
//   - Paused, it stands still; on resuming it goes on from where it stood, with
//     nothing to catch up.
//   - A time due within CoalesceNanos counts as reached: the retrace ends 1.4 ms
//     after it begins, and one wake-up serves both, so a program that waits for each
//     retrace wakes the host once a frame, not twice.
//
// The wall clock is passed in (monotonic nanoseconds), so tests can run it on a fake.
#pragma once

#include <cstdint>

class MachineClock {
 public:
  using WallClock = uint64_t (*)();

  // Behind by more than this, the clock drops the gap: four frames.
  static constexpr uint64_t StallNanos = 4 * 1000000000ull / 70;
  // Due within this, a time counts as reached (just over the retrace's 1.4 ms).
  static constexpr uint64_t CoalesceNanos = 1500000;

  explicit MachineClock(WallClock wall) : Wall(wall) {}

  // Machine time 0 was `already` nanoseconds ago on the wall clock, running. A back end
  // that starts the machine just before its first retrace (already =
  // FirstRetraceBegins()) shows the show's first frame at once instead of most of a
  // frame later; the times up to `already` count as reached on time, not late.
  void Start(uint64_t already = 0);
  // Machine time in nanoseconds: the last time reached (0 after Start).
  uint64_t Now() const { return Time; }
  // Tries to reach machine time `time`. True when it has been reached (the clock now
  // stands there, or already stood later); false when the wall clock is not there yet
  // or the clock is paused: then sleep until wakeAt on the wall clock (while paused,
  // wakeAt is now) and try again.
  bool Reach(uint64_t time, uint64_t& wakeAt);
  // The wall time at which machine time `time` is due (while running).
  uint64_t WallTimeOf(uint64_t time) const { return time + Offset; }

  void Pause();
  void Resume();
  bool Paused() const { return IsPaused; }
  // Wall time dropped so far by stalls (for the curious and the tests).
  uint64_t DroppedNanos() const { return Dropped; }

 private:
  WallClock Wall;
  uint64_t Time = 0;
  uint64_t Offset = 0;     // wall time of machine time 0, plus every pause and dropped gap
  bool IsPaused = false;
  uint64_t PausedAt = 0;
  uint64_t Dropped = 0;
};
