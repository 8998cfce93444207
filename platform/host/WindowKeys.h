// How the window's keys reach the PC: an SDL key with its modifiers becomes the
// character and scan code that the BIOS would have put in its type-ahead buffer.
#pragma once

#include <SDL.h>

#include <cstdint>

struct PcKeystroke {
  uint8_t Character;   // 0 for an extended key
  uint8_t ScanCode;
};

// False when the key types nothing on a PC (a bare modifier, an unknown key) or is
// the host's own: Alt+Enter toggles full screen and never reaches the show.
bool TranslateKey(SDL_Keycode key, uint16_t modifiers, PcKeystroke& keystroke);

// Alt+Enter (either Enter key, either Alt).
bool IsFullScreenToggle(SDL_Keycode key, uint16_t modifiers);
