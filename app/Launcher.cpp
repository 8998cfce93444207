// The xmasdemo a user starts on Linux: it holds back the signals that end the show and
// becomes the show's own program, in the same process, with the same arguments and
// environment. The show links SDL and libopenmpt, whose fifty-odd shared libraries
// the dynamic loader maps before the show's first instruction; a signal held back here
// waits, pending, through that exec and the loading, and the show handles it as soon as
// its handlers are in (and lets it through then). This program links the C library
// alone, so that it runs within a fraction of a millisecond of being started.
//
// The show is found from this program's own file, never from PATH or the current
// folder, at the one place the build or the install put it. Every disposition is left
// as it came: a signal ignored by whoever started us stays ignored in the show.
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

// The show's program, relative to this program's folder.
#ifndef XMAS_SHOW_FROM_LAUNCHER
#define XMAS_SHOW_FROM_LAUNCHER "../libexec/xmasdemo/xmasdemo"
#endif

namespace {

// The interrupts the show ends on (its EndingSignals).
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

[[noreturn]] void CannotStart(const char* path, int error) {
  fprintf(stderr, "xmasdemo: cannot start the show: %s: %s\n", path, strerror(error));
  _exit(1);
}

}  // namespace

int main(int, char** argv) {
  sigset_t ending;
  sigemptyset(&ending);
  for (int number : EndingSignals) sigaddset(&ending, number);
  sigprocmask(SIG_BLOCK, &ending, nullptr);

  // Linux's name for this program's file, with every link resolved: a link to us from
  // elsewhere (a folder on PATH) still finds the show beside the real file.
  static char path[PATH_MAX + sizeof XMAS_SHOW_FROM_LAUNCHER];
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) CannotStart("/proc/self/exe", errno);
  if (length >= PATH_MAX) CannotStart("/proc/self/exe", ENAMETOOLONG);
  // The kernel's name is absolute and has no links left, so each ../ may take off the
  // last folder by name: the message then names the show's file plainly.
  size_t folder = static_cast<size_t>(length);
  while (folder > 0 && path[folder - 1] != '/') --folder;
  const char* relative = XMAS_SHOW_FROM_LAUNCHER;
  while (strncmp(relative, "../", 3) == 0 && folder > 1) {
    --folder;
    while (folder > 0 && path[folder - 1] != '/') --folder;
    relative += 3;
  }
  memcpy(path + folder, relative, strlen(relative) + 1);

  execv(path, argv);
  CannotStart(path, errno);
}
