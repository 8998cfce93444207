// What the window back end shows its tests. The show never includes this.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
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
// The mark drawn in the border now ("" for none; only full screen has them).
const std::string& WindowMark();

// Whether the X window id can be drawn into: it exists on the display SDL will open.
// reason says why not.
bool XWindowUsable(uint64_t id, std::string& reason);
// Has SDL's events report the given window's new size and exposure.
void WatchGivenWindow(SDL_Window* window);

// The window's framebuffer shared with an X server and drawn by us (WindowShm.cpp);
// without an X11 window, or a server that takes the memory, SharedFrameOpen says no
// and SDL's window surface serves instead.
struct SharedFrame {
  uint32_t* Pixels = nullptr;   // 0x00RRGGBB
  size_t PitchPixels = 0;
  int Width = 0, Height = 0;
};
bool SharedFrameOpen(SDL_Window* window);
// The pixels to draw in, width x height (made anew when the window's size changed),
// once the server has read the frame put last; false when they cannot be had.
bool SharedFrameReady(int width, int height, SharedFrame& frame);
// Shows these areas of the pixels, and returns without waiting for the server.
void SharedFramePut(const SDL_Rect* areas, int count);
void SharedFrameClose();
bool SharedFrameInUse();
