// Music control: start a link file's module on the chosen device, stop it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Player.h"   // SetMusicVolume

// True after a StartModule that started a module, false after one for "no sound".
extern bool MusicOn;

void StartModule(uint16_t device, std::string_view fileName);
void StopMusic();
