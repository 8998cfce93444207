/*
 * Spawns the X server, learns its display number through a pipe and later ends it.
 * StartVirtualDisplay blocks until the server writes that number or closes the pipe. The caller
 * hands the same struct to StopVirtualDisplay, which clears it, so a second call does nothing.
 */
#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {
const char* const XvfbPath = "/usr/bin/Xvfb";
}

VirtualDisplay StartVirtualDisplay(const std::string& screen) {
  VirtualDisplay display;
  if (access(XvfbPath, X_OK) != 0) return display;
  // The server writes its display number on fd 3 once it takes connections.
  int numbers[2];
  if (pipe(numbers) != 0) return display;
  std::vector<std::string> words = {XvfbPath, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, numbers[1], 3);
  pid_t pid = 0;
  if (posix_spawn(&pid, XvfbPath, &actions, nullptr, argv.data(), environ) == 0) display.Server = pid;
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end must go, or a server that dies early would leave the read below
  // waiting forever.
  close(numbers[1]);
  std::string number;
  char c = 0;
  while (display.Server != 0 && read(numbers[0], &c, 1) == 1 && c != '\n') number += c;
  close(numbers[0]);
  // No number means no usable server; one that was spawned is ended and reaped here.
  if (number.empty()) {
    StopVirtualDisplay(display);
    return display;
  }
  display.Name = ":" + number;
  return display;
}

void StopVirtualDisplay(VirtualDisplay& display) {
  if (display.Server == 0) return;
  kill(display.Server, SIGTERM);
  waitpid(display.Server, nullptr, 0);
  display.Server = 0;
  display.Name.clear();
}
