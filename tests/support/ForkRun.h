// Runs a piece of the program in a child process, as the program would run it, and
// reports how it ended: its exit code and what it wrote on standard output. For the
// failure paths that end the program through Halt.
#pragma once

#include <functional>
#include <string>

struct ChildResult {
  bool Exited = false;   // false: killed by a signal (a crash)
  int ExitCode = -1;
  std::string Output;    // standard output, byte for byte
};

// A body that returns without ending the process exits with code 99.
ChildResult RunInChild(const std::function<void()>& body);
