/*
 * Composes test scores by running the modcompose program from the build directory. Compose writes
 * the score to a scratch directory, has RunComposer start the program on it, then reads the module
 * back from disk.
 */
#include "EarsSupport.h"

#include "support/Files.h"
#include "support/RunProgram.h"

std::string ComposerPath() { return std::string(XMAS_BUILD_DIR) + "/modcompose"; }

std::string ScratchDirectory(const std::string& name) { return MakeTempDirectory("ears-" + name); }

ComposeResult RunComposer(const std::vector<std::string>& arguments) {
  ProgramResult run = RunProgram(ComposerPath(), arguments);
  ComposeResult result;
  result.ExitCode = run.ExitCode;
  result.Errors = run.Output + run.Errors;
  return result;
}

ComposeResult Compose(const std::string& name, const std::string& score) {
  std::string dir = ScratchDirectory(name);
  std::string scorePath = dir + "/" + name + ".score";
  std::string modPath = dir + "/" + name + ".mod";
  WriteFileText(scorePath, score);
  ComposeResult result = RunComposer({scorePath, modPath});
  // A failed score may leave no module; the read then gives no bytes, and the exit code and
  // messages still reach the test.
  result.Module = ReadFileBytes(modPath, IfMissing::Empty);
  return result;
}

std::string OnePatternScore(const std::string& instruments, const std::vector<std::string>& rows,
                            int totalRows) {
  // instruments must be empty or end in a newline, since the pattern line follows it directly.
  std::string score = "title test\n" + instruments + "pattern 00\n";
  for (int r = 0; r < totalRows; ++r)
    score += (r < static_cast<int>(rows.size()) ? rows[r] : "--- .. ... | --- .. ... | --- .. ... | --- .. ...") +
             std::string("\n");
  score += "end\norder 00\n";
  return score;
}
