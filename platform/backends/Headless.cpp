// The headless back end: a virtual clock that jumps to whatever time is slept to, keys
// from the script, and the sound rendered in lockstep with the retraces (optionally
// into a WAV file). Nothing here reads the wall clock, so the same options give the
// same frames and the same samples, byte for byte, on any machine at any load: that
// is what makes the trace, the snapshots and the WAV usable as tests.
#include <cstdint>

#include "platform/Pc.h"
#include "platform/Player.h"
#include "host/Host.h"
#include "host/outputs/Recorder.h"
#include "platform/backends/Sound.h"
#include "host/outputs/Wav.h"

namespace {

uint64_t Clock = 0;
uint64_t RenderedFrames = 0;   // sound frames made since start
uint32_t Volume = 100;

void HeadlessStop();

bool HeadlessStart(const HostOptions& options) {
  HeadlessStop();
  Clock = 0;
  RenderedFrames = 0;
  Volume = PlayedVolume(options);
  if (!options.WavFile.empty()) WavOpen(options.WavFile);
  ScriptedKeysStart(options.Keys);
  return true;
}

void HeadlessStop() { WavClose(); }

uint64_t HeadlessNow() { return Clock; }

void HeadlessSleepUntil(uint64_t time) {
  HostHaltOnSignal();
  if (time > Clock) Clock = time;
}

void HeadlessPumpEvents() { HostHaltOnSignal(); }

void HeadlessPresent(const uint8_t*, const uint8_t*) {}

void HeadlessRetraceEnded(uint32_t count) {
  ScriptedKeysDue(count);
  // 48,000 / 70 frames a retrace, the fraction carried from one retrace to the next.
  uint64_t due = static_cast<uint64_t>(count) * PlayerSampleRate / RetracesPerSecond;
  if (due <= RenderedFrames) return;
  static int16_t samples[2 * (PlayerSampleRate / RetracesPerSecond + 2)];
  while (RenderedFrames < due) {
    size_t frames = static_cast<size_t>(due - RenderedFrames);
    if (frames > PlayerSampleRate / RetracesPerSecond + 1) frames = PlayerSampleRate / RetracesPerSecond + 1;
    PlayerRender(samples, frames);
    ApplyVolume(samples, frames, Volume);
    WavAppend(samples, frames);
    RecorderSamples(samples, frames);
    RenderedFrames += frames;
  }
}

bool HeadlessKeysMayArrive() { return ScriptedKeysLeft(); }

const BackEnd HeadlessMachine = {HeadlessStop,       HeadlessNow,          HeadlessSleepUntil,
                                 HeadlessPumpEvents, HeadlessPresent,      HeadlessRetraceEnded,
                                 HeadlessKeysMayArrive};

}  // namespace

const HostBackEnd HeadlessHost = {"headless", HeadlessStart, &HeadlessMachine};

void HeadlessClockSet(uint64_t nanoseconds) { Clock = nanoseconds; }
