// The window back end: the screen in a resizable SDL2 window, keys from its events,
// the music through SDL audio. Everything here runs on the show's thread except the
// audio callback, which only asks the player for samples.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/os/Os.h"
#include "platform/backends/BackEnds.h"
#include "platform/backends/MachineClock.h"
#include "platform/backends/Sound.h"
#include "platform/backends/Window.h"
#include "platform/backends/PcKeys.h"
#include "platform/backends/WindowMarks.h"
#include "platform/backends/ScreenView.h"
#include "platform/backends/WindowIcon.h"

namespace {

constexpr int AudioFrames = 2048;                // about 43 ms at 48 kHz
constexpr uint64_t FrameNanos = 1000000000 / RetracesPerSecond;
// Before it sleeps, a sleep fetches the events when they have not been fetched for
// most of a frame: once a frame when the show does not ask for keys itself, never
// when it does, and so the close button is answered within about a frame.
constexpr uint64_t PumpDueNanos = FrameNanos * 19 / 20;

// The wall clock: the system's monotonic one, as --frame-times reports it.
uint64_t WallNow() { return OsMonotonicNow(); }

bool SdlStarted = false;
SDL_Window* Window = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;
SDL_Surface* Staging = nullptr;
const void* DrawnTarget = nullptr;   // the framebuffer drawn last
int DrawnWidth = 0, DrawnHeight = 0;
FrameChange Changed;
SDL_AudioDeviceID AudioDevice = 0;
MachineClock Clock(WallNow);
uint64_t LastPump = 0;   // wall time
bool SoftwarePath = false;
uint64_t FramesDrawn = 0;
FrameCopy Shown;
uint32_t Colours[256];
PixelMode Pixels = PixelMode::Sharp;
Aspect Shape = Aspect::FourByThree;
// A screen saver: the window is the saver daemon's, and so are the keys and the mouse.
bool Saver = false;
// A full-screen screen saver, which the viewer's first key, click or move ends; where
// the mouse was first seen, and how far it may wander (a table's shake) before that.
bool EndOnInput = false;
// The window given to draw into (Saver).
uint64_t GivenWindow = 0;
bool MouseSeen = false;
int MouseX = 0, MouseY = 0;
constexpr int MouseSlack = 8;
bool KeepSound = false;   // the callback hands its sound over for the host (--wav, --record)
SampleRing Played;
SoundMarkRing PlayedMarks;   // where the songs began in Played
AlignedSound PlayedTaken;
uint64_t PlayedFrames = 0;   // the audio callback's: frames made since the device opened
const char* (*Screenshot)(const uint8_t* screen, const uint8_t* dac) = nullptr;
void (*Typed)(uint8_t character, uint8_t scanCode) = nullptr;
bool (*Interrupted)() = nullptr;
void (*Record)() = nullptr;
bool (*RecordingNow)() = nullptr;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? std::string(name) + "=" + value : std::string(name) + " is not set";
}

// What SDL looked for when it found no display: an X or a Wayland display.
[[noreturn]] void NoDisplay() {
  std::fprintf(stderr,
               "xmasdemo: cannot open a window: no X or Wayland display to open it on (%s, %s; SDL: %s); "
               "try --headless\n",
               Variable("DISPLAY").c_str(), Variable("WAYLAND_DISPLAY").c_str(), SDL_GetError());
  Halt(1);
}

// The show's thread runs a fraction of a millisecond a frame and must run as soon as
// its retrace is due: it asks the system for short slices where there is such a thing.
void AskForShortSlices() { OsAskForShortSlices(); }

[[noreturn]] void CannotOpenWindow() {
  std::fprintf(stderr, "xmasdemo: cannot open a window: %s; try --headless\n", SDL_GetError());
  Halt(1);
}

// ALSA writes its own complaints about a machine without a sound card straight to
// standard error, eight lines of them. SDL loads the library at run time; loaded first
// here, it is the same copy, and its error printing is switched off before SDL asks.
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  void* alsa = SDL_LoadObject("libasound.so.2");
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto setHandler = reinterpret_cast<SetHandler>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(SilentAlsa);
  // Kept loaded: the handler lives as long as the library.
}

// Without WAYLAND_DISPLAY SDL still tries Wayland's default display first, and the
// Wayland library complains of what it finds missing on the way; the X display or our
// own line says what matters. With a Wayland display set its messages stay on.
void SilentWayland(const char*, va_list) {}

void QuietWaylandProbe() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && *display != 0) return;
  void* wayland = SDL_LoadObject("libwayland-client.so.0");
  if (wayland == nullptr) return;
  using SetHandler = void (*)(void (*)(const char*, va_list));
  auto setHandler = reinterpret_cast<SetHandler>(SDL_LoadFunction(wayland, "wl_log_set_handler_client"));
  if (setHandler != nullptr) setHandler(SilentWayland);
}

// The show takes no text, so the compose sequences of the user's locale (thousands of
// lines, which the X input method and xkbcommon read at every start, some 15 ms) are of
// no use to it: it asks for an empty table. Keys still arrive as keys, and the show
// reads keys, never composed text.
void SkipComposeTable() { OsSetEnvironment("XCOMPOSEFILE", OsNullDevice()); }

void AudioIsSilent(const char* reason) {
  std::fprintf(stderr, "xmasdemo: no audio device, so the show runs silent (SDL: %s)\n", reason);
}

// The window's icon: the tree the desktop shows for the program.
void SetWindowIcon() {
  int side = 0;
  const uint32_t* pixels = WindowIconPixels(side);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), side, side, 32, side * 4,
                                                         SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(Window, icon);
  SDL_FreeSurface(icon);
}

bool ContainsNoCase(const char* text, const char* word) {
  size_t length = std::strlen(word);
  for (; *text; ++text) {
    if (SDL_strncasecmp(text, word, length) == 0) return true;
  }
  return false;
}

// An OpenGL renderer on a software rasteriser costs a large part of a core for what
// drawing straight into the window's framebuffer does for a few percent.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (std::strcmp(info.name, "software") == 0) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int GlRenderer = 0x1F01;
  const char* name = reinterpret_cast<const char*>(getString(GlRenderer));
  if (name == nullptr) return false;
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "software"}) {
    if (ContainsNoCase(name, word)) return true;
  }
  return false;
}

// The 320x200 screen as the renderer scales it: sharp pixels.
SDL_Texture* CreateScreenTexture() {
  SDL_Texture* texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, VgaWidth, VgaHeight);
  if (texture != nullptr) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return texture;
}

uint32_t ScaleOption = 0;
bool StartFullScreen = false;

SDL_Window* CreateWindow() {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  ViewRect size = InitialWindowSize(usable.w, usable.h, ScaleOption, Shape);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (StartFullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  return SDL_CreateWindow("xmasdemo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          size.Width, size.Height, flags);
}

// A screen saver's window is the daemon's, made for its screen and not for OpenGL: we
// draw into its framebuffer, and leave its title, icon, size and visibility alone.
void OpenGivenWindow(uint64_t id) {
  std::string reason;
  if (!XWindowUsable(id, reason)) {
    std::fprintf(stderr, "xmasdemo: cannot draw into the window 0x%llx: %s\n", static_cast<unsigned long long>(id),
                 reason.c_str());
    Halt(1);
  }
  Window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(id)));
  if (Window == nullptr) {
    std::fprintf(stderr, "xmasdemo: cannot draw into the window 0x%llx: %s\n", static_cast<unsigned long long>(id),
                 SDL_GetError());
    Halt(1);
  }
  WatchGivenWindow(Window);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SharedFrameOpen(Window) && SDL_GetWindowSurface(Window) == nullptr) CannotOpenWindow();
  SoftwarePath = true;
}

// An accelerated renderer when the machine has a graphics card; else we draw into the
// window's own framebuffer. Which, is decided before any renderer is made. The user's
// SDL_RENDER_DRIVER still rules.
void OpenWindowAndRenderer() {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  bool userChose = chosen != nullptr && *chosen != 0;
  bool userSoftware = userChose && SDL_strcasecmp(chosen, "software") == 0;
  Window = CreateWindow();
  if (Window == nullptr) CannotOpenWindow();
  if (!userSoftware && (userChose || DisplayHasGraphicsCard(Window))) {
    Renderer = SDL_CreateRenderer(Window, -1, userChose ? 0 : SDL_RENDERER_ACCELERATED);
    // A card its driver cannot use still renders in software: not worth it.
    if (Renderer != nullptr && (userChose || !RendersInSoftware(Renderer))) {
      Texture = CreateScreenTexture();
      if (Texture == nullptr) CannotOpenWindow();
      SoftwarePath = false;
      return;
    }
    if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
    Renderer = nullptr;
    // The renderer made it an OpenGL window; the framebuffer wants a plain one.
    SDL_DestroyWindow(Window);
    Window = CreateWindow();
    if (Window == nullptr) CannotOpenWindow();
  }
  // Without this hint SDL may keep the window's framebuffer in an OpenGL texture,
  // which a software rasteriser draws slowly.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SharedFrameOpen(Window) && SDL_GetWindowSurface(Window) == nullptr) CannotOpenWindow();
  SoftwarePath = true;
}

void AudioCallback(void*, Uint8* stream, int length) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  size_t frames = static_cast<size_t>(length) / 4;
  PlayerRenderNews news;
  PlayerRender(samples, frames, PlayerSampleRate, &news);
  ApplyVolume(samples, frames, ViewerVolumePlayed());
  if (KeepSound) {
    // A song begins with a block, up to a block later than the retrace it was asked at
    // (headless, it begins with that retrace's sound): the mark puts it back there.
    if (news.SongBegan) {
      PlayedMarks.Put(SoundMark{PlayedFrames, uint64_t{news.AskedAt} * PlayerSampleRate / RetracesPerSecond});
    }
    Played.Put(samples, frames);
  }
  PlayedFrames += frames;
}

bool OpenAudio() {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    AudioIsSilent(SDL_GetError());
    return false;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = PlayerSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = AudioFrames;
  want.callback = AudioCallback;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts to whatever the device takes.
  AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (AudioDevice == 0) {
    AudioIsSilent(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(AudioDevice, 0);
  return true;
}

// The mark in the border: "paused" while paused, else a brief word for a while after
// a screenshot or a change of volume; only in full screen, where no title bar is seen.
constexpr uint64_t BriefNanos = 2000000000;
std::string Brief;
uint64_t BriefUntil = 0;   // wall time
std::string DrawnMark;     // the mark in the window's pixels now

bool FullScreenNow() {
  return Window != nullptr && !Saver && (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

std::string WantedMark() {
  if (!FullScreenNow()) return std::string();
  if (Clock.Paused()) return "paused";
  if (!Brief.empty() && WallNow() < BriefUntil) return Brief;
  return std::string();
}

void SayBriefly(const std::string& text) {
  Brief = text;
  BriefUntil = WallNow() + BriefNanos;
}

// The mark's pixels in an output of that size with the picture at box.
std::vector<ViewRect> MarkPixels(const std::string& mark, int width, int height, const ViewRect& box) {
  if (mark.empty()) return {};
  return MarkRectangles(mark, PlaceMark(width, height, box, mark.size()));
}

void DrawAccelerated() {
  if (Texture == nullptr) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(Texture, nullptr, &pixels, &pitch) == 0) {
    DacToArgb(Shown.Dac, Colours);
    ConvertScreen(Shown.Screen, Colours, static_cast<uint32_t*>(pixels),
                  static_cast<size_t>(pitch) / 4);
    SDL_UnlockTexture(Texture);
  }
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(Renderer, &width, &height) != 0) return;
  ViewRect view = PictureRect(width, height, Pixels, Shape);
  SDL_Rect target{view.X, view.Y, view.Width, view.Height};
  SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
  SDL_RenderClear(Renderer);
  SDL_RenderCopy(Renderer, Texture, nullptr, &target);
  std::string mark = WantedMark();
  std::vector<ViewRect> lit = MarkPixels(mark, width, height, view);
  if (!lit.empty()) {
    std::vector<SDL_Rect> rects;
    for (const ViewRect& r : lit) rects.push_back(SDL_Rect{r.X, r.Y, r.Width, r.Height});
    SDL_SetRenderDrawColor(Renderer, (MarkColour >> 16) & 0xFF, (MarkColour >> 8) & 0xFF, MarkColour & 0xFF, 255);
    SDL_RenderFillRects(Renderer, rects.data(), static_cast<int>(rects.size()));
  }
  DrawnMark = mark;
  SDL_RenderPresent(Renderer);
  ++FramesDrawn;
}

// The screen scaled into 32-bit pixels: all of it, or the areas that changed.
void DrawScaled(bool whole, const ViewRect& box, uint32_t* pixels, size_t pitch) {
  if (whole) {
    ScaleScreenArea(Shown.Screen, Colours, ViewRect{0, 0, VgaWidth, VgaHeight}, box, pixels, pitch);
  } else {
    for (int i = 0; i < Changed.Count; ++i) ScaleScreenArea(Shown.Screen, Colours, Changed.Areas[i], box, pixels, pitch);
  }
}

// Into SDL's window surface; false when it cannot be drawn in.
bool DrawIntoSurface(SDL_Surface* surface, bool whole, const ViewRect& box) {
  SDL_Rect target{box.X, box.Y, box.Width, box.Height};
  if (surface->format->BytesPerPixel == 4) {
    if (whole) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      // The colours only change with the colour table, which redraws the whole.
      for (int i = 0; i < 256; ++i) {
        Colours[i] = SDL_MapRGB(surface->format, ExpandColour(Shown.Dac[i * 3]),
                                ExpandColour(Shown.Dac[i * 3 + 1]), ExpandColour(Shown.Dac[i * 3 + 2]));
      }
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    DrawScaled(whole, box, static_cast<uint32_t*>(surface->pixels), static_cast<size_t>(surface->pitch) / 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
  }
  // A framebuffer of another depth: let SDL convert and scale, all of it.
  if (Staging == nullptr) {
    Staging = SDL_CreateRGBSurfaceWithFormat(0, VgaWidth, VgaHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (Staging == nullptr) return false;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  DacToArgb(Shown.Dac, Colours);
  ConvertScreen(Shown.Screen, Colours, static_cast<uint32_t*>(Staging->pixels),
                static_cast<size_t>(Staging->pitch) / 4);
  SDL_BlitScaled(Staging, nullptr, surface, &target);
  return true;
}

// Straight into the window's framebuffer, and only the areas that changed: the
// memory we share with the X server, or else SDL's window surface.
void DrawSoftware(bool whole) {
  SharedFrame shared;
  bool ours = false;
  if (SharedFrameInUse()) {
    int width = 0, height = 0;
    SDL_GetWindowSize(Window, &width, &height);
    ours = width > 0 && height > 0 && SharedFrameReady(width, height, shared);
    if (!ours) SharedFrameClose();   // SDL's surface from now on
  }
  SDL_Surface* surface = nullptr;
  if (!ours) {
    surface = SDL_GetWindowSurface(Window);
    if (surface == nullptr) {
      DrawnTarget = nullptr;   // this frame's changes are not in it: all of the next one
      return;
    }
    shared.Width = surface->w;
    shared.Height = surface->h;
  }
  const void* target = ours ? static_cast<const void*>(shared.Pixels) : static_cast<const void*>(surface);
  if (shared.Width != DrawnWidth || shared.Height != DrawnHeight || target != DrawnTarget) whole = true;
  if (Changed.All) whole = true;
  // A new mark, or one gone: the border is drawn again with the rest.
  std::string mark = WantedMark();
  if (mark != DrawnMark) whole = true;
  ViewRect box = PictureRect(shared.Width, shared.Height, Pixels, Shape);
  if (ours) {
    if (whole) {
      std::memset(shared.Pixels, 0, shared.PitchPixels * sizeof(uint32_t) * static_cast<size_t>(shared.Height));
      DacToArgb(Shown.Dac, Colours);   // the colours only change with the colour table
    }
    DrawScaled(whole, box, shared.Pixels, shared.PitchPixels);
  } else if (!DrawIntoSurface(surface, whole, box)) {
    DrawnTarget = nullptr;
    return;
  }
  if (surface != nullptr && surface->format->BytesPerPixel != 4) whole = true;
  if (whole) {
    for (const ViewRect& r : MarkPixels(mark, shared.Width, shared.Height, box)) {
      if (ours) {
        for (int y = r.Y; y < r.Y + r.Height; ++y) {
          uint32_t* row = shared.Pixels + static_cast<size_t>(y) * shared.PitchPixels;
          std::fill(row + r.X, row + r.X + r.Width, MarkColour);
        }
      } else {
        SDL_Rect area{r.X, r.Y, r.Width, r.Height};
        SDL_FillRect(surface, &area,
                     SDL_MapRGB(surface->format, (MarkColour >> 16) & 0xFF, (MarkColour >> 8) & 0xFF, MarkColour & 0xFF));
      }
    }
    DrawnMark = mark;
  }
  SDL_Rect areas[MaxChangedAreas];
  int count = 0;
  if (whole) {
    areas[count++] = SDL_Rect{0, 0, shared.Width, shared.Height};
  } else {
    for (int i = 0; i < Changed.Count; ++i) {
      ViewRect out = OutputArea(Changed.Areas[i], box);
      if (out.Width > 0 && out.Height > 0) areas[count++] = SDL_Rect{out.X, out.Y, out.Width, out.Height};
    }
  }
  if (ours) {
    SharedFramePut(areas, count);
  } else if (whole) {
    SDL_UpdateWindowSurface(Window);
  } else if (count > 0) {
    SDL_UpdateWindowSurfaceRects(Window, areas, count);
  }
  DrawnTarget = target;
  DrawnWidth = shared.Width;
  DrawnHeight = shared.Height;
  ++FramesDrawn;
}

// whole: the window needs all of it again (exposed, resized), not just what changed.
void Draw(bool whole) {
  if (Window == nullptr || !Shown.Valid) return;
  if (SoftwarePath) {
    DrawSoftware(whole);
  } else {
    DrawAccelerated();
  }
}

void ToggleFullScreen() {
  bool full = (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  // The marks belong to full screen only.
  Draw(true);
}

// The title bar says what the marks say in full screen: paused, a recording under
// way, and a volume that is not the full one.
bool TitleRecording = false;
void ShowTitle() {
  if (Saver || Window == nullptr) return;
  TitleRecording = RecordingNow != nullptr && RecordingNow();
  std::string state;
  if (Clock.Paused()) state = "paused";
  if (TitleRecording) state += state.empty() ? "recording" : ", recording";
  if (ViewerVolumeMuted() || ViewerVolumeLevel() < 100) {
    if (!state.empty()) state += ", ";
    state += ViewerVolumeMuted() ? std::string("muted") : "volume " + std::to_string(ViewerVolumeLevel()) + "%";
  }
  SDL_SetWindowTitle(Window, state.empty() ? "xmasdemo" : ("xmasdemo (" + state + ")").c_str());
}

// What the viewer typed, or a click's Space: the show's.
void TypeKey(uint8_t character, uint8_t scanCode) {
  BiosKeyboardPush(character, scanCode);
  if (Typed != nullptr) Typed(character, scanCode);
}

// F12: the host writes the frame on show; in full screen the border says so.
void TakeScreenshot() {
  if (Screenshot == nullptr || !Shown.Valid) return;
  const char* name = Screenshot(Shown.Screen, Shown.Dac);
  SayBriefly(name != nullptr ? std::string("saved ") + name : std::string("no screenshot"));
}

void MediaKeyPressed(ViewerKey key) {
  if (key == ViewerKey::VolumeUp) ViewerVolumeUp();
  if (key == ViewerKey::VolumeDown) ViewerVolumeDown();
  if (key == ViewerKey::Mute) ViewerVolumeToggleMute();
  SayBriefly(ViewerVolumeMuted() ? std::string("muted") : "volume " + std::to_string(ViewerVolumeLevel()) + "%");
  ShowTitle();
}

}  // namespace

void WindowTellUser(const char* title, const char* text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, nullptr) != 0) {
    std::fprintf(stderr, "%s\n", text);
  }
}

namespace {

bool WindowStart(const BackEndSettings& settings) {
  if (SdlStarted) return AudioDevice != 0;
  Pixels = settings.Pixels;
  Shape = settings.Shape;
  ScaleOption = settings.Scale;
  StartFullScreen = settings.FullScreen;
  Saver = settings.WindowId != 0;
  GivenWindow = settings.WindowId;
  EndOnInput = settings.EndOnInput;
  MouseSeen = false;
  ViewerVolumeStart(settings.Volume, settings.Muted);
  Brief.clear();
  DrawnMark.clear();
  KeepSound = settings.KeepSound;
  Screenshot = settings.Screenshot;
  Record = settings.Record;
  RecordingNow = settings.Recording;
  Interrupted = settings.Interrupted;
  Typed = settings.Typed;
  Played.Clear();
  PlayedMarks.Clear();
  PlayedTaken.Clear();
  PlayedFrames = 0;
  // The host catches the signals itself; SDL would leave one that
  // the shell had set to be ignored as it was.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#ifndef _WIN32
  // A window id is an X window's (on Windows a window handle).
  if (Saver) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif
  QuietWaylandProbe();
  SkipComposeTable();
  // Before any other thread runs, as the environment is set above. The library's tables
  // are built while SDL opens the display and the show starts; the thread ends by
  // itself, and the show's first module waits for it.
  PlayerPrepare();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) NoDisplay();
  SdlStarted = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!VideoDriverShowsAWindow(driver, SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
    SDL_SetError("it has only its %s driver", driver ? driver : "null");
    NoDisplay();
  }
  if (Saver) {
    OpenGivenWindow(settings.WindowId);
  } else {
    OpenWindowAndRenderer();
    SetWindowIcon();
    SDL_SetWindowMinimumSize(Window, 320, 240);
    if (StartFullScreen) SDL_ShowCursor(SDL_DISABLE);
  }
  SDL_StopTextInput();
  FrameForget(Shown);
  FramesDrawn = 0;
  TitleRecording = false;
  if (!Saver) SDL_ShowWindow(Window);
  ShowTitle();
  bool sound = !settings.NoSoundCard && OpenAudio();
  AskForShortSlices();
  // The machine starts just before its first retrace, so the first frame shows at once.
  Clock.Start(FirstRetraceBegins());
  LastPump = WallNow();
  return sound;
}

void WindowStop() {
  // Audio first: once closed, no callback runs any more.
  if (AudioDevice != 0) {
    SDL_CloseAudioDevice(AudioDevice);
    AudioDevice = 0;
  }
  Clock.Resume();
  if (Staging != nullptr) SDL_FreeSurface(Staging);
  Staging = nullptr;
  SharedFrameClose();
  DrawnTarget = nullptr;
  DrawnWidth = DrawnHeight = 0;
  if (Texture != nullptr) SDL_DestroyTexture(Texture);
  Texture = nullptr;
  if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
  Renderer = nullptr;
  if (Window != nullptr) SDL_DestroyWindow(Window);
  Window = nullptr;
  if (SdlStarted) SDL_Quit();
  SdlStarted = false;
  FrameForget(Shown);
}

uint64_t WindowNow() { return Clock.Now(); }

// Pause stops the machine's clock and the sound together; the show never sees the key.
void TogglePause() {
  if (Clock.Paused()) {
    Clock.Resume();
    if (AudioDevice != 0) SDL_PauseAudioDevice(AudioDevice, 0);
  } else {
    Clock.Pause();
    if (AudioDevice != 0) SDL_PauseAudioDevice(AudioDevice, 1);
  }
  ShowTitle();
}

void PumpNow() {
  if (!SdlStarted) return;
  LastPump = WallNow();
#ifdef _WIN32
  // A preview ends when Windows destroys its window, which sends us nothing: the
  // window is another program's.
  std::string gone;
  if (Saver && !XWindowUsable(GivenWindow, gone)) Halt(0);
#endif
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (EndOnInput) {
      if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) Halt(0);
      if (event.type == SDL_MOUSEMOTION) {
        if (!MouseSeen) {
          MouseSeen = true;
          MouseX = event.motion.x - event.motion.xrel;
          MouseY = event.motion.y - event.motion.yrel;
        }
        if (std::abs(event.motion.x - MouseX) > MouseSlack || std::abs(event.motion.y - MouseY) > MouseSlack) Halt(0);
        continue;
      }
    }
    switch (event.type) {
      case SDL_QUIT:
        Halt(0);
      case SDL_MOUSEBUTTONDOWN:
        // A click is a key, as on the page: Space, which passes the title card and
        // ends the show. A screen saver's mouse is its daemon's.
        if (!Saver && !Clock.Paused()) TypeKey(' ', ScanCode::Space);
        break;
      case SDL_KEYDOWN: {
        if (Saver) break;
        SDL_Keycode key = event.key.keysym.sym;
        uint16_t modifiers = event.key.keysym.mod;
        switch (ViewerKeyOf(key, modifiers)) {
          case ViewerKey::FullScreen:
            if (event.key.repeat == 0) ToggleFullScreen();
            continue;
          case ViewerKey::Screenshot:
            if (event.key.repeat == 0) TakeScreenshot();
            continue;
          // Held, the volume keys go on stepping, as a desktop's do.
          case ViewerKey::VolumeUp:
            MediaKeyPressed(ViewerKey::VolumeUp);
            continue;
          case ViewerKey::VolumeDown:
            MediaKeyPressed(ViewerKey::VolumeDown);
            continue;
          case ViewerKey::Mute:
            if (event.key.repeat == 0) MediaKeyPressed(ViewerKey::Mute);
            continue;
          case ViewerKey::Record:
            if (event.key.repeat == 0 && Record != nullptr) {
              Record();
              ShowTitle();
            }
            continue;
          case ViewerKey::None:
            break;
        }
        if (key == SDLK_PAUSE) {
          if (event.key.repeat == 0) TogglePause();
          break;
        }
        PcKeystroke keystroke;
        // What is typed during a pause is not kept for after it.
        if (!Clock.Paused() && TranslateKey(key, modifiers, keystroke)) {
          TypeKey(keystroke.Character, keystroke.ScanCode);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            Draw(true);
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        // The renderer's textures are gone with its device.
        if (Renderer != nullptr) {
          if (Texture != nullptr) SDL_DestroyTexture(Texture);
          Texture = CreateScreenTexture();
        }
        Draw(true);
        break;
      case SDL_RENDER_TARGETS_RESET:
        Draw(true);
        break;
      default:
        break;
    }
  }
  // A mark that has come or gone (also while paused, when no frame is presented).
  if (WantedMark() != DrawnMark) Draw(true);
}

// The show asks for the keys: fetch them now.
void WindowPumpEvents() { PumpNow(); }

// Sleeps on the wall clock until the machine's clock can reach time (see
// MachineClock), fetching events once a frame meanwhile, and returns early when the
// host has something to act on (a signal, which also cuts the sleep short).
void WindowSleepUntil(uint64_t time) {
  for (;;) {
    if (Interrupted != nullptr && Interrupted()) return;
    uint64_t wake = 0;
    if (Clock.Reach(time, wake)) return;
    uint64_t now = WallNow();
    if (now - LastPump >= PumpDueNanos) {
      PumpNow();
      continue;   // the Pause key may have come
    }
    if (Clock.Paused() || wake > now + FrameNanos) wake = now + FrameNanos;
    OsSleepUntil(wake);
  }
}

void WindowPresent(const uint8_t* screen, const uint8_t* dac) {
  if (Window == nullptr) return;
  // A recording may begin or end by itself (--record-from, --record-to, ffmpeg behind).
  if (RecordingNow != nullptr && RecordingNow() != TitleRecording) ShowTitle();
  if (FrameChanges(Shown, screen, dac, Changed)) Draw(false);
}

void WindowRetraceEnded(uint32_t) {}

size_t WindowTakeSound(int16_t* stereo, size_t frames, uint64_t& dropped, uint64_t& position) {
  return PlayedTaken.Take(Played, PlayedMarks, stereo, frames, dropped, position);
}

// The real keyboard may always type one more.
bool WindowKeysMayArrive() { return true; }

const BackEnd WindowMachine = {WindowStop,    WindowNow,          WindowSleepUntil,   WindowPumpEvents,
                               WindowPresent, WindowRetraceEnded, WindowKeysMayArrive};

}  // namespace

const HostBackEnd WindowHost = {"window", WindowStart, &WindowMachine, WindowTakeSound, true};

bool VideoDriverShowsAWindow(const char* driver, const char* requested) {
  if (driver == nullptr) return false;
  bool invisible = SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
  if (!invisible) return true;
  if (requested == nullptr) return false;
  // requested is a list like "x11,offscreen"
  size_t length = std::strlen(driver);
  for (const char* p = requested; *p;) {
    const char* end = p;
    while (*end && *end != ',') ++end;
    if (static_cast<size_t>(end - p) == length && SDL_strncasecmp(p, driver, length) == 0) {
      return true;
    }
    p = *end ? end + 1 : end;
  }
  return false;
}

uint64_t WindowFramesDrawn() { return FramesDrawn; }
SDL_Renderer* WindowRenderer() { return Renderer; }
SDL_Window* WindowHandle() { return Window; }
bool WindowSoftwarePath() { return SoftwarePath; }
bool WindowPaused() { return Clock.Paused(); }
const std::string& WindowMark() { return DrawnMark; }
SDL_AudioDeviceID WindowAudioDevice() { return AudioDevice; }

bool WindowReadOutput(std::vector<uint32_t>& argb, int& width, int& height) {
  if (Window == nullptr) return false;
  if (!SoftwarePath) {
    if (SDL_GetRendererOutputSize(Renderer, &width, &height) != 0) return false;
    argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                                width * 4) == 0;
  }
  if (SharedFrameInUse()) {
    SharedFrame frame;
    SDL_GetWindowSize(Window, &width, &height);
    if (!SharedFrameReady(width, height, frame)) return false;
    argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
            0xFF000000u | frame.Pixels[static_cast<size_t>(y) * frame.PitchPixels + static_cast<size_t>(x)];
      }
    }
    return true;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(Window);
  if (surface == nullptr) return false;
  SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (copy == nullptr) return false;
  width = copy->w;
  height = copy->h;
  argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&argb[static_cast<size_t>(y) * static_cast<size_t>(width)],
                static_cast<const uint8_t*>(copy->pixels) + static_cast<size_t>(y) * copy->pitch,
                static_cast<size_t>(width) * 4);
  }
  SDL_FreeSurface(copy);
  return true;
}
