// What a back end does with the sound the player renders: the viewer's volume, and the
// hand-over from an audio thread to the show's thread, where the files are written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The viewer's volume over stereo frames: each sample times percent / 100, rounded
// towards zero. 100 leaves them as they are.
void ApplyVolume(int16_t* stereo, size_t frames, uint32_t percent);

// Silence to hand on where sound is missing, in pieces of up to SilenceFrames.
constexpr size_t SilenceFrames = 4096;
extern const int16_t Silence[2 * SilenceFrames];

// The viewer's volume as it is played now: --volume and --mute at the start, then the
// media keys. The show's thread sets it; an audio thread may read it meanwhile.
// Volume up and down step the level by 10 (within 0 and 100) and sound again after a
// mute; mute silences, and gives the level back when pressed again.
constexpr uint32_t VolumeStep = 10;
void ViewerVolumeStart(uint32_t level, bool muted);
void ViewerVolumeUp();
void ViewerVolumeDown();
void ViewerVolumeToggleMute();
uint32_t ViewerVolumeLevel();
bool ViewerVolumeMuted();
// What is played: 0 when muted, else the level.
uint32_t ViewerVolumePlayed();

// A single-producer, single-consumer ring of stereo frames: the audio thread puts what
// it rendered, the show's thread takes it. Neither side waits or locks. When the ring
// is full the producer drops the frames and counts them, so the consumer can put
// silence in their place and keep the timeline.
class SampleRing {
 public:
  // About 2.7 s at 48 kHz: many retraces of a show's thread that is held up.
  static constexpr size_t Capacity = 1 << 17;

  // Producer side.
  void Put(const int16_t* stereo, size_t frames);
  // Consumer side: up to frames frames into stereo; the count taken. dropped gets the
  // frames lost to a full ring since the last Take: a consumer that drains the ring
  // whole puts them after the frames it took.
  size_t Take(int16_t* stereo, size_t frames, uint64_t& dropped);
  // Consumer side, with the producer stopped: empties the ring.
  void Clear();

 private:
  int16_t Samples[2 * Capacity] = {};
  std::atomic<uint64_t> Written{0};   // frames put, ever (producer stores)
  std::atomic<uint64_t> Read{0};      // frames taken, ever (consumer stores)
  std::atomic<uint64_t> Dropped{0};   // frames refused, ever (producer stores)
  uint64_t DroppedSeen = 0;           // consumer's own
};

// Where played sound meets the show's timeline: from frame Stream of what the audio side
// made (frames put into a SampleRing, dropped ones included) the sound is the show's
// from its frame Timeline on. The audio side puts one when a song begins; the show's
// thread takes them in order. Single producer, single consumer, neither waits; a mark
// that finds the ring full is lost, and the sound keeps the alignment it had.
struct SoundMark {
  uint64_t Stream = 0;
  uint64_t Timeline = 0;
};

class SoundMarkRing {
 public:
  static constexpr size_t Capacity = 16;

  // Producer side: before the frames from mark.Stream on are put into their ring, so
  // that a consumer who takes them finds the mark.
  void Put(const SoundMark& mark);
  // Consumer side: the oldest mark not yet popped; false when there is none.
  bool Peek(SoundMark& mark) const;
  void Pop();
  // Consumer side, with the producer stopped.
  void Clear();

 private:
  SoundMark Marks[Capacity];
  std::atomic<uint64_t> Written{0};
  std::atomic<uint64_t> Read{0};
};

// The show's thread's side of a back end that plays ahead: takes from ring, marks and
// all, and tells where what it took is on the show's timeline. Before the first mark the
// stream is the timeline (all silence until a song begins).
class AlignedSound {
 public:
  size_t Take(SampleRing& ring, SoundMarkRing& marks, int16_t* stereo, size_t frames, uint64_t& dropped,
              uint64_t& position);
  void Clear();

 private:
  uint64_t Taken = 0;   // stream frames handed on, dropped ones included
  int64_t Shift = 0;    // timeline minus stream
};
