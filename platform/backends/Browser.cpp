// The browser back end (WebAssembly): the headless virtual clock, held back to real
// time and stepped from the page's ticks at the retrace rate; the screen into a canvas; the
// sound rendered when the page asks for it (it queues it for its audio worklet); the
// keys from the page. The show's loop runs
// on the page's only thread: where it would sleep, Asyncify unwinds it and the page
// resumes it at the next tick. The page's side is web/page.js, which hands
// its hooks in as Module.xmas.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/BackEnd.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/backends/BackEnds.h"
#include "platform/backends/PcKeys.h"
#include "platform/backends/ScreenView.h"

// page.js names the page's keys as SDL 2 does, for the window's key table: a key that
// types a character by that character, any other by its scan code with bit 30 set.
// Emscripten's SDL header marks scan codes with another bit; the scan codes and the
// modifier bits are the same.
static_assert(SDLK_a == 'a' && SDLK_1 == '1' && SDLK_RETURN == 13 && SDLK_DELETE == 127);
static_assert(SDL_SCANCODE_F1 == 58 && SDL_SCANCODE_F12 == 69 && SDL_SCANCODE_INSERT == 73 &&
              SDL_SCANCODE_HOME == 74 && SDL_SCANCODE_PAGEUP == 75 && SDL_SCANCODE_END == 77 &&
              SDL_SCANCODE_PAGEDOWN == 78 && SDL_SCANCODE_RIGHT == 79 && SDL_SCANCODE_LEFT == 80 &&
              SDL_SCANCODE_DOWN == 81 && SDL_SCANCODE_UP == 82);
static_assert(SDL_SCANCODE_KP_DIVIDE == 84 && SDL_SCANCODE_KP_MULTIPLY == 85 &&
              SDL_SCANCODE_KP_MINUS == 86 && SDL_SCANCODE_KP_PLUS == 87 &&
              SDL_SCANCODE_KP_ENTER == 88 && SDL_SCANCODE_KP_1 == 89 && SDL_SCANCODE_KP_9 == 97 &&
              SDL_SCANCODE_KP_0 == 98 && SDL_SCANCODE_KP_PERIOD == 99);
static_assert(KMOD_LSHIFT == 0x0001 && KMOD_LCTRL == 0x0040 && KMOD_LALT == 0x0100 &&
              KMOD_NUM == 0x1000 && KMOD_CAPS == 0x2000);

namespace {

constexpr uint64_t NanosPerMilli = 1000000;
// Real time a single tick may add to the show's clock: a longer stall or a
// slow machine lose the rest of their gap instead of racing through it afterwards. A
// shorter stall is caught up, as the sound queued ahead of it plays on through it.
constexpr double LongestStepMillis = 200;
constexpr int MaxAudioFrames = 16384;

uint64_t Clock = 0;        // the show's time, as headless: it jumps to what is slept to
uint64_t RealTime = 0;     // how far real time lets the show's time go
double LastStamp = -1;     // the last tick's time, in milliseconds
bool Started = false;
bool AudioOpen = false;
int AudioRate = 0;
uint32_t HoldFrame = UINT32_MAX;
bool Held = false;
bool Paused = false;      // the viewer's pause: the clock stands, keys are not kept

// The page is handed the frame as the machine has it, the screen's colour indices and
// the 6-bit colour table: a quarter of the bytes of RGBA, and the colours are looked
// up where the canvas is drawn, off the page's own thread.
FrameCopy Shown;                 // the last frame presented: its screen, then its colours
static_assert(offsetof(FrameCopy, Dac) == VgaBytes);
uint8_t BlackFrame[VgaBytes + 768];
const uint8_t* Frame = BlackFrame;
bool Drawn = false;              // the canvas shows what Frame holds
bool Blank = false;              // the canvas is black for the text mode
int16_t Samples[2 * MaxAudioFrames];
float Planar[2 * MaxAudioFrames];

// Shows the frame when it changed since the last tick, then waits for the
// next one and gives its time (milliseconds).
EM_ASYNC_JS(double, PageNextFrame, (const void* frame), {
  return await Module.xmas.nextFrame(frame);
});
EM_JS(void, PageDraw, (const void* frame), { Module.xmas.draw(frame); });
EM_JS(int, PageOpenAudio, (), { return Module.xmas.openAudio(); });
EM_JS(void, PageCloseAudio, (), { Module.xmas.closeAudio(); });
EM_JS(double, PageNextKey, (), { return Module.xmas.nextKey(); });
EM_JS(void, PageRetrace, (uint32_t count), { Module.xmas.retrace(count); });
EM_JS(void, PageHeld, (uint32_t count), { Module.xmas.held(count); });
EM_JS(void, PageDropped, (double millis), { Module.xmas.dropped(millis); });

SDL_Keycode PageKey(uint32_t key) {
  constexpr uint32_t ScanCodeBit = 1u << 30;
  if ((key & ScanCodeBit) == 0) return static_cast<SDL_Keycode>(key);
  uint32_t scanCode = key & ~ScanCodeBit;
  if (scanCode >= SDL_NUM_SCANCODES) return SDLK_UNKNOWN;
  return static_cast<SDL_Keycode>(SDL_SCANCODE_TO_KEYCODE(static_cast<int>(scanCode)));
}

void PageFrame() {
  double stamp = PageNextFrame(Drawn ? nullptr : Frame);
  Drawn = true;
  if (Paused) {
    LastStamp = -1;   // the pause's time is no real time of the show's
    return;
  }
  if (LastStamp >= 0 && stamp > LastStamp && !Held) {
    double step = stamp - LastStamp;
    if (step > LongestStepMillis) {
      PageDropped(step - LongestStepMillis);
      step = LongestStepMillis;
    }
    RealTime += static_cast<uint64_t>(step * NanosPerMilli);
  }
  LastStamp = stamp;
}

void (*Typed)(uint8_t character, uint8_t scanCode) = nullptr;

bool BrowserStart(const BackEndSettings& settings) {
  Clock = RealTime = 0;
  LastStamp = -1;
  FrameForget(Shown);
  Drawn = true;
  Blank = false;
  Paused = false;
  Started = true;
  Typed = settings.Typed;
  AudioRate = settings.NoSoundCard ? 0 : PageOpenAudio();
  AudioOpen = AudioRate > 0;
  return AudioOpen;
}

void BrowserStop() {
  if (AudioOpen) PageCloseAudio();
  AudioOpen = false;
  if (Started && !Drawn) PageDraw(Frame);   // the last picture stays
  Drawn = true;
  Started = false;
}

uint64_t BrowserNow() { return Clock; }

void BrowserPumpEvents();

// Keys typed meanwhile come in after each tick, as the window takes them
// while it sleeps: DOS's wait for a key passes retraces and nothing else.
void BrowserSleepUntil(uint64_t time) {
  while (time > RealTime || Held || Paused) {
    PageFrame();
    BrowserPumpEvents();
  }
  if (time > Clock) Clock = time;
}

void BrowserPumpEvents() {
  for (;;) {
    double packed = PageNextKey();
    if (packed < 0) return;
    if (Paused) continue;   // what is typed during a pause is not kept for after it
    uint64_t bits = static_cast<uint64_t>(packed);
    PcKeystroke keystroke;
    if (TranslateKey(PageKey(static_cast<uint32_t>(bits >> 16)), static_cast<uint16_t>(bits & 0xFFFF),
                     keystroke)) {
      BiosKeyboardPush(keystroke.Character, keystroke.ScanCode);
      if (Typed != nullptr) Typed(keystroke.Character, keystroke.ScanCode);
    }
  }
}

void BrowserPresent(const uint8_t* screen, const uint8_t* dac) {
  if (BiosVideoMode() != 0x13) {
    // The text mode's memory is no picture: the canvas goes black.
    if (!Blank) {
      Frame = BlackFrame;
      Blank = true;
      Drawn = false;
      FrameForget(Shown);
    }
  } else if (FrameChanged(Shown, screen, dac)) {
    Frame = Shown.Screen;
    Blank = false;
    Drawn = false;
  }
  if (RetraceCount() == HoldFrame) {
    // The page asked to look at this frame: it stays until the page lets go.
    PageDraw(Frame);
    Drawn = true;
    Held = true;
    PageHeld(RetraceCount());
  }
}

void BrowserRetraceEnded(uint32_t count) { PageRetrace(count); }

bool BrowserKeysMayArrive() { return true; }

const BackEnd BrowserMachine = {BrowserStop,    BrowserNow,          BrowserSleepUntil,
                                BrowserPumpEvents, BrowserPresent, BrowserRetraceEnded,
                                BrowserKeysMayArrive};

}  // namespace

// The page plays the sound itself, and keeps none for the host.
const HostBackEnd BrowserHost = {"browser", BrowserStart, &BrowserMachine, nullptr, true};

// What the page calls.
extern "C" {

// The next frames of sound at the audio context's rate, left channel then right, as
// floats, for the page to queue. Never waits; silence when nothing plays.
EMSCRIPTEN_KEEPALIVE const float* BrowserRenderAudio(int frames) {
  if (frames < 0) frames = 0;
  if (frames > MaxAudioFrames) frames = MaxAudioFrames;
  size_t count = static_cast<size_t>(frames);
  if (AudioOpen) {
    PlayerRender(Samples, count, AudioRate);
  } else {
    std::memset(Samples, 0, count * 2 * sizeof(int16_t));
  }
  for (size_t i = 0; i < count; ++i) {
    Planar[i] = static_cast<float>(Samples[2 * i]) / 32768.0f;
    Planar[count + i] = static_cast<float>(Samples[2 * i + 1]) / 32768.0f;
  }
  return Planar;
}

// The viewer's pause, and a hidden tab's (the page stops its sound with it): the
// show's clock stands and keys typed meanwhile are dropped; going on takes up the
// time where it stood.
EMSCRIPTEN_KEEPALIVE void BrowserPause(int paused) { Paused = paused != 0; }


// Stop the show's clock once the retrace of that number has begun and been drawn,
// until BrowserResume (the page's test looks at the canvas then).
EMSCRIPTEN_KEEPALIVE void BrowserHoldAt(uint32_t frame) { HoldFrame = frame; }
EMSCRIPTEN_KEEPALIVE void BrowserResume() {
  Held = false;
  HoldFrame = UINT32_MAX;
}

}  // extern "C"
