// The run's own output files and the files it must not touch.
#include "host/Outputs.h"

#include "platform/DosFiles.h"
#include "platform/os/Os.h"

namespace {

// The file layer's rule: letters a to z match their capitals, nothing else folds.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

}  // namespace

void GuardStandardDescriptors() { OsGuardStandardStreams(); }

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
  OsFileInfo output;
  const bool outputThere = !OsInfoOfPath(path, output);
  for (const char* name : ShowDataFiles) {
    const std::string data = DosHostPath(name);
    OsFileInfo found;
    if (outputThere) {
      if (!OsInfoOfPath(data, found) && found.Id == output.Id) return name;
      continue;
    }
    // A new file in the data folder whose name differs only in case would be found
    // instead of the data file, or in its place when that is missing.
    if (SameIgnoringCase(OsNameOf(path), name) && OsSameFile(OsFolderOf(path), OsFolderOf(data))) return name;
  }
  return {};
}
