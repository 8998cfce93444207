// The headless back end: a virtual clock that jumps to whatever time is slept to, keys
// from the script, and the sound rendered in lockstep with the retraces (optionally
// into a WAV file). Nothing here reads the wall clock, so the same options give the
// same frames and the same samples, byte for byte, on any machine at any load: that
// is what makes the trace, the snapshots and the WAV usable as tests.
#include <cstdio>
#include <cstring>

#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/host/Host.h"

namespace {

uint64_t Clock = 0;
FILE* Wav = nullptr;
uint64_t WavFrames = 0;
uint64_t RenderedFrames = 0;   // sound frames made since start

constexpr int WavHeaderBytes = 44;

void PutLittle(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteWavHeader(FILE* file, uint64_t frames) {
  uint64_t data = frames * 4;
  if (data > 0xFFFFFFFFull - 36) data = 0xFFFFFFFFull - 36;
  uint8_t header[WavHeaderBytes];
  std::memcpy(header, "RIFF", 4);
  PutLittle(header + 4, static_cast<uint32_t>(36 + data), 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLittle(header + 16, 16, 4);                     // format chunk size
  PutLittle(header + 20, 1, 2);                      // PCM
  PutLittle(header + 22, 2, 2);                      // stereo
  PutLittle(header + 24, PlayerSampleRate, 4);
  PutLittle(header + 28, PlayerSampleRate * 4, 4);   // bytes a second
  PutLittle(header + 32, 4, 2);                      // bytes a frame
  PutLittle(header + 34, 16, 2);                     // bits a sample
  std::memcpy(header + 36, "data", 4);
  PutLittle(header + 40, static_cast<uint32_t>(data), 4);
  std::fseek(file, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, file);
}

void HeadlessStop();

bool HeadlessStart(const HostOptions& options) {
  HeadlessStop();
  Clock = 0;
  RenderedFrames = 0;
  WavFrames = 0;
  if (!options.WavFile.empty()) {
    Wav = std::fopen(options.WavFile.c_str(), "wb");
    if (!Wav) {
      std::fprintf(stderr, "xmasdemo: cannot write %s\n", options.WavFile.c_str());
      Halt(2);
    }
    WriteWavHeader(Wav, 0);
  }
  ScriptedKeysStart(options.Keys);
  return true;
}

void HeadlessStop() {
  if (Wav) {
    WriteWavHeader(Wav, WavFrames);
    bool failed = std::ferror(Wav) != 0;
    if (std::fclose(Wav) != 0) failed = true;
    Wav = nullptr;
    // Too late to change the exit code, but a cut-off recording is not kept quiet.
    if (failed) std::fprintf(stderr, "xmasdemo: the WAV file could not be written in full\n");
  }
}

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
    if (Wav) {
      uint8_t bytes[sizeof samples];
      for (size_t i = 0; i < frames * 2; ++i) PutLittle(bytes + 2 * i, static_cast<uint16_t>(samples[i]), 2);
      std::fwrite(bytes, 1, frames * 4, Wav);
      WavFrames += frames;
    }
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
