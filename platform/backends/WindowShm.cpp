// The window's framebuffer in memory shared with the X server, drawn by us. SDL's own
// framebuffer path waits for the server after every frame (a round trip, and the
// show's thread put to sleep and woken again each time); here the server is asked to
// say when it has read a frame, and the next frame waits only if it has not said so
// by then, which at 70 frames a second it always has. Its own file, as the X headers
// clash with the window back end's names.
#include <SDL.h>
#include <SDL_syswm.h>

#include <bit>
#include <cstdlib>
#include <string>

#include "platform/backends/Window.h"
#include "platform/os/Os.h"

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/extensions/XShm.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

Display* Server = nullptr;
::Window Target = 0;
Visual* TargetVisual = nullptr;
int TargetDepth = 0;
GC Context = nullptr;
XImage* Image = nullptr;
XShmSegmentInfo Segment{};
OsSharedMemory Memory;   // the segment's pixels, in the server's view too
unsigned long LastPut = 0;   // the request that put the last frame
bool PutPending = false;     // the server may not have read the last frame yet

bool AttachRefused = false;
int NoteRefusal(Display*, XErrorEvent*) {
  AttachRefused = true;
  return 0;
}

// Lets go of the image and of the segment, if we have it mapped; false, for the
// callers that give up.
bool DropImage() {
  OsDropSharedMemory(Memory);
  XDestroyImage(Image);   // the image only: the pixels were the segment's
  Image = nullptr;
  Segment = XShmSegmentInfo{};
  PutPending = false;
  return false;
}

void ReleaseImage() {
  if (Image == nullptr) return;
  // The server must be done with the segment before it goes.
  XShmDetach(Server, &Segment);
  XSync(Server, False);
  DropImage();
}

// An image of width x height in a new segment the server has attached, or nothing.
bool MakeImage(int width, int height) {
  Image = XShmCreateImage(Server, TargetVisual, static_cast<unsigned>(TargetDepth), ZPixmap, nullptr,
                          &Segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (Image == nullptr) return false;
  // The pixels as the window back end writes them: 32 bits, 0x00RRGGBB, in the
  // machine's own byte order.
  bool ours = Image->bits_per_pixel == 32 && Image->red_mask == 0xFF0000 && Image->green_mask == 0xFF00 &&
              Image->blue_mask == 0xFF &&
              (Image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
  if (!ours) return DropImage();
  size_t bytes = static_cast<size_t>(Image->bytes_per_line) * static_cast<size_t>(Image->height);
  if (OsMakeSharedMemory(bytes, Memory)) return DropImage();
  Segment.shmid = Memory.Id;
  Segment.shmaddr = static_cast<char*>(Memory.Address);
  Segment.readOnly = False;
  Image->data = Segment.shmaddr;
  // A server on another machine, or one that may not read our memory, refuses the
  // segment with an error, which comes back with the round trip.
  AttachRefused = false;
  XErrorHandler previous = XSetErrorHandler(NoteRefusal);
  Status attached = XShmAttach(Server, &Segment);
  XSync(Server, False);
  XSetErrorHandler(previous);
  // Marked for removal now: it goes when the last of us and the server lets go.
  OsForgetSharedMemory(Memory);
  if (!attached || AttachRefused) return DropImage();
  return true;
}

}  // namespace

bool SharedFrameOpen(SDL_Window* window) {
  SharedFrameClose();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  int major = 0, minor = 0;
  Bool pixmaps = False;
  if (!XShmQueryVersion(display, &major, &minor, &pixmaps)) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return false;
  // SDL gives its windows a DirectColor visual where there is one, with colour ramps
  // that leave each value as it is: for the pixels the same as TrueColor.
  if (attributes.visual == nullptr ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
    return false;
  }
  Server = display;
  Target = info.info.x11.window;
  TargetVisual = attributes.visual;
  TargetDepth = attributes.depth;
  Context = XCreateGC(Server, Target, 0, nullptr);
  if (Context == nullptr || !MakeImage(attributes.width > 0 ? attributes.width : 1,
                                       attributes.height > 0 ? attributes.height : 1)) {
    SharedFrameClose();
    return false;
  }
  return true;
}

bool SharedFrameReady(int width, int height, SharedFrame& frame) {
  if (Server == nullptr) return false;
  if (Image != nullptr && (Image->width != width || Image->height != height)) ReleaseImage();
  if (Image == nullptr && !MakeImage(width, height)) return false;
  if (PutPending) {
    // The server's word that it has read the last frame comes as an event, which the
    // window's event pump has mostly read by now; else read what has arrived (without
    // waiting), and wait only when it has not come yet.
    if (XLastKnownRequestProcessed(Server) < LastPut) XEventsQueued(Server, QueuedAfterReading);
    if (XLastKnownRequestProcessed(Server) < LastPut) XSync(Server, False);
    PutPending = false;
  }
  frame.Pixels = reinterpret_cast<uint32_t*>(Image->data);
  frame.PitchPixels = static_cast<size_t>(Image->bytes_per_line) / 4;
  frame.Width = Image->width;
  frame.Height = Image->height;
  return true;
}

void SharedFramePut(const SDL_Rect* areas, int count) {
  if (Image == nullptr || count <= 0) return;
  // The server reads the areas in order: its word on the last one covers them all.
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& area = areas[i];
    XShmPutImage(Server, Target, Context, Image, area.x, area.y, area.x, area.y,
                 static_cast<unsigned>(area.w), static_cast<unsigned>(area.h), i == count - 1);
  }
  LastPut = XNextRequest(Server) - 1;
  PutPending = true;
  XFlush(Server);
}

void SharedFrameClose() {
  if (Server == nullptr) return;
  ReleaseImage();
  if (Context != nullptr) XFreeGC(Server, Context);
  Context = nullptr;
  Server = nullptr;
  Target = 0;
  TargetVisual = nullptr;
}

bool SharedFrameInUse() { return Server != nullptr; }

namespace {
bool WindowMissing = false;
int NoteMissing(Display*, XErrorEvent*) {
  WindowMissing = true;
  return 0;
}
}  // namespace

// SDL listens to a window it was given for nothing by itself: the daemon may resize it
// (a preview does) and the server then clears it. Its size and exposure are asked for
// here, on SDL's connection, beside whatever that connection already asks of it, so
// that SDL's events say so and the whole is drawn again.
void WatchGivenWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return;
  XSelectInput(info.info.x11.display, info.info.x11.window,
               attributes.your_event_mask | StructureNotifyMask | ExposureMask);
  XFlush(info.info.x11.display);
}

// Asked on a connection of our own before SDL is given the id: SDL's X error handler
// would end the process on a window that is not there, with no word of ours.
bool XWindowUsable(uint64_t id, std::string& reason) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    reason = std::string("no X display to find it on (DISPLAY ") + (name != nullptr && *name ? std::string("is ") + name : "is not set") + ")";
    return false;
  }
  WindowMissing = false;
  XErrorHandler previous = XSetErrorHandler(NoteMissing);
  XWindowAttributes attributes{};
  Status found = XGetWindowAttributes(display, static_cast<::Window>(id), &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  std::string name = DisplayString(display);
  XCloseDisplay(display);
  if (!found || WindowMissing) {
    reason = "there is no such window on the display " + name;
    return false;
  }
  if (attributes.c_class != InputOutput) {
    reason = "it is an input-only window";
    return false;
  }
  return true;
}

#else

void WatchGivenWindow(SDL_Window*) {}

#ifdef _WIN32
// On Windows the id is a window handle: a screen saver's preview.
bool XWindowUsable(uint64_t id, std::string& reason) {
  if (IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(id)))) return true;
  reason = "there is no such window";
  return false;
}
#else
bool XWindowUsable(uint64_t, std::string& reason) {
  reason = "this build has no X11";
  return false;
}
#endif

bool SharedFrameOpen(SDL_Window*) { return false; }
bool SharedFrameReady(int, int, SharedFrame&) { return false; }
void SharedFramePut(const SDL_Rect*, int) {}
void SharedFrameClose() {}
bool SharedFrameInUse() { return false; }

#endif
