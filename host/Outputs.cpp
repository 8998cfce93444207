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

namespace {

// Where writing path lands, every link followed; the path itself when that cannot be
// told (a missing folder: the open will say so).
std::string WhereWritten(const std::string& path) {
  std::string resolved;
  return OsResolveLinks(path, resolved) ? path : resolved;
}

}  // namespace

std::string DataFileNamedBy(const std::string& path) {
  OsFileInfo output;
  const bool outputThere = !OsInfoOfPath(path, output);
  // A link to a file not there yet makes it where it points.
  const std::string target = WhereWritten(path);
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
    if (SameIgnoringCase(OsNameOf(target), name) && OsSameFile(OsFolderOf(target), OsFolderOf(data))) return name;
  }
  return {};
}

std::string SharedOutput(const std::vector<OutputFile>& outputs) {
  struct Place {
    bool There = false;
    OsFileInfo Info;
    std::string Target;
  };
  std::vector<Place> places(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    places[i].There = !OsInfoOfPath(outputs[i].Path, places[i].Info);
    places[i].Target = WhereWritten(outputs[i].Path);
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      const Place& a = places[i];
      const Place& b = places[j];
      // A terminal or /dev/null may take several outputs; each is still written whole.
      const bool device = a.There && b.There && a.Info.Kind == OsFileKind::Device && b.Info.Kind == OsFileKind::Device;
      const bool same = (a.There && b.There && a.Info.Id == b.Info.Id) || a.Target == b.Target;
      if (same && !device)
        return outputs[i].Option + " " + outputs[i].Path + " and " + outputs[j].Option + " " + outputs[j].Path +
               " name the same file";
    }
  }
  return {};
}
