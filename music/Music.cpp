// Music control (first cut).
#include "music/Music.h"

bool MusicOn = true;

void StartModule(uint16_t, std::string_view) { InitPlayer(); }

void StopMusic() { StopPlayer(); }
