// The viewer's volume and the audio thread's ring.
#include "platform/backends/Sound.h"

const int16_t Silence[2 * SilenceFrames] = {};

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
