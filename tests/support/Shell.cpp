/*
 * Runs commands through the system shell and has convert decode pictures into raw bytes over a
 * pipe, with its error messages discarded.
 */
#include "support/Shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveConvert() { return Shell("convert -version >/dev/null 2>&1") == 0; }

std::vector<uint8_t> ConvertToRgb(const std::string& path) {
  std::string command = "convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::vector<uint8_t> out;
  if (pipe == nullptr) return out;
  uint8_t buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.insert(out.end(), buffer, buffer + got);
  }
  // The exit code is known only after the output has been read, so a partly decoded picture is
  // thrown away here.
  if (pclose(pipe) != 0) out.clear();
  return out;
}
