// The viewer's volume, the WAV file and the audio thread's ring.
#include "host/Sound.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/OutputStream.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "host/outputs/Wav.h"

namespace {

OutputStream Wav;
uint64_t WavFrames = 0;

void PutLittle(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void ApplyVolume(int16_t* stereo, size_t frames, uint32_t percent) {
  if (percent >= 100) return;
  for (size_t i = 0; i < frames * 2; ++i) {
    stereo[i] = static_cast<int16_t>(static_cast<int32_t>(stereo[i]) * static_cast<int32_t>(percent) / 100);
  }
}

void WavOpen(const std::string& path) {
  WavClose();
  WavFrames = 0;
  std::string reason;
  if (!OutputCreate(Wav, path, reason)) {
    std::fprintf(stderr, "xmasdemo: cannot write the WAV file %s: %s\n", path.c_str(), reason.c_str());
    Halt(2);
  }
  // A file gets its header once the length is known; until then its room is kept. A
  // stream that cannot be rewound (a pipe) keeps this first header, which claims the
  // longest data a plain WAV can hold, as streamed WAVs do.
  const std::vector<uint8_t> header = WavHeader(Wav.Regular ? 0 : WavPlainDataLimit / 4);
  if (!OutputWrite(Wav, header.data(), header.size()) || !OutputFlush(Wav)) {
    OutputFailed(Wav, "WAV file");
    Halt(2);
  }
}

bool WavIsOpen() { return Wav.Stream != nullptr; }

void WavAppend(const int16_t* stereo, size_t frames) {
  if (Wav.Stream == nullptr) return;
  uint8_t bytes[4096];
  while (frames > 0) {
    size_t chunk = frames < sizeof bytes / 4 ? frames : sizeof bytes / 4;
    for (size_t i = 0; i < chunk * 2; ++i) PutLittle(bytes + 2 * i, static_cast<uint16_t>(stereo[i]), 2);
    if (!OutputWrite(Wav, bytes, chunk * 4)) {
      // A full disk, a file-size limit: the recording would be cut off.
      OutputFailed(Wav, "WAV file");
      if (Halting()) {
        HaltFailed(2);
        return;
      }
      Halt(2);
    }
    WavFrames += chunk;
    stereo += chunk * 2;
    frames -= chunk;
  }
}

// The header gets the length only now; a WAV that could not be finished is removed.
void WavClose() {
  if (Wav.Stream == nullptr) return;
  bool written = OutputFlush(Wav);
  if (written && Wav.Regular && !WavFinish(fileno(Wav.Stream), WavFrames)) {
    OutputNoteFailure(Wav, errno);
    written = false;
  }
  if (written && OutputClose(Wav)) return;
  OutputFailed(Wav, "WAV file");
  HaltFailed(2);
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
