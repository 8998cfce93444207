#include "host/outputs/Wav.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Machine.h"
#include "platform/OutputStream.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/os/Os.h"

namespace {

constexpr uint32_t BytesPerFrame = 4;

// Exactly count bytes at `at`: a failure, or an end too early, in error.
OsError ReadAll(OsFile file, uint8_t* bytes, size_t count, uint64_t at) {
  while (count > 0) {
    size_t done = 0;
    if (OsError error = OsReadAt(file, bytes, count, at, done)) return error;
    if (done == 0) return OsErrorOf(OsErrorKind::DeviceFault);
    bytes += done;
    count -= done;
    at += done;
  }
  return {};
}

bool Failed(OsError error, OsError* failure) {
  if (error && failure != nullptr) *failure = error;
  return static_cast<bool>(error);
}

void Put(std::vector<uint8_t>& out, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void PutText(std::vector<uint8_t>& out, size_t at, const char* text) {
  std::memcpy(out.data() + at, text, std::strlen(text));
}

// "fmt " with its 16 bytes of PCM format at `at`, then the "data" chunk's header.
void PutFormatAndData(std::vector<uint8_t>& out, size_t at, uint32_t dataSize) {
  PutText(out, at, "fmt ");
  Put(out, at + 4, 16, 4);                                    // format chunk size
  Put(out, at + 8, 1, 2);                                     // PCM
  Put(out, at + 10, 2, 2);                                    // stereo
  Put(out, at + 12, PlayerSampleRate, 4);
  Put(out, at + 16, PlayerSampleRate * BytesPerFrame, 4);     // bytes a second
  Put(out, at + 20, BytesPerFrame, 2);                        // bytes a frame
  Put(out, at + 22, 16, 2);                                   // bits a sample
  PutText(out, at + 24, "data");
  Put(out, at + 28, dataSize, 4);
}

}  // namespace

std::vector<uint8_t> WavHeader(uint64_t frames) {
  const uint64_t data = frames * BytesPerFrame;
  if (data <= WavPlainDataLimit) {
    std::vector<uint8_t> header(WavHeaderBytes);
    PutText(header, 0, "RIFF");
    Put(header, 4, 36 + data, 4);
    PutText(header, 8, "WAVE");
    PutFormatAndData(header, 12, static_cast<uint32_t>(data));
    return header;
  }
  // The 32-bit sizes say "see ds64" (all ones); ds64 holds the real ones.
  std::vector<uint8_t> header(Rf64HeaderBytes);
  PutText(header, 0, "RF64");
  Put(header, 4, 0xFFFFFFFFu, 4);
  PutText(header, 8, "WAVE");
  PutText(header, 12, "ds64");
  Put(header, 16, 28, 4);                                 // ds64 chunk size
  Put(header, 20, Rf64HeaderBytes - 8 + data, 8);         // RIFF size
  Put(header, 28, data, 8);                               // data size
  Put(header, 36, frames, 8);                             // sample count
  Put(header, 44, 0, 4);                                  // no table of other chunks
  PutFormatAndData(header, 48, 0xFFFFFFFFu);
  return header;
}

bool MoveBytesOn(OsFile file, uint64_t from, uint64_t to, uint64_t length, OsError* failure) {
  constexpr size_t Block = 1 << 20;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(Block, length)));
  uint64_t end = length;
  while (end > 0) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(Block, end));
    const uint64_t start = end - count;
    if (Failed(ReadAll(file, buffer.data(), count, from + start), failure)) return false;
    if (Failed(OsWriteAt(file, buffer.data(), count, to + start), failure)) return false;
    end = start;
  }
  return true;
}

bool WavFinish(OsFile file, uint64_t frames, OsError* failure) {
  const std::vector<uint8_t> header = WavHeader(frames);
  if (header.size() > WavHeaderBytes &&
      !MoveBytesOn(file, WavHeaderBytes, header.size(), frames * BytesPerFrame, failure))
    return false;
  return !Failed(OsWriteAt(file, header.data(), header.size(), 0), failure);
}

namespace {

OutputStream Wav;
uint64_t WavFrames = 0;

void PutLittle(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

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
    const int code = OutputFailureCode(Wav);
    OutputFailed(Wav, "WAV file");
    Halt(code);
  }
}

void WavAppend(const int16_t* stereo, size_t frames) {
  if (Wav.Stream == nullptr) return;
  uint8_t bytes[4096];
  while (frames > 0) {
    size_t chunk = frames < sizeof bytes / 4 ? frames : sizeof bytes / 4;
    for (size_t i = 0; i < chunk * 2; ++i) PutLittle(bytes + 2 * i, static_cast<uint16_t>(stereo[i]), 2);
    if (!OutputWrite(Wav, bytes, chunk * 4)) {
      // A full disk, a file-size limit, a signal while the reader of a pipe held us:
      // the recording would be cut off.
      const int code = OutputFailureCode(Wav);
      OutputFailed(Wav, "WAV file");
      if (Halting()) {
        HaltFailed(code);
        return;
      }
      Halt(code);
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
  OsError failure;
  if (written && Wav.Regular && !WavFinish(OsFileOfStream(Wav.Stream), WavFrames, &failure)) {
    OutputNoteFailure(Wav, failure);
    written = false;
  }
  if (written && OutputClose(Wav)) return;
  const int code = OutputFailureCode(Wav);
  OutputFailed(Wav, "WAV file");
  HaltFailed(code);
}
