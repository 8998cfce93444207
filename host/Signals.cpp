// An interrupt is only noted where it lands; the end goes through Halt on the show's
// thread, where the back ends and the recorder look for it.
#include "host/Signals.h"

#include <atomic>

#include "platform/Pc.h"
#include "platform/Machine.h"
#include "platform/os/Os.h"

namespace {

// Lock-free, so the handler may store them, on whichever thread the interrupt lands.
std::atomic<int> PendingExit{0};
std::atomic<int> SecondExit{0};
static_assert(std::atomic<int>::is_always_lock_free);

void NoteInterrupt(int exitCode) {
  int none = 0;
  if (!PendingExit.compare_exchange_strong(none, exitCode, std::memory_order_relaxed))
    SecondExit.store(exitCode, std::memory_order_relaxed);
}

}  // namespace

void HostCatchSignals() {
  OsCatchInterrupts(NoteInterrupt, true);
  OsIgnoreWriteSignals();
}

bool HostSignalPending() { return PendingExit.load(std::memory_order_relaxed) != 0 && !Halting(); }

void HostHaltOnSignal() {
  int code = PendingExit.load(std::memory_order_relaxed);
  if (code != 0 && !Halting()) Halt(code);
}

int HostSignalExit() { return PendingExit.load(std::memory_order_relaxed); }

void HostAwaitSecondSignal(bool awaited) { OsWantSecondInterrupt(awaited); }

bool HostSecondSignal() { return SecondExit.load(std::memory_order_relaxed) != 0; }
