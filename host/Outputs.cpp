// The run's own output files and the files it must not touch.
#include "host/Outputs.h"

#include "host/DataFolder.h"
#include "platform/CaseFold.h"
#include "platform/DosFiles.h"
#include "platform/os/Os.h"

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
    // instead of the data file, or in its place when that is missing (the file
    // layer's rule: a to z match their capitals, nothing else folds).
    if (SameIgnoringCase(OsNameOf(path), name) && OsSameFile(OsFolderOf(path), OsFolderOf(data))) return name;
  }
  return {};
}
