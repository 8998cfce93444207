// What the window back end shows its tests. The show never includes this.
#pragma once

#include <SDL.h>

#include <cstdint>

// Frames converted and presented since Start (a Present that changed nothing, none).
uint64_t WindowFramesDrawn();
// The renderer in use (nullptr before Start and after Stop).
SDL_Renderer* WindowRenderer();
SDL_Window* WindowHandle();
// True when drawing goes through SDL's software renderer into the native framebuffer.
bool WindowSoftwarePath();
// The open audio device (0: none).
SDL_AudioDeviceID WindowAudioDevice();
