// A back end to start a new one from: every function the machine and the host call,
// each saying what it must do, filled in with the least that runs the show (a clock
// that runs as fast as it is slept to, no picture, no sound, no keys). Copy this file,
// rename Template, and fill in the devices; the host's wrapper does the rest (scripted
// keys, signals, snapshots, the WAV, the frame times, the recording, the watchdog).
// It is built with every build, and a test runs the show's machine on it.
#include <cstdint>

#include "platform/backends/BackEnds.h"

namespace {

uint64_t Clock = 0;   // machine nanoseconds

// Opens the devices: a window or a canvas, an audio output at PlayerSampleRate (the
// audio callback then calls PlayerRender, applies ApplyVolume with ViewerVolumePlayed(),
// set from settings.Volume and settings.Muted by ViewerVolumeStart, and,
// when settings.KeepSound, puts the frames in a SampleRing for TemplateTakeSound, and a
// SoundMark there when PlayerRender's news says a song began).
// Returns whether a sound output is there: the simulated Sound Blaster answers only
// then. A device that cannot be opened says why on standard error and calls Halt.
bool TemplateStart(const BackEndSettings& settings) {
  (void)settings;
  Clock = 0;
  return false;
}

// Closes the devices, audio first, so that nothing more is played. Halt calls it once,
// after the music stopped; it must be safe to call again, and before Start.
void TemplateStop() {}

// The machine's time in nanoseconds: monotonic, from 0 at Start. A back end shown in
// real time runs a MachineClock on OsMonotonicNow, so a late wake-up loses no retrace.
uint64_t TemplateNow() { return Clock; }

// Sleeps until Now() reaches time, or less: returning early is allowed (the caller
// asks the time again), and is how the host gets to act on a signal (settings.Interrupted
// says when one came). Never spins: it sleeps (OsSleepUntil), fetches events or finds
// the time reached.
void TemplateSleepUntil(uint64_t time) {
  if (time > Clock) Clock = time;
}

// Fetches the host system's events: keys become BiosKeyboardPush (PcKeys translates
// SDL's names), each then told to settings.Typed, the close button Halt(0). Keys the
// viewer keeps (F11, Alt+Enter, F12, Pause, the media keys) never reach the show; F12
// calls settings.Screenshot with the frame on show, the media keys ViewerVolumeUp,
// ViewerVolumeDown and ViewerVolumeToggleMute.
void TemplatePumpEvents() {}

// A retrace has begun: shows the 320x200 screen (64,000 bytes) through the colour
// table (768 bytes, 6-bit entries). ScreenView has the picture's box, the colour
// expansion and which areas changed since the frame kept.
void TemplatePresent(const uint8_t* screen, const uint8_t* dac) {
  (void)screen;
  (void)dac;
}

// A retrace has ended (count of them so far): a back end that renders the sound in
// lockstep renders 48,000 / 70 frames of it here.
void TemplateRetraceEnded(uint32_t count) { (void)count; }

// Whether a key may still arrive from the back end's own input (the host adds its
// scripted keys). False ends a program that waits for a key that cannot come.
bool TemplateKeysMayArrive() { return false; }

// With settings.KeepSound: what was played since the last call, as described in
// BackEnds.h (AlignedSound does it for a SampleRing and its marks). This one plays
// nothing.
size_t TemplateTakeSound(int16_t* stereo, size_t frames, uint64_t& dropped, uint64_t& position) {
  (void)stereo;
  (void)frames;
  dropped = 0;
  position = 0;
  return 0;
}

const BackEnd TemplateMachine = {TemplateStop,    TemplateNow,          TemplateSleepUntil,   TemplatePumpEvents,
                                 TemplatePresent, TemplateRetraceEnded, TemplateKeysMayArrive};

}  // namespace

// Name, start, machine, sound, and false: on a virtual clock, not shown in real time.
const HostBackEnd TemplateHost = {"template", TemplateStart, &TemplateMachine, TemplateTakeSound, false};
