// Runs the module composer on scores that a test writes.
#pragma once

#include <string>
#include <vector>

struct ComposeResult {
  int ExitCode = -1;           // -1: did not exit normally
  std::string Errors;          // standard output, then standard error
  std::vector<uint8_t> Module; // empty when no module was written
};

std::string ComposerPath();
// A fresh directory for one test's files.
std::string ScratchDirectory(const std::string& name);
// Runs the composer with these arguments, collecting its messages.
ComposeResult RunComposer(const std::vector<std::string>& arguments);
// Writes score as NAME.score in a scratch directory and composes it.
ComposeResult Compose(const std::string& name, const std::string& score);

// A score of one pattern: the instruments' lines, then rows (each "a | b | c | d");
// the rows are padded with empty rows to 64.
std::string OnePatternScore(const std::string& instruments, const std::vector<std::string>& rows,
                            int totalRows = 64);
