#include "linkfile/FileAccess.h"

int16_t OpenFile(uint16_t& handle, std::string_view) { handle = NoHandle; return 2; }
int16_t ReadFile(uint16_t, void*, uint16_t) { return 6; }
int16_t CloseFile(uint16_t) { return 6; }
void SeekFile(uint16_t, int32_t) {}
void SeekFileRelative(uint16_t, int32_t) {}
int32_t FileSize(std::string_view) { return -1; }
std::string_view ErrorText(int16_t) { return "Unknown error"; }
