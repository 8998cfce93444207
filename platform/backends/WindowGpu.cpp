// Whether the window's display draws with a graphics card, asked of SDL and of the
// display before any renderer exists: making an OpenGL renderer to find out costs
// tens of milliseconds and, on a software rasteriser, leaves its threads and
// libraries in the process for good. Its own file, as the X headers that SDL's
// window information brings would clash with the window back end's names.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <string_view>

#include "platform/backends/Window.h"
#include "platform/os/Os.h"

namespace {

// A kernel driver for a graphics card shows itself as a render node (or a card node
// on older kernels) under /dev/dri.
bool HasGraphicsDevice() {
  bool found = false;
  OsListFolder("/dev/dri", [&](std::string_view name) {
    if (name.starts_with("renderD") || name.starts_with("card")) found = true;
  });
  return found;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// An X server that lets its clients render on the card offers DRI3 or DRI2; a
// virtual one (Xvfb) or one far away offers neither, and OpenGL there runs in
// software. libX11 is SDL's, already loaded; we only look the function up.
bool X11RendersDirect(Display* display) {
  void* library = SDL_LoadObject("libX11.so.6");
  if (library == nullptr) return false;
  using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(library, "XQueryExtension"));
  bool direct = false;
  if (query != nullptr) {
    for (const char* name : {"DRI3", "DRI2"}) {
      int opcode = 0, event = 0, error = 0;
      if (query(display, name, &opcode, &event, &error)) direct = true;
    }
  }
  SDL_UnloadObject(library);
  return direct;
}
#endif

}  // namespace

bool DisplayHasGraphicsCard(SDL_Window* window) {
  const char* software = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software != nullptr && *software != 0 && std::strcmp(software, "0") != 0) return false;
  if (!HasGraphicsDevice()) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return false;
  switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
      return X11RendersDirect(info.info.x11.display);
#endif
    case SDL_SYSWM_WAYLAND:
    case SDL_SYSWM_KMSDRM:
      return true;
    default:
      return false;
  }
}
