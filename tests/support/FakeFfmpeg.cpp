/*
 * Puts a shell script called ffmpeg ahead of any other on PATH and reads back what it stored. The
 * script writes its results beside its last argument, and the readers find them by rebuilding the
 * .part name from this process's id, so the recording must come from the same process.
 */
#include "support/FakeFfmpeg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/Files.h"

namespace {

// ffmpeg writes under this name until it has finished (the recorder's own rule).
std::string PartOf(const std::string& file) { return file + "." + std::to_string(getpid()) + ".part"; }

}  // namespace

std::string InstallCountingFfmpeg(const std::string& folder) {
  std::string bin = folder + "/bin";
  mkdir(bin.c_str(), 0755);
  // Descriptor 3 is counted in the background while 4 is copied, so a sender feeding both pipes
  // does not block on one left unread.
  WriteFileText(bin + "/ffmpeg",
                "#!/bin/sh\n"
                "for a; do last=$a; done\n"
                "out=${last#file:}\n"
                "wc -c <&3 > \"$out.video\" &\n"
                "cat <&4 > \"$out.audio\"\n"
                "wait\n");
  chmod((bin + "/ffmpeg").c_str(), 0755);
  const char* path = std::getenv("PATH");
  std::string saved = path != nullptr ? path : "";
  setenv("PATH", (bin + ":" + saved).c_str(), 1);
  return saved;
}

void RestorePath(const std::string& path) { setenv("PATH", path.c_str(), 1); }

uint64_t FfmpegVideoBytes(const std::string& file) {
  return std::stoull(ReadFileText(PartOf(file) + ".video"));
}

std::vector<int16_t> FfmpegSound(const std::string& file) {
  std::vector<uint8_t> bytes = ReadFileBytes(PartOf(file) + ".audio");
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Samples are little-endian: bytes 34h 12h become 1234h.
    samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return samples;
}
