// The headless back end: a virtual clock that jumps to whatever time is slept to, and
// the sound rendered in lockstep with the retraces. Nothing here reads the wall clock,
// so the same options give the same frames and the same samples, byte for byte, on
// any machine at any load: that is what makes the trace, the snapshots and the WAV
// usable as tests.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/backends/BackEnds.h"
#include "platform/backends/Sound.h"

namespace {

uint64_t Clock = 0;
uint64_t RenderedFrames = 0;   // sound frames made since start
bool KeepSound = false;
std::vector<int16_t> Kept;     // rendered and not yet taken
size_t KeptTaken = 0;          // stereo frames of Kept already taken
uint64_t TakenFrames = 0;      // frames taken since start: rendered in lockstep, the timeline

bool HeadlessStart(const BackEndSettings& settings) {
  Clock = 0;
  RenderedFrames = 0;
  ViewerVolumeStart(settings.Volume, settings.Muted);
  KeepSound = settings.KeepSound;
  Kept.clear();
  KeptTaken = 0;
  TakenFrames = 0;
  return true;
}

void HeadlessStop() {}

uint64_t HeadlessNow() { return Clock; }

void HeadlessSleepUntil(uint64_t time) {
  if (time > Clock) Clock = time;
}

void HeadlessPumpEvents() {}

void HeadlessPresent(const uint8_t*, const uint8_t*) {}

void HeadlessRetraceEnded(uint32_t count) {
  // 48,000 / 70 frames a retrace, the fraction carried from one retrace to the next.
  uint64_t due = static_cast<uint64_t>(count) * PlayerSampleRate / RetracesPerSecond;
  if (due <= RenderedFrames) return;
  static int16_t samples[2 * (PlayerSampleRate / RetracesPerSecond + 2)];
  while (RenderedFrames < due) {
    size_t frames = static_cast<size_t>(due - RenderedFrames);
    if (frames > PlayerSampleRate / RetracesPerSecond + 1) frames = PlayerSampleRate / RetracesPerSecond + 1;
    PlayerRender(samples, frames);
    ApplyVolume(samples, frames, ViewerVolumePlayed());
    if (KeepSound) Kept.insert(Kept.end(), samples, samples + 2 * frames);
    RenderedFrames += frames;
  }
}

// No key comes but those of the script, which the host types.
bool HeadlessKeysMayArrive() { return false; }

size_t HeadlessTakeSound(int16_t* stereo, size_t frames, uint64_t& dropped, uint64_t& position) {
  dropped = 0;
  position = TakenFrames;
  const size_t left = Kept.size() / 2 - KeptTaken;
  const size_t taken = frames < left ? frames : left;
  if (taken > 0) std::memcpy(stereo, Kept.data() + 2 * KeptTaken, taken * 2 * sizeof(int16_t));
  KeptTaken += taken;
  TakenFrames += taken;
  if (KeptTaken == Kept.size() / 2) {
    Kept.clear();
    KeptTaken = 0;
  }
  return taken;
}

const BackEnd HeadlessMachine = {HeadlessStop,       HeadlessNow,          HeadlessSleepUntil,
                                 HeadlessPumpEvents, HeadlessPresent,      HeadlessRetraceEnded,
                                 HeadlessKeysMayArrive};

}  // namespace

const HostBackEnd HeadlessHost = {"headless", HeadlessStart, &HeadlessMachine, HeadlessTakeSound, false};
