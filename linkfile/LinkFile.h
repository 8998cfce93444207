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
