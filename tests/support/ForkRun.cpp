/*
 * Forks the test process, runs the body in the child with standard output led into a pipe, and
 * reads that pipe to its end before collecting the exit status.
 */
#include "support/ForkRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

ChildResult RunInChild(const std::function<void()>& body) {
  ChildResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  // Text still buffered here would be copied into the child and turn up in its captured output.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[1]);
    body();
    std::fflush(stdout);
    // Leaves without running the exit handlers and static destructors inherited from the test
    // process.
    _exit(99);
  }
  // While the parent holds a write end, read never reports the end of the output.
  close(pipeEnds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
    result.Output.append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.Exited = WIFEXITED(status);
  if (result.Exited) result.ExitCode = WEXITSTATUS(status);
  return result;
}
