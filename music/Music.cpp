// Music control: the thin layer the scenes call to start and stop their modules.
#include "music/Music.h"

#include <string>

#include "platform/LoadFailure.h"

bool MusicOn = true;

namespace {

constexpr int NotStarted = -1;
// The player's device number for each sound device choice; the last choice is no sound.
constexpr int PlayerDevice[] = {PlayerSpeaker, PlayerPrinterDac, PlayerSoundBlaster, PlayerSoundSource,
                                NotStarted};
// What every module is played with: the DOS player's mixing rate, and all effects as
// written (option 1 would leave out the volume slides within a row).
constexpr uint16_t OutputRate = 10000;
constexpr uint16_t AllEffects = 0;

}  // namespace

void StartModule(uint16_t device, std::string_view fileName) {
  const std::string name(fileName);
  InitPlayer();
  int number = device < std::size(PlayerDevice) ? PlayerDevice[device] : NotStarted;
  if (number == NotStarted) {
    MusicOn = false;
    return;
  }
  SetMusicVolume(255, 255, 255, 255);
  uint16_t result = 0;
  PlayModule(result, static_cast<uint16_t>(number), OutputRate, AllEffects, PlayerEndRepeat, name.c_str());
  switch (result) {
    case PlayerOk: break;
    case PlayerDamaged: FailLoad("", "The module is damaged");
    case PlayerAlreadyPlaying: FailLoad("", "Module is already playing");
    case PlayerOutOfMemory: FailLoad("", "Out of memory");
    default: FailLoad("Error: ", std::to_string(static_cast<int16_t>(result)));
  }
  MusicOn = true;
}

void StopMusic() {
  if (MusicOn) StopPlayer();
}
