// The window back end: the screen in a resizable SDL2 window, keys from its events,
// the music through SDL audio. Everything here runs on the show's thread except the
// audio callback, which only asks the player for samples.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/host/Host.h"
#include "platform/host/Window.h"
#include "platform/host/WindowKeys.h"
#include "platform/host/WindowView.h"

namespace {

// Shows the 320x200 picture in an SDL2 window, feeds its key presses to the BIOS keyboard buffer
// and plays the music through an SDL audio device. Callers reach it through the WindowBackEnd
// table; WindowStart has to run first and WindowStop undoes it. WindowPresent compares each frame
// with the copy in Shown and calls Draw only on a difference, while window events call Draw again
// on that same copy. WindowSleepUntil keeps events flowing during waits by pumping them between
// short sleeps. The SDL handles are shared by the functions here, and null or 0 marks what is not
// open.
constexpr int AudioFrames = 512;                 // about 11 ms at 48 kHz
constexpr uint64_t EventPumpNanos = 4000000;     // the longest sleep between two pumps

bool SdlStarted = false;
SDL_Window* Window = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;
SDL_AudioDeviceID AudioDevice = 0;
bool SoftwarePath = false;
uint64_t FramesDrawn = 0;
// The last frame presented, kept so that Draw can repaint after a resize or expose without asking
// the show for it.
FrameCopy Shown;
uint32_t Colours[256];

// Marked noreturn, so it relies on Halt not coming back; callers go on to use their handles
// without a further check.
[[noreturn]] void CannotOpenWindow() {
  std::fprintf(stderr, "xmasdemo: cannot open a window: %s; try --headless\n", SDL_GetError());
  Halt(1);
}

bool ContainsNoCase(const char* text, const char* word) {
  size_t length = std::strlen(word);
  for (; *text; ++text) {
    // Compares only as many characters as word has, at each position in turn; near the end of text
    // the comparison stops at the terminator.
    if (SDL_strncasecmp(text, word, length) == 0) return true;
  }
  return false;
}

// An OpenGL renderer on a software rasteriser costs a large part of a core for what
// SDL's software renderer does for a few percent.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // A renderer that cannot be identified counts as software, which sends OpenWindowAndRenderer to
  // its second path.
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (std::strcmp(info.name, "software") == 0) return true;
  // The six-character prefix also matches "opengles" and "opengles2". Other accelerated drivers
  // are accepted without a closer look.
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  // glGetString needs a current context. Without one, or without an answer below, the renderer
  // keeps the benefit of the doubt and counts as accelerated.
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

// The window starts hidden, so one that is tried and thrown away is never seen; WindowStart shows
// the final one. When the usable bounds cannot be read, 0 x 0 tells InitialWindowSize that the
// desktop is unknown.
SDL_Window* CreateWindow(Uint32 extraFlags) {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  ViewRect size = InitialWindowSize(usable.w, usable.h);
  return SDL_CreateWindow("xmasdemo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          size.Width, size.Height,
                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | extraFlags);
}

// The renderer the machine draws best with; the user's SDL_RENDER_DRIVER still rules.
void OpenWindowAndRenderer() {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  // A hint that is set but empty counts as no choice.
  bool userChose = chosen != nullptr && *chosen != 0;
  if (!userChose) {
    Window = CreateWindow(0);
    if (Window == nullptr) CannotOpenWindow();
    Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED);
    if (Renderer != nullptr && !RendersInSoftware(Renderer)) {
      SoftwarePath = false;
      return;
    }
    if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
    Renderer = nullptr;
    // The window goes as well as the renderer, so that the software renderer begins on a fresh
    // one, made after the hint below is set.
    SDL_DestroyWindow(Window);
    Window = nullptr;
  }
  // Without this hint SDL may keep the software renderer's framebuffer in an OpenGL
  // texture, which a software rasteriser draws slowly.
  if (!userChose) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Window = CreateWindow(0);
  if (Window == nullptr) CannotOpenWindow();
  // With a user's choice no flags are passed, which leaves the driver to the hint; otherwise
  // software is asked for outright.
  Renderer = SDL_CreateRenderer(Window, -1, userChose ? 0 : SDL_RENDERER_SOFTWARE);
  if (Renderer == nullptr) CannotOpenWindow();
  SDL_RendererInfo info;
  // Asks what was really created, since the user's own choice may also be the software renderer.
  SoftwarePath = SDL_GetRendererInfo(Renderer, &info) == 0 &&
                 std::strcmp(info.name, "software") == 0;
}

void AudioCallback(void*, Uint8* stream, int length) {
  // A stereo frame of 16-bit samples takes 4 bytes, so a buffer of 2048 bytes asks the player for
  // 512 frames.
  PlayerRender(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 4);
}

bool OpenAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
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
  // Device 0 means failure. The audio subsystem is closed again and the show runs on without
  // sound.
  if (AudioDevice == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // SDL opens a device paused; the callback is first called after this.
  SDL_PauseAudioDevice(AudioDevice, 0);
  return true;
}

void Draw() {
  if (Renderer == nullptr || !Shown.Valid) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(Texture, nullptr, &pixels, &pitch) == 0) {
    DacToArgb(Shown.Dac, Colours);
    // The pitch is in bytes and may be larger than a row of pixels, so it is passed on in 32-bit
    // units instead of assuming 320.
    ConvertScreen(Shown.Screen, Colours, static_cast<uint32_t*>(pixels),
                  static_cast<size_t>(pitch) / 4);
    SDL_UnlockTexture(Texture);
  }
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(Renderer, &width, &height) != 0) return;
  ViewRect view = LetterboxRect(width, height);
  SDL_Rect target{view.X, view.Y, view.Width, view.Height};
  SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
  // Clears the whole output each time, as the bars beside the picture are not covered by the copy
  // and a presented back buffer keeps no dependable contents.
  SDL_RenderClear(Renderer);
  SDL_RenderCopy(Renderer, Texture, nullptr, &target);
  SDL_RenderPresent(Renderer);
  ++FramesDrawn;
}

void ToggleFullScreen() {
  // The desktop flag shares a bit with plain full screen, so this test is true for either kind.
  bool full = (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

// Returns whether sound is open, not whether the window is: a missing window ends the program
// instead. A second call changes nothing and gives the same answer.
bool WindowStart(const HostOptions& options) {
  if (SdlStarted) return AudioDevice != 0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) CannotOpenWindow();
  SdlStarted = true;
  OpenWindowAndRenderer();
  // The format must match the ARGB words DacToArgb builds, and streaming access is what lets Draw
  // lock the texture.
  Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              VgaWidth, VgaHeight);
  if (Texture == nullptr) CannotOpenWindow();
  SDL_SetTextureScaleMode(Texture, SDL_ScaleModeNearest);
  SDL_SetWindowMinimumSize(Window, 320, 240);
  SDL_StopTextInput();
  // Forgetting the old frame makes the first WindowPresent draw, whatever it holds.
  FrameForget(Shown);
  FramesDrawn = 0;
  SDL_ShowWindow(Window);
  return !options.NoSoundCard && OpenAudio();
}

void WindowStop() {
  // Audio first: once closed, no callback runs any more.
  if (AudioDevice != 0) {
    SDL_CloseAudioDevice(AudioDevice);
    AudioDevice = 0;
  }
  // Texture, renderer, window: each goes before the one it was made from. Clearing the handles
  // makes a second stop harmless and lets WindowStart run again.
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

uint64_t WindowNow() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void WindowPumpEvents() {
  if (!SdlStarted) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        Halt(0);
      case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        uint16_t modifiers = event.key.keysym.mod;
        if (IsFullScreenToggle(key, modifiers)) {
          // Repeats from a held Alt+Enter are swallowed here, so the window does not flicker
          // between modes and the show never sees the keys.
          if (event.key.repeat == 0) ToggleFullScreen();
          break;
        }
        PcKeystroke keystroke;
        // Repeats of ordinary keys do pass, so a held key keeps filling the buffer.
        if (TranslateKey(key, modifiers, keystroke)) {
          BiosKeyboardPush(keystroke.Character, keystroke.ScanCode);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            // The show may present nothing new for a while, so the kept frame is drawn at the new
            // size at once.
            Draw();
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        Draw();
        break;
      default:
        break;
    }
  }
}

// Events are pumped at least once, even when time has already passed. A wait of 10 ms sleeps to 4,
// 8 and then 10 ms, pumping after each. The deadline must come from WindowNow's clock, as it is
// turned back into a steady_clock time point.
void WindowSleepUntil(uint64_t time) {
  for (;;) {
    WindowPumpEvents();
    uint64_t now = WindowNow();
    if (now >= time) return;
    uint64_t wake = time - now > EventPumpNanos ? now + EventPumpNanos : time;
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(wake))));
  }
}

void WindowPresent(const uint8_t* screen, const uint8_t* dac) {
  if (Renderer == nullptr) return;
  // FrameChanged also stores the new frame in Shown, which Draw then reads, so the order matters.
  if (FrameChanged(Shown, screen, dac)) Draw();
}

void WindowRetraceEnded(uint32_t) {}

}  // namespace

// Filled by position: the order has to follow the fields of BackEnd.
const BackEnd WindowBackEnd = {WindowStart, WindowStop, WindowNow, WindowSleepUntil,
                               WindowPumpEvents, WindowPresent, WindowRetraceEnded};

uint64_t WindowFramesDrawn() { return FramesDrawn; }
SDL_Renderer* WindowRenderer() { return Renderer; }
SDL_Window* WindowHandle() { return Window; }
bool WindowSoftwarePath() { return SoftwarePath; }
SDL_AudioDeviceID WindowAudioDevice() { return AudioDevice; }
