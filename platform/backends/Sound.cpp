// The viewer's volume (set by --volume, --mute and the media keys) and the audio
// thread's ring.
#include "platform/backends/Sound.h"

const int16_t Silence[2 * SilenceFrames] = {};

namespace {

// The level and the mute are the show's thread's; what is played is published for an
// audio thread, which reads one value and needs nothing else to be in step with it.
uint32_t VolumeLevel = 100;
bool VolumeMuted = false;
std::atomic<uint32_t> VolumePlayed{100};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

void PublishVolume() { VolumePlayed.store(VolumeMuted ? 0 : VolumeLevel, std::memory_order_relaxed); }

}  // namespace

void ViewerVolumeStart(uint32_t level, bool muted) {
  VolumeLevel = level < 100 ? level : 100;
  VolumeMuted = muted;
  PublishVolume();
}

void ViewerVolumeUp() {
  VolumeLevel = VolumeLevel + VolumeStep < 100 ? VolumeLevel + VolumeStep : 100;
  VolumeMuted = false;
  PublishVolume();
}

void ViewerVolumeDown() {
  VolumeLevel = VolumeLevel > VolumeStep ? VolumeLevel - VolumeStep : 0;
  VolumeMuted = false;
  PublishVolume();
}

void ViewerVolumeToggleMute() {
  VolumeMuted = !VolumeMuted;
  PublishVolume();
}

uint32_t ViewerVolumeLevel() { return VolumeLevel; }
bool ViewerVolumeMuted() { return VolumeMuted; }
uint32_t ViewerVolumePlayed() { return VolumePlayed.load(std::memory_order_relaxed); }

void ApplyVolume(int16_t* stereo, size_t frames, uint32_t percent) {
  if (percent >= 100) return;
  for (size_t i = 0; i < frames * 2; ++i) {
    stereo[i] = static_cast<int16_t>(static_cast<int32_t>(stereo[i]) * static_cast<int32_t>(percent) / 100);
  }
}

void SampleRing::Put(const int16_t* stereo, size_t frames) {
  uint64_t written = Written.load(std::memory_order_relaxed);
  uint64_t read = Read.load(std::memory_order_acquire);
  size_t room = Capacity - static_cast<size_t>(written - read);
  size_t kept = frames < room ? frames : room;
  for (size_t i = 0; i < kept; ++i) {
    size_t at = static_cast<size_t>((written + i) % Capacity);
    Samples[2 * at] = stereo[2 * i];
    Samples[2 * at + 1] = stereo[2 * i + 1];
  }
  Written.store(written + kept, std::memory_order_release);
  if (kept < frames) Dropped.fetch_add(frames - kept, std::memory_order_relaxed);
}

size_t SampleRing::Take(int16_t* stereo, size_t frames, uint64_t& dropped) {
  uint64_t read = Read.load(std::memory_order_relaxed);
  uint64_t written = Written.load(std::memory_order_acquire);
  size_t available = static_cast<size_t>(written - read);
  size_t taken = frames < available ? frames : available;
  for (size_t i = 0; i < taken; ++i) {
    size_t at = static_cast<size_t>((read + i) % Capacity);
    stereo[2 * i] = Samples[2 * at];
    stereo[2 * i + 1] = Samples[2 * at + 1];
  }
  Read.store(read + taken, std::memory_order_release);
  uint64_t lost = Dropped.load(std::memory_order_relaxed);
  dropped = lost - DroppedSeen;
  DroppedSeen = lost;
  return taken;
}

void SampleRing::Clear() {
  Read.store(Written.load(std::memory_order_acquire), std::memory_order_release);
  DroppedSeen = Dropped.load(std::memory_order_relaxed);
}
