#include "EarsSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "ModFile.h"
#include "support/Files.h"

extern char** environ;

std::string ComposerPath() { return std::string(XMAS_BUILD_DIR) + "/modcompose"; }

std::string ScratchDirectory(const std::string& name) { return MakeTempDirectory("ears-" + name); }

ComposeResult RunComposer(const std::vector<std::string>& arguments) {
  ComposeResult result;
  std::string program = ComposerPath();
  std::string logPath = std::filesystem::temp_directory_path() /
                        ("modcompose-" + std::to_string(getpid()) + "-" +
                         std::to_string(reinterpret_cast<uintptr_t>(&result)) + ".log");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
      waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.ExitCode = WEXITSTATUS(status);
  posix_spawn_file_actions_destroy(&actions);
  result.Errors = ReadFileText(logPath, IfMissing::Empty);
  std::filesystem::remove(logPath);
  return result;
}

ComposeResult Compose(const std::string& name, const std::string& score) {
  std::string dir = ScratchDirectory(name);
  std::string scorePath = dir + "/" + name + ".score";
  std::string modPath = dir + "/" + name + ".mod";
  WriteFileText(scorePath, score);
  ComposeResult result = RunComposer({scorePath, modPath});
  result.Module = ReadFileBytes(modPath, IfMissing::Empty);
  return result;
}

std::string OnePatternScore(const std::string& instruments, const std::vector<std::string>& rows,
                            int totalRows) {
  std::string score = "title test\n" + instruments + "pattern 00\n";
  for (int r = 0; r < totalRows; ++r)
    score += (r < static_cast<int>(rows.size()) ? rows[r] : "--- .. ... | --- .. ... | --- .. ... | --- .. ...") +
             std::string("\n");
  score += "end\norder 00\n";
  return score;
}
