/*
 * Starts programs by fork and execv and reports how they ended. RunProgram ties the child's output
 * to two pipes, reads both until they end and then reaps the child, so it blocks while the program
 * or a descendant holds a pipe open. StartProgram returns the process id at once, and WaitProgram
 * later reaps that child under a time limit. In the child, ApplyLaunch comes before ExecProgram;
 * the failures checked there end it with 125, 126 or 127, which callers see as an ordinary exit
 * code.
 */
#include "RunProgram.h"

#include "LinkFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// In the child: becomes the program, or exits 126 (no such directory) or 127.
[[noreturn]] void ExecProgram(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& directory) {
  // The folder changes first, so a relative program path is looked up from directory, not from the
  // test's own folder.
  if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// In the child: what launch asks of the process beyond its descriptors.
void ApplyLaunch(const ProgramLaunch& launch) {
  if (launch.FileSizeLimit != 0) {
    // Soft and hard limit are set alike, so an unprivileged program cannot raise its own limit
    // again.
    rlimit limit{launch.FileSizeLimit, launch.FileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
  }
  // As a shell leaves them to a program it starts, whatever the test process does.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  // putenv keeps the pointer itself, so launch has to stay alive until execv copies the
  // environment.
  for (const std::string& variable : launch.Environment) putenv(const_cast<char*>(variable.c_str()));
  if (launch.IgnoreInterrupt) signal(SIGINT, SIG_IGN);
  // The user changes after the limit but before chdir and execv, so that user must be able to
  // reach the directory and the program.
  if (launch.Unprivileged && !ActAsAnUnprivilegedUser()) _exit(125);
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory) {
  return RunProgram(program, arguments, directory, ProgramLaunch{});
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory, const ProgramLaunch& launch) {
  ProgramResult result;
  int out[2];
  int err[2];
  if (pipe(out) != 0) return result;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  pid_t child = fork();
  if (child < 0) {
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    return result;
  }
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    ApplyLaunch(launch);
    ExecProgram(program, arguments, directory);
  }
  // With our write ends left open, read would never report the end and the loop below would never
  // finish.
  close(out[1]);
  close(err[1]);
  // Both pipes are watched together: reading one to its end first could leave the program stuck on
  // the other once that is full.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.Output, &result.Errors};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.Exited = true;
    result.ExitCode = WEXITSTATUS(status);
  }
  return result;
}

int StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, const ProgramLaunch& launch) {
  pid_t child = fork();
  if (child != 0) return child < 0 ? -1 : child;
  int devnull = open("/dev/null", O_RDWR);
  if (devnull >= 0) {
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
  }
  // Later settings win: the closed pipe replaces /dev/null, ErrorFile then replaces the pipe for
  // standard error, and Closed comes last so that no open or pipe here takes a freed number.
  if (launch.OutputToClosedPipe) {
    int ends[2];
    if (pipe(ends) != 0) _exit(125);
    dup2(ends[1], 1);
    dup2(ends[1], 2);
    close(ends[0]);
    close(ends[1]);
  }
  if (!launch.ErrorFile.empty()) {
    int file = open(launch.ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) _exit(125);
    dup2(file, 2);
    close(file);
  }
  for (int descriptor : launch.Closed) close(descriptor);
  ApplyLaunch(launch);
  ExecProgram(program, arguments, directory);
}

ProgramResult WaitProgram(int pid, int timeoutMilliseconds) {
  ProgramResult result;
  if (pid <= 0) return result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return result;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) {
    result.Exited = true;
    result.ExitCode = WEXITSTATUS(status);
  }
  return result;
}

std::string ProcessProgram(int pid) {
  std::string program(4096, '\0');
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t length = readlink(link.c_str(), program.data(), program.size());
  // readlink cuts a long path without saying so, so a length that fills the buffer counts as
  // failure.
  if (length <= 0 || static_cast<size_t>(length) >= program.size()) return {};
  program.resize(static_cast<size_t>(length));
  return program;
}

bool ProcessHoldsSignal(int pid, int signal) {
  // "SigBlk:\t" and the blocked set in hexadecimal, signal 1 its lowest bit.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    const unsigned long long blocked = std::strtoull(line.c_str() + 7, nullptr, 16);
    // SIGINT is 2, so a mask of 2 shifted right by 1 leaves the lowest bit set: blocked.
    return (blocked >> (signal - 1) & 1) != 0;
  }
  return false;
}

// An empty line between two line feeds is kept, and an empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
