// Where the show's two data files are, found and checked before the show starts: a
// missing one is told by name, with the folders looked in, instead of surfacing as a
// damaged picture or module in the middle of the show.
#pragma once

#include <string>
#include <vector>

// The link files every run reads from the data directory.
constexpr const char* ShowDataFiles[] = {"INTRO.DAT", "BRIMWEL.DAT"};

// The folders a run without --data looks in, in this order: the current folder, the
// program's own (a build tree), the data folder relative to the program's (an
// installed tree, wherever it was installed or moved to), the one chosen at build time.
std::vector<std::string> DataFolderCandidates(const std::string& current, const std::string& programFolder);

// Picks the first of folders that holds INTRO.DAT and BRIMWEL.DAT as readable plain
// files (found as the show finds them, ignoring case). given: the one folder came from
// --data. On failure: false, and error says which file is missing or unreadable, where
// it looked, and what --data is for. The DOS layer's data folder is left as it was.
bool ChooseDataFolder(const std::vector<std::string>& folders, bool given, std::string& chosen,
                      std::string& error);

// The folder the running program's file is in (empty when unknown).
std::string ProgramFolder();
