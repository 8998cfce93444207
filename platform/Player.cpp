// The module player (first cut: accepts nothing, plays silence).
#include "platform/Player.h"

#include <cstring>

void InitPlayer() {}

void PlayModule(uint16_t& result, uint16_t, uint16_t, uint16_t, uint16_t, const char*) {
  result = PlayerDamaged;
}

void SetMusicVolume(uint16_t, uint16_t, uint16_t, uint16_t) {}

void StopPlayer() {}

bool PlayerPlaying() { return false; }

void PlayerRender(int16_t* stereo, size_t frames) {
  std::memset(stereo, 0, frames * 2 * sizeof(int16_t));
}
