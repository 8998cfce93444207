// Runs a program (usually the built xmasdemo) as a separate process and collects how
// it ended: exit code, standard output and standard error.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
  bool Exited = false;   // false: killed by a signal, or could not be started
  int ExitCode = -1;
  std::string Output;    // standard output, byte for byte
  std::string Errors;    // standard error
};

// arguments exclude the program's own name. An empty directory keeps the current one.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory = "");

// A program started and left running, for tests that signal it.
struct ProgramLaunch {
  std::vector<std::string> Environment;   // NAME=VALUE, added to ours
  // As a non-interactive shell starts a background job: SIGINT ignored.
  bool IgnoreInterrupt = false;
  // Descriptors (of 0, 1, 2) closed before the program starts, as `>&-` does.
  std::vector<int> Closed;
  // Standard output and error a pipe whose reader has gone: a write fails (or signals).
  bool OutputToClosedPipe = false;
  // Standard error into this file instead of /dev/null.
  std::string ErrorFile;
  // The largest file the program may write (ulimit -f), in bytes; 0 no limit.
  unsigned long FileSizeLimit = 0;
  // Run as the user "nobody", whom file permissions stop (the tests run as root).
  bool Unprivileged = false;
};

// RunProgram with launch's environment, file-size limit and user (its descriptor
// settings are StartProgram's alone).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory, const ProgramLaunch& launch);
// The process id, or -1 when it could not be started. Its output goes to /dev/null
// unless launch says otherwise.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, const ProgramLaunch& launch);
// Waits up to timeoutMilliseconds for it to end. When it has not ended by then it is
// killed, and the result says Exited false.
ProgramResult WaitProgram(int pid, int timeoutMilliseconds);

// What a started process is at this moment, as /proc tells: the file it runs (empty
// once it has ended), and whether it holds signal back (blocked, so that it waits).
std::string ProcessProgram(int pid);
bool ProcessHoldsSignal(int pid, int signal);

// The lines of a text, without their line feeds; a last line without one counts too.
std::vector<std::string> SplitLines(const std::string& text);
