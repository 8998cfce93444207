// The containers a recording can be made in, and how ffmpeg makes each.
#include "host/outputs/RecordFormat.h"

#include <cstring>

#include "platform/CaseFold.h"

namespace {

// Headless, x264 at a good speed in little memory: at 1600x1200 each frame x264 holds
// costs it 5 to 10 MB, and by default it holds near a hundred (frame threads from the
// number of cores, 40 frames of look-ahead), 900 MB here. Four frame threads, two
// frames of look-ahead, one reference and no B-frame keep ffmpeg near 185 MB. The
// look-ahead gets a thread of its own (sync-lookahead=1, one frame more): in ffmpeg's
// thread, beside the filter, it held the encoder back. Weighted prediction (for the
// fades) would cost each thread a plane of its own, 11 MB in all, for a file 11%
// smaller: the threads are worth more. ffmpeg gives the filter as many threads.
const char* const Mp4Encoding[] = {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-threads", "4",
                                   "-x264-params", "rc-lookahead=2:sync-lookahead=1:ref=1:bframes=0:weightp=0",
                                   "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", nullptr};
const char* const Mp4RealTime[] = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                                   "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", nullptr};
const char* const MkvEncoding[] = {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-threads", "4",
                                   "-x264-params", "rc-lookahead=2:sync-lookahead=1:ref=1:bframes=0:weightp=0",
                                   "-c:a", "flac", nullptr};
const char* const MkvRealTime[] = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                                   "-c:a", "flac", nullptr};
// VP9 is slow to encode: about 25 frames a second here headless, and only its
// real-time setting keeps up with the window.
const char* const WebmEncoding[] = {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1",
                                    "-tile-columns", "2", "-deadline", "good", "-cpu-used", "4",
                                    "-c:a", "libopus", "-b:a", "160k", nullptr};
const char* const WebmRealTime[] = {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1",
                                    "-tile-columns", "2", "-deadline", "realtime", "-cpu-used", "8",
                                    "-c:a", "libopus", "-b:a", "160k", nullptr};
// The frames come with their own colour tables, which the encoder writes as each
// frame's palette; ffmpeg keeps one for the whole file where they agree. Looping.
const char* const GifEncoding[] = {"-c:v", "gif", "-loop", "0", nullptr};

const RecordFormat Formats[] = {
    {".mp4", "mp4", Mp4Encoding, Mp4RealTime, true},
    {".mkv", "matroska", MkvEncoding, MkvRealTime, true},
    {".webm", "webm", WebmEncoding, WebmRealTime, true},
    {".gif", "gif", GifEncoding, GifEncoding, false},
};

}  // namespace

const char* const RecordExtensions = ".mp4, .mkv, .webm or .gif";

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

