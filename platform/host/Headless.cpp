// The headless back end: a virtual clock that jumps to whatever time is slept to, keys
// from the script, and the sound rendered in lockstep with the retraces (optionally
// into a WAV file). Nothing here reads the wall clock, so the same options give the
// same frames and the same samples, byte for byte, on any machine at any load: that
// is what makes the trace, the snapshots and the WAV usable as tests.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/host/Host.h"
#include "platform/host/Wav.h"

namespace {

uint64_t Clock = 0;
FILE* Wav = nullptr;
uint64_t WavFrames = 0;
uint64_t RenderedFrames = 0;   // sound frames made since start
std::string WavName;
bool WavFailed = false;        // reported as it happened

void PutLittle(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void HeadlessStop();

bool HeadlessStart(const HostOptions& options) {
  HeadlessStop();
  Clock = 0;
  RenderedFrames = 0;
  WavFrames = 0;
  WavFailed = false;
  WavName = options.WavFile;
  if (!options.WavFile.empty()) {
    Wav = std::fopen(options.WavFile.c_str(), "wb");
    if (!Wav) {
      std::fprintf(stderr, "xmasdemo: cannot write %s\n", options.WavFile.c_str());
      Halt(2);
    }
    // The header is written once the length is known; until then its room is kept.
    const std::vector<uint8_t> header = WavHeader(0);
    std::fwrite(header.data(), 1, header.size(), Wav);
  }
  ScriptedKeysStart(options.Keys);
  return true;
}

void HeadlessStop() {
  if (Wav) {
    bool failed = std::fflush(Wav) != 0 || std::ferror(Wav) != 0;
    // The header counts what is really in the file, so a cut-off recording plays
    // what it holds.
    uint64_t frames = WavFrames;
    struct stat info;
    if (fstat(fileno(Wav), &info) == 0 && S_ISREG(info.st_mode)) {
      const uint64_t held = static_cast<uint64_t>(info.st_size) < WavHeaderBytes
                                ? 0
                                : (static_cast<uint64_t>(info.st_size) - WavHeaderBytes) / 4;
      if (held < frames) frames = held;
    }
    if (!WavFinish(fileno(Wav), frames)) failed = true;
    if (std::fclose(Wav) != 0) failed = true;
    Wav = nullptr;
    // Too late to change the exit code, but a cut-off recording is not kept quiet.
    if (failed && !WavFailed) std::fprintf(stderr, "xmasdemo: the WAV file could not be written in full\n");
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
      if (std::fwrite(bytes, 1, frames * 4, Wav) != frames * 4) {
        // A full disk, a file-size limit: the recording is cut off, and the run says so.
        WavFailed = true;
        std::fprintf(stderr, "xmasdemo: cannot write the WAV file %s: %s\n", WavName.c_str(),
                     std::strerror(errno));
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
