// The machine's time, following the wall clock without skipping.
#include "platform/backends/MachineClock.h"

void MachineClock::Start(uint64_t already) {
  Time = 0;
  uint64_t now = Wall();
  Offset = now > already ? now - already : 0;
  IsPaused = false;
  PausedAt = 0;
  Dropped = 0;
}

bool MachineClock::Reach(uint64_t time, uint64_t& wakeAt) {
  if (time <= Time) return true;
  uint64_t now = Wall();
  if (IsPaused) {
    wakeAt = now;
    return false;
  }
  uint64_t due = time + Offset;
  if (now + CoalesceNanos < due) {
    wakeAt = due;
    return false;
  }
  // Late: deliver the time all the same. When far behind, forget the gap, so that
  // what follows is due from now on rather than all at once.
  uint64_t late = now > due ? now - due : 0;
  if (late > StallNanos) {
    Offset += late;
    Dropped += late;
  }
  Time = time;
  return true;
}

void MachineClock::Pause() {
  if (IsPaused) return;
  IsPaused = true;
  PausedAt = Wall();
}

void MachineClock::Resume() {
  if (!IsPaused) return;
  IsPaused = false;
  uint64_t now = Wall();
  if (now > PausedAt) Offset += now - PausedAt;
}
