#include "linkfile/LinkFile.h"

std::string LinkFileName;

int16_t OpenDatafile(uint16_t& handle, std::string_view, std::string_view) { handle = 0xFFFF; return 2; }
int32_t DatafileSize(std::string_view, std::string_view) { return -1; }
int32_t DatafileOffset(std::string_view, std::string_view) { return 0; }
uint16_t LinkEntryCount(std::string_view) { return 0; }
std::string LinkEntryName(std::string_view, uint16_t) { return {}; }
int32_t LinkEntryOffset(std::string_view, uint16_t) { return 0; }
int32_t LinkEntrySize(std::string_view, uint16_t) { return 0; }
std::string UpperString(std::string_view text) { return std::string(text); }
