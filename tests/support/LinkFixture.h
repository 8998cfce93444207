// Link files made by the tests themselves (plain files and folders: support/Files.h).
//
//   std::string dir = MakeTempDirectory("pcx");          // fresh, empty, unique
//   WriteFileBytes(dir + "/BRIMWEL.DAT",
//                  LinkFileBytes(module, {{"TALVIKS.PCX", pcx}, {"SCROLL1.TXT", text}}));
//   LinkFileName = dir + "/BRIMWEL.DAT";                 // absolute paths open as they are
//
// LinkFileBytes lays out a link file the way the show reads it: the module at 0, the
// datafiles one after another in the order given, then one 20-byte directory entry per
// datafile in the same order, then the entry count; all numbers little-endian. Names
// are stored as given (up to 12 bytes, zero-padded): pass them in upper case to be found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LinkFixtureEntry {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

std::vector<uint8_t> LinkFileBytes(const std::vector<uint8_t>& module,
                                   const std::vector<LinkFixtureEntry>& datafiles);

// A directory entry written exactly as given, for link files whose directory lies.
struct RawLinkEntry {
  std::string Name;   // the first 12 bytes are stored
  int32_t Offset;
  int32_t Size;
};
// body, then the entries, then `count` (which need not match the entries).
std::vector<uint8_t> RawLinkFileBytes(const std::vector<uint8_t>& body,
                                      const std::vector<RawLinkEntry>& entries, uint16_t count);

// The bytes of a text, for datafile contents.
std::vector<uint8_t> TextBytes(const std::string& text);

// Makes a file read-only as installed data is: no write permission and, for the
// superuser, whom permissions do not stop, the immutable attribute. Returns whether a
// write-open of it now really fails. Undo with MakeWritable before removing it.
bool MakeUnwritable(const std::string& path);
void MakeWritable(const std::string& path);

// For a child process only (RunInChild): gives up the superuser's rights, whom file
// permissions do not stop, by becoming the user "nobody". False when it cannot.
bool ActAsAnUnprivilegedUser();
