#include "platform/DosFiles.h"

namespace {
std::string dataDirectory;
}

void DosSetDataDirectory(std::string_view directory) { dataDirectory = directory; }
const std::string& DosDataDirectory() { return dataDirectory; }
std::string DosHostPath(std::string_view dosName) { return std::string(dosName); }
uint16_t DosOpen(const char*, uint8_t, uint16_t& handle) { handle = 0; return 2; }
uint16_t DosRead(uint16_t, void*, uint16_t, uint16_t& bytesRead) { bytesRead = 0; return 6; }
uint16_t DosClose(uint16_t) { return 6; }
uint16_t DosSeek(uint16_t, uint8_t, uint16_t, uint16_t, uint32_t& position) { position = 0; return 6; }
void DosCloseAll() {}
