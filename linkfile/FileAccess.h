// File access through the DOS handle services, and the texts of DOS error codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/DosErrors.h"

constexpr uint16_t NoHandle = 0xFFFF;

int16_t OpenFile(uint16_t& handle, std::string_view name);
int16_t ReadFile(uint16_t handle, void* destination, uint16_t count);
int16_t CloseFile(uint16_t handle);
void SeekFile(uint16_t handle, int32_t position);
void SeekFileRelative(uint16_t handle, int32_t distance);
int32_t FileSize(std::string_view name);
std::string_view ErrorText(int16_t code);
