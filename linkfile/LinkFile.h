// Link files: a module, then datafiles, then a directory of 20-byte entries and the
// entry count, found by name from the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The current link file; empty: datafiles are plain files.
extern std::string LinkFileName;

int16_t OpenDatafile(uint16_t& handle, std::string_view linkFile, std::string_view name);
int32_t DatafileSize(std::string_view linkFile, std::string_view name);
int32_t DatafileOffset(std::string_view linkFile, std::string_view name);
uint16_t LinkEntryCount(std::string_view linkFile);
std::string LinkEntryName(std::string_view linkFile, uint16_t entry);
int32_t LinkEntryOffset(std::string_view linkFile, uint16_t entry);
int32_t LinkEntrySize(std::string_view linkFile, uint16_t entry);
std::string UpperString(std::string_view text);

// A loader's datafile: in the link file that was current when the load began, or a plain
// file of that name when LinkFileName was empty. The loaders read LinkFileName only here.
struct Datafile {
  std::string LinkFile;   // empty: a plain file
  std::string Name;
};
Datafile CurrentDatafile(std::string_view name);
// Its size: FileSize of the plain file (-1 when it cannot be opened), or the size field of
// its entry. A datafile missing from its link file ends the program here.
int32_t DatafileBytes(const Datafile& file);
// Opens it at its first byte. A plain file that cannot be opened ends the program with the
// loader's prefix and the error's text; the link file's own failures end it in
// OpenDatafile.
uint16_t OpenForLoad(const Datafile& file, std::string_view failurePrefix);
// Where its first byte lies in the opened file: 0 for a plain file, else the link file's
// size less the entry's offset, in 32 bits that wrap.
uint32_t DatafileStart(const Datafile& file);
