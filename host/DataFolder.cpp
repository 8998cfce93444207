/*
 * Turns possible locations into a list of distinct folders, then tests each in order until one has
 * both show files. Each test resolves the DOS name through the DOS layer's global data directory,
 * which is borrowed and put back. What the tests find across all folders is kept, so that a failed
 * search can be explained by its most telling cause.
 */
#include "host/DataFolder.h"

#include <filesystem>

#include "platform/DosFiles.h"
#include "platform/os/Os.h"
#include "host/InstallPaths.h"

namespace {

enum class FileState { Readable, Missing, Unreadable };

// As the show will open it: the DOS name in that folder, a plain file we may read.
FileState CheckFile(const std::string& folder, const char* name, std::string& path, OsError& error) {
  // DosHostPath resolves against the global directory, so it is restored before the first return
  // below.
  std::string previous = DosDataDirectory();
  DosSetDataDirectory(folder);
  path = DosHostPath(name);
  DosSetDataDirectory(previous);
  OsFileInfo info;
  // A failed lookup also counts as Missing and leaves error unset; only a failed open fills it.
  if (OsInfoOfPath(path, info) || info.Kind != OsFileKind::Regular) return FileState::Missing;
  OsFile file = NoOsFile;
  error = OsOpenRead(path, file);
  if (error) return FileState::Unreadable;
  OsClose(file);
  return FileState::Readable;
}

std::string JoinFolders(const std::vector<std::string>& folders) {
  std::string text;
  for (size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) text += i + 1 == folders.size() ? " and " : ", ";
    text += folders[i];
  }
  return text;
}

}  // namespace

std::vector<std::string> DataFolderCandidates(const std::string& current, const std::string& programFolder) {
  std::vector<std::string> folders;
  auto add = [&](const std::string& folder) {
    if (folder.empty()) return;
    // Works on the text alone, so "/opt/bin/../data/" becomes "/opt/data/"; the loop then drops
    // the final slash, but keeps a lone "/", so that equal spellings compare equal.
    std::string normal = std::filesystem::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    for (const std::string& known : folders)
      if (known == normal) return;
    folders.push_back(normal);
  };
  add(current);
  add(programFolder);
  // With an empty program folder the joined path would start at the root.
  if (!programFolder.empty()) add(programFolder + "/" + XMAS_DATA_FROM_PROGRAM);
  add(XMAS_INSTALLED_DATA);
  return folders;
}

bool ChooseDataFolder(const std::vector<std::string>& folders, bool given, std::string& chosen,
                      std::string& error) {
  const char* help = given ? "; --data names the folder that holds INTRO.DAT and BRIMWEL.DAT"
                           : "; name the folder that holds INTRO.DAT and BRIMWEL.DAT with --data DIR";
  // Gathered over all folders, unlike whole: one file in each of two folders sets both flags, yet
  // neither folder is chosen.
  bool anywhere[2] = {false, false};
  std::string unreadable;
  for (const std::string& folder : folders) {
    bool whole = true;
    for (int i = 0; i < 2; ++i) {
      std::string path;
      OsError reason;
      FileState state = CheckFile(folder, ShowDataFiles[i], path, reason);
      // The first unreadable file is remembered, but a later folder holding both still wins.
      if (state == FileState::Unreadable && unreadable.empty())
        unreadable = "cannot read the show's data file " + path + ": " + OsErrorText(reason);
      if (state == FileState::Readable) anywhere[i] = true;
      else whole = false;
    }
    if (whole) {
      chosen = folder;
      return true;
    }
  }
  if (!unreadable.empty()) {
    error = unreadable + help;
    return false;
  }
  if (given && !folders.empty()) {
    OsFileInfo info;
    if (OsError failure = OsInfoOfPath(folders[0], info)) {
      error = "--data wants a folder: " + folders[0] + ": " + OsErrorText(failure);
      return false;
    }
    if (info.Kind != OsFileKind::Folder) {
      error = "--data wants a folder: " + folders[0] + " is not one";
      return false;
    }
  }
  std::string looked = " (looked in " + JoinFolders(folders) + ")";
  if (anywhere[0] && anywhere[1]) {
    error = "the show's data files INTRO.DAT and BRIMWEL.DAT are not in one folder" + looked + help;
  } else if (anywhere[0] || anywhere[1]) {
    // If INTRO.DAT was found, index 1 names BRIMWEL.DAT as missing.
    error = std::string("the show's data file ") + ShowDataFiles[anywhere[0] ? 1 : 0] + " is missing" + looked + help;
  } else {
    error = "the show's data files INTRO.DAT and BRIMWEL.DAT are missing" + looked + help;
  }
  return false;
}

std::string ProgramFolder() { return OsProgramFolder(); }
