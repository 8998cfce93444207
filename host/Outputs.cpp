// The run's own output files and the files it must not touch.
#include "host/Outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/DosFiles.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder a path's last component sits in, as the host would open it.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file layer's rule: letters a to z match their capitals, nothing else folds.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

}  // namespace

void GuardStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the one just found closed.
    int opened = open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

std::vector<OutputFile> OutputFiles(const HostOptions& options) {
  std::vector<OutputFile> outputs;
  if (!options.TraceFile.empty()) outputs.push_back({"--trace", options.TraceFile});
  if (!options.WavFile.empty()) outputs.push_back({"--wav", options.WavFile});
  for (const Snapshot& shot : options.Snapshots) outputs.push_back({"--snapshot", shot.File});
  if (!options.RecordFile.empty()) outputs.push_back({"--record", options.RecordFile});
  if (!options.FrameTimesFile.empty()) outputs.push_back({"--frame-times", options.FrameTimesFile});
  return outputs;
}

std::string DataFileNamedBy(const std::string& path) {
  struct stat output;
  const bool outputThere = stat(path.c_str(), &output) == 0;
  for (const char* name : ShowDataFiles) {
    const std::string data = DosHostPath(name);
    struct stat found;
    if (outputThere) {
      if (stat(data.c_str(), &found) == 0 && SameFile(found, output)) return name;
      continue;
    }
    // A new file in the data folder whose name differs only in case would be found
    // instead of the data file, or in its place when that is missing.
    struct stat outputFolder, dataFolder;
    if (SameIgnoringCase(NameOf(path), name) && stat(FolderOf(path).c_str(), &outputFolder) == 0 &&
        stat(FolderOf(data).c_str(), &dataFolder) == 0 && SameFile(outputFolder, dataFolder))
      return name;
  }
  return {};
}
