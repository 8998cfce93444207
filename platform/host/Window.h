// What the window back end shows its tests. The show never includes this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// Frames converted and presented since Start (a Present that changed nothing, none).
uint64_t WindowFramesDrawn();
// The accelerated renderer in use (nullptr on the software path, before Start, after Stop).
SDL_Renderer* WindowRenderer();
SDL_Window* WindowHandle();
// True when we draw into the window's own framebuffer (no renderer).
bool WindowSoftwarePath();
// The open audio device (0: none).
SDL_AudioDeviceID WindowAudioDevice();
// What the window shows now, as ARGB8888 rows (false when there is no window).
bool WindowReadOutput(std::vector<uint32_t>& argb, int& width, int& height);

// Whether SDL's video driver shows the user a window. SDL falls back to drivers that
// show nothing (offscreen, dummy) when there is no display; only a request in
// SDL_VIDEODRIVER (requested, may list several) makes them acceptable.
bool VideoDriverShowsAWindow(const char* driver, const char* requested);

// Whether the window's display draws with a graphics card (a device under /dev/dri
// and a display that renders on it), decided without making a renderer.
bool DisplayHasGraphicsCard(SDL_Window* window);

// The machine's clock is paused (the Pause key).
bool WindowPaused();
