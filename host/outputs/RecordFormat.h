// The containers of --record, by the file's extension: plain data, so that the options
// can check a name without anything that starts a process.
#pragma once

#include <string>

// A container and its codecs, chosen by the file's extension.
struct RecordFormat {
  const char* Extension;         // with the dot, lower case
  const char* Muxer;             // ffmpeg's -f
  const char* const* Encoding;   // ffmpeg's output options, nullptr-terminated
  const char* const* RealTime;   // the same for a recording made as the show plays
  bool Sound;                    // false: the picture alone (a GIF)
};

// The format for a file name (the extension in any case), nullptr when none fits.
const RecordFormat* RecordFormatOf(const std::string& path);
// The extensions a recording may have, for messages: ".mp4, .mkv, .webm or .gif".
extern const char* const RecordExtensions;
