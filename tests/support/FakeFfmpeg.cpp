#include "support/FakeFfmpeg.h"

#include <glob.h>
#include <sys/stat.h>

#include <cstdlib>

#include "host/outputs/Recorder.h"
#include "platform/os/Os.h"
#include "support/Files.h"
#include "support/RunProgram.h"

namespace {

// ffmpeg writes under a short name beside the file until it has finished (the
// recorder's own rule), and the recorder reuses that name for the next recording. What
// the stand-in keeps is named after the part file's inode, which the finished file
// keeps: "ffmpeg-kept-INODE.video" in its folder.
std::string KeptOf(const std::string& file, const char* what) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return "";
  return OsFolderOf(file) + "/ffmpeg-kept-" + std::to_string(info.st_ino) + "." + what;
}

std::string Kept(const std::string& file, const char* what) {
  struct stat info {};
  // The finished file; else the part of the recording under way in this process; else
  // whatever one is kept there (a run in another process that left no file).
  if (ReadFileText(file, IfMissing::Empty) == "recorded\n") return KeptOf(file, what);
  const std::string& part = RecorderPartPath();
  if (!part.empty() && OsFolderOf(part) == OsFolderOf(file) && stat(part.c_str(), &info) == 0)
    return KeptOf(part, what);
  glob_t found{};
  std::string pattern = OsFolderOf(file) + "/ffmpeg-kept-*." + what;
  std::string path;
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0) path = found.gl_pathv[0];
  globfree(&found);
  return path;
}

}  // namespace

std::string InstallCountingFfmpeg(const std::string& folder, const std::string& readVideo) {
  std::string bin = folder + "/bin";
  mkdir(bin.c_str(), 0755);
  WriteFileText(bin + "/ffmpeg",
                "#!/bin/sh\n"
                "for a; do last=$a; done\n"
                "out=${last#file:}\n"
                ": >> \"$out\"\n"
                "kept=$(dirname \"$out\")/ffmpeg-kept-$(stat -c %i \"$out\")\n"
                "for a; do echo \"$a\"; done > \"$kept.arguments\"\n"
                "case \"$*\" in *pipe:4*) cat <&4 > \"$kept.audio\" & ;; *) : > \"$kept.audio\" ;; esac\n"
                "( " + readVideo + " ) <&3 > \"$kept.video\"\n"
                "wait\n"
                "echo recorded > \"$out\"\n");
  chmod((bin + "/ffmpeg").c_str(), 0755);
  const char* path = std::getenv("PATH");
  std::string saved = path != nullptr ? path : "";
  setenv("PATH", (bin + ":" + saved).c_str(), 1);
  return saved;
}

std::string InstallSlowFfmpeg(const std::string& folder, size_t frameBytes, int framesAtOnce, const char* pause) {
  // dd ends with success at the end of the pipe too: the end is a read of nothing.
  return InstallCountingFfmpeg(folder, "exec 5>&1; while :; do n=$(dd bs=" + std::to_string(frameBytes) + " count=" +
                                           std::to_string(framesAtOnce) +
                                           " iflag=fullblock status=none | tee -a /dev/fd/5 | wc -c); "
                                           "[ \"$n\" -gt 0 ] || break; sleep " + pause + "; done");
}

void RestorePath(const std::string& path) { setenv("PATH", path.c_str(), 1); }

std::vector<uint8_t> FfmpegVideo(const std::string& file) { return ReadFileBytes(Kept(file, "video")); }

uint64_t FfmpegVideoBytes(const std::string& file) {
  struct stat info {};
  std::string kept = Kept(file, "video");
  return !kept.empty() && stat(kept.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

std::vector<int16_t> FfmpegSound(const std::string& file) {
  std::vector<uint8_t> bytes = ReadFileBytes(Kept(file, "audio"));
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return samples;
}

std::vector<std::string> FfmpegArgumentsSeen(const std::string& file) {
  return SplitLines(ReadFileText(Kept(file, "arguments")));
}
