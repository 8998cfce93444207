// The viewer's volume (set by --volume, --mute and the media keys) and the audio
// thread's ring.
#include "platform/backends/Sound.h"

// Scales stereo samples by the viewer's volume and hands sound from the audio thread to the show's
// thread. Each ring keeps two counters that only grow: the producer stores Written after filling
// slots, the consumer stores Read after emptying them, and a slot's index is the counter modulo
// Capacity. AlignedSound::Take joins the two rings, using the marks to turn its count of stream
// frames into a timeline position.
const int16_t Silence[2 * SilenceFrames] = {};

namespace {

// The level and the mute are the show's thread's; what is played is published for an
// audio thread, which reads one value and needs nothing else to be in step with it.
uint32_t VolumeLevel = 100;
bool VolumeMuted = false;
std::atomic<uint32_t> VolumePlayed{100};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// Every change of level or mute must end here, or the audio thread goes on with the old value.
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
  // Compared before subtracting, as the unsigned level would wrap below 0: 5 gives 0, 30 gives 20.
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
    // Multiplied in 32 bits, since the product overflows 16: -101 at 50 percent is -5050 / 100 =
    // -50.
    stereo[i] = static_cast<int16_t>(static_cast<int32_t>(stereo[i]) * static_cast<int32_t>(percent) / 100);
  }
}

void SampleRing::Put(const int16_t* stereo, size_t frames) {
  uint64_t written = Written.load(std::memory_order_relaxed);
  uint64_t read = Read.load(std::memory_order_acquire);
  // Written minus read is what still waits. With room for 100, a call with 300 frames keeps the
  // first 100 and adds 200 to Dropped.
  size_t room = Capacity - static_cast<size_t>(written - read);
  size_t kept = frames < room ? frames : room;
  for (size_t i = 0; i < kept; ++i) {
    size_t at = static_cast<size_t>((written + i) % Capacity);
    Samples[2 * at] = stereo[2 * i];
    Samples[2 * at + 1] = stereo[2 * i + 1];
  }
  // Released after the copies, so a consumer that acquires this count also sees the samples it
  // covers.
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
  // Stored only after the copies; earlier, the producer could overwrite slots still being read.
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

void SoundMarkRing::Put(const SoundMark& mark) {
  uint64_t written = Written.load(std::memory_order_relaxed);
  if (written - Read.load(std::memory_order_acquire) >= Capacity) return;
  Marks[written % Capacity] = mark;
  Written.store(written + 1, std::memory_order_release);
}

bool SoundMarkRing::Peek(SoundMark& mark) const {
  uint64_t read = Read.load(std::memory_order_relaxed);
  if (read == Written.load(std::memory_order_acquire)) return false;
  mark = Marks[read % Capacity];
  return true;
}

// Does nothing on an empty ring, so Read cannot pass Written.
void SoundMarkRing::Pop() {
  uint64_t read = Read.load(std::memory_order_relaxed);
  if (read != Written.load(std::memory_order_acquire)) Read.store(read + 1, std::memory_order_release);
}

void SoundMarkRing::Clear() { Read.store(Written.load(std::memory_order_acquire), std::memory_order_release); }

size_t AlignedSound::Take(SampleRing& ring, SoundMarkRing& marks, int16_t* stereo, size_t frames, uint64_t& dropped,
                          uint64_t& position) {
  SoundMark mark;
  // Of several marks already reached, the last sets Shift. With Taken 1000, a mark of Stream 1000
  // and Timeline 4000 gives Shift 3000 and position 4000.
  while (marks.Peek(mark) && mark.Stream <= Taken) {
    Shift = static_cast<int64_t>(mark.Timeline) - static_cast<int64_t>(mark.Stream);
    marks.Pop();
  }
  // Up to the next mark only: the frames after it are placed by it.
  if (marks.Peek(mark) && mark.Stream - Taken < frames) frames = static_cast<size_t>(mark.Stream - Taken);
  size_t taken = ring.Take(stereo, frames, dropped);
  int64_t at = static_cast<int64_t>(Taken) + Shift;
  position = at > 0 ? static_cast<uint64_t>(at) : 0;
  // Marks count dropped frames in Stream too; left out here, later marks would apply too late.
  Taken += taken + dropped;
  return taken;
}

// Resets the counts only; both rings keep their contents.
void AlignedSound::Clear() {
  Taken = 0;
  Shift = 0;
}
