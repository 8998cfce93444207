// Music control: the thin layer the scenes call to start and stop their modules.
#include "music/Music.h"

#include <cstdio>
#include <string>

#include "platform/Pc.h"

bool MusicOn = true;

namespace {

// The player's device number for each choice; -1: no sound, the player is not started.
constexpr int PlayerDevice[] = {0, 1, 7, 11, -1};

}  // namespace

void StartModule(uint16_t device, std::string_view fileName) {
  const std::string name(fileName);
  InitPlayer();
  int number = device < std::size(PlayerDevice) ? PlayerDevice[device] : -1;
  if (number < 0) {
    MusicOn = false;
    return;
  }
  SetMusicVolume(255, 255, 255, 255);
  uint16_t result = 0;
  PlayModule(result, static_cast<uint16_t>(number), 10000, 0, 4, name.c_str());
  switch (result) {
    case 0: break;
    case 1: DosWriteLine("The module is damaged"); break;
    case 2: DosWriteLine("Module is already playing"); break;
    case 4: DosWriteLine("Out of memory"); break;
    default: {
      char line[32];
      int length = std::snprintf(line, sizeof line, "Error: %d", static_cast<int>(static_cast<int16_t>(result)));
      DosWriteLine(line, static_cast<size_t>(length));
    }
  }
  if (result != 0) Halt(1);
  MusicOn = true;
}

void StopMusic() {
  if (MusicOn) StopPlayer();
}
