// The DOS file-handle services (INT 21h, functions 3Dh, 3Eh, 3Fh, 42h) over the host's
// files. Each returns 0 or the DOS error code the call would have set with carry (a
// device that does not answer is a drive that is not ready). Names are DOS names, found
// case-insensitively in the data directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DosErrors.h"

// Where relative DOS names are looked up (the host's --data directory). Empty: the
// current directory.
void DosSetDataDirectory(std::string_view directory);
const std::string& DosDataDirectory();

// The host path a DOS name stands for: relative names are taken in the data directory,
// each component matched case-insensitively when no exact match exists.
std::string DosHostPath(std::string_view dosName);

// 3Dh. access: bits 0-2 0 read, 1 write, 2 read/write; sharing bits are accepted.
uint16_t DosOpen(const char* name, uint8_t access, uint16_t& handle);
// 3Fh. bytesRead gets what was really read (0 at the end of the file).
uint16_t DosRead(uint16_t handle, void* destination, uint16_t count, uint16_t& bytesRead);
// 3Eh.
uint16_t DosClose(uint16_t handle);
// 42h. method 0 from the start, 1 from the current position, 2 from the end; the
// distance is high:low as DOS takes it. The pointer is 32 bits and wraps, so a move
// before the start lands past the end. position gets the new place.
uint16_t DosSeek(uint16_t handle, uint8_t method, uint16_t high, uint16_t low, uint32_t& position);
// Closes every handle still open (Halt, tests).
void DosCloseAll();

// What the file layer has asked of the host's file services so far: files opened, reads
// made, folders listed (tests and measurements).
struct DosHostCalls {
  uint64_t Opens = 0;
  uint64_t Reads = 0;
  uint64_t Listings = 0;
};
DosHostCalls DosHostCallCount();
