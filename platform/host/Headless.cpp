// The headless back end: a virtual clock that jumps to whatever time is slept to, keys
// from the script, and the sound rendered in lockstep with the retraces (optionally
// into a WAV file). Nothing here reads the wall clock, so the same options give the
// same frames and the same samples, byte for byte, on any machine at any load: that
// is what makes the trace, the snapshots and the WAV usable as tests.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/OutputStream.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/host/Host.h"
#include "platform/host/Wav.h"

namespace {

uint64_t Clock = 0;
OutputStream Wav;
uint64_t WavFrames = 0;
uint64_t RenderedFrames = 0;   // sound frames made since start

void PutLittle(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void HeadlessStop();

bool HeadlessStart(const HostOptions& options) {
  HeadlessStop();
  Clock = 0;
  RenderedFrames = 0;
  WavFrames = 0;
  if (!options.WavFile.empty()) {
    std::string reason;
    if (!OutputCreate(Wav, options.WavFile, reason)) {
      std::fprintf(stderr, "xmasdemo: cannot write the WAV file %s: %s\n", options.WavFile.c_str(),
                   reason.c_str());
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
  ScriptedKeysStart(options.Keys);
  return true;
}

// The header gets the length only now; a WAV that could not be finished is removed.
void HeadlessStop() {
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
    if (Wav.Stream != nullptr) {
      uint8_t bytes[sizeof samples];
      for (size_t i = 0; i < frames * 2; ++i) PutLittle(bytes + 2 * i, static_cast<uint16_t>(samples[i]), 2);
      if (!OutputWrite(Wav, bytes, frames * 4)) {
        // A full disk, a file-size limit: the recording would be cut off.
        OutputFailed(Wav, "WAV file");
        Halt(2);
      }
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
