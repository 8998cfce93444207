// The yardstick for the window's CPU figures: a loop that does nothing but wake 70
// times a second on CLOCK_MONOTONIC, as a program paced by the retrace at best does.
// Runs for the seconds given (default 30).
#include <time.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
  long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 30;
  if (seconds <= 0) seconds = 30;
  constexpr int64_t Period = 1000000000 / 70;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t next = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  for (long frame = 0; frame < seconds * 70; ++frame) {
    next += Period;
    timespec until{static_cast<time_t>(next / 1000000000), static_cast<long>(next % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
  }
  return 0;
}
