// The containers a recording can be made in, and how ffmpeg makes each.
#include "host/outputs/RecordFormat.h"

#include <cstring>

#include "platform/CaseFold.h"

namespace {

// x264 at its own default speed headless; in the window it must keep up with 70
// frames a second beside the show.
const char* const Mp4Encoding[] = {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
                                   "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", nullptr};
const char* const Mp4RealTime[] = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                                   "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", nullptr};
const char* const MkvEncoding[] = {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
                                   "-c:a", "flac", nullptr};
const char* const MkvRealTime[] = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                                   "-c:a", "flac", nullptr};
// VP9 is slow to encode: about 25 frames a second here headless, and only its
// real-time setting keeps up with the window.
const char* const WebmEncoding[] = {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1",
                                    "-tile-columns", "2", "-deadline", "good", "-cpu-used", "4", "-pix_fmt", "yuv420p",
                                    "-c:a", "libopus", "-b:a", "160k", nullptr};
const char* const WebmRealTime[] = {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1",
                                    "-tile-columns", "2", "-deadline", "realtime", "-cpu-used", "8", "-pix_fmt", "yuv420p",
                                    "-c:a", "libopus", "-b:a", "160k", nullptr};

const RecordFormat Formats[] = {
    {".mp4", "mp4", Mp4Encoding, Mp4RealTime},
    {".mkv", "matroska", MkvEncoding, MkvRealTime},
    {".webm", "webm", WebmEncoding, WebmRealTime},
};

}  // namespace

const RecordFormat* RecordFormatOf(const std::string& path) {
  for (const RecordFormat& format : Formats) {
    size_t length = std::strlen(format.Extension);
    if (path.size() <= length) continue;
    // A name that is only the extension (".mp4") or ends in a slash is no file name.
    std::string tail = path.substr(path.size() - length);
    bool same = true;
    for (size_t i = 0; i < length; ++i) {
      if (LowerCaseAscii(tail[i]) != format.Extension[i]) same = false;
    }
    if (same && path[path.size() - length - 1] != '/') return &format;
  }
  return nullptr;
}

