/*
 * Gives tests temporary folders that are removed at exit, and whole-file reads and writes that
 * report trouble as test failures. MakeTempDirectory records each folder with its maker's process
 * id, and the exit handler walks that record. The failures are non-fatal, so a test runs on with
 * an empty or false result unless it checks. Text goes through the byte functions in binary mode,
 * which leaves line endings as they are.
 */
#include "support/Files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

struct MadeDirectory {
  std::string Path;
  pid_t Maker;
};

// Never destroyed: the exit handler below reads it after static destructors may have run.
std::vector<MadeDirectory>& MadeDirectories() {
  static auto* made = new std::vector<MadeDirectory>;
  return *made;
}

// A child forked by a test (a death test, RunInChild) ends through exit() too; only the
// process that made a folder removes it.
void RemoveMadeDirectories() {
  for (const MadeDirectory& made : MadeDirectories())
    if (made.Maker == getpid()) RemoveDirectory(made.Path);
}

}  // namespace

std::string MakeTempDirectory(const std::string& tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("xmas-" + tag + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder like " << pattern;
    return {};
  }
  // The static initialiser registers the handler once, at the first folder made; were that to
  // fail, folders would not be recorded.
  static bool registered = std::atexit(RemoveMadeDirectories) == 0;
  if (registered) MadeDirectories().push_back({name.data(), getpid()});
  return name.data();
}

void RemoveDirectory(const std::string& directory) {
  // An empty path is what a failed MakeTempDirectory returns.
  if (directory.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot write " << path;
    return false;
  }
  // An empty vector may have a null data pointer, so fwrite is skipped and an empty file results.
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (!written) ADD_FAILURE() << "short write to " << path;
  // Buffered bytes may reach the disk only here, so a failed close also counts as a failed write.
  if (std::fclose(file) != 0) {
    ADD_FAILURE() << "cannot close " << path;
    written = false;
  }
  return written;
}

bool WriteFileText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, IfMissing missing) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // Either way the caller gets an empty vector, the same as for an empty file.
    if (missing == IfMissing::Fail) ADD_FAILURE() << "cannot read " << path;
    return bytes;
  }
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

std::string ReadFileText(const std::string& path, IfMissing missing) {
  std::vector<uint8_t> bytes = ReadFileBytes(path, missing);
  return std::string(bytes.begin(), bytes.end());
}
