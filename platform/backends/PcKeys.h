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
// one of the viewer's (below), which never reach the show.
bool TranslateKey(SDL_Keycode key, uint16_t modifiers, PcKeystroke& keystroke);

// The keys the host keeps for the viewer: F11 and Alt+Enter (either Enter key,
// either Alt) toggle full screen, F12 takes a screenshot, Shift+F12 starts or stops a
// recording; the media keys for volume up, volume down and mute set the volume; with
// any other modifiers.
enum class ViewerKey { None, FullScreen, Screenshot, Record, VolumeUp, VolumeDown, Mute };
ViewerKey ViewerKeyOf(SDL_Keycode key, uint16_t modifiers);
bool IsFullScreenToggle(SDL_Keycode key, uint16_t modifiers);
