// A stand-in for the ffmpeg program, for tests of the recorder: it counts the bytes of
// the picture it is sent and keeps the sound, beside the file it was asked to write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the stand-in into folder/bin and puts that folder first on PATH; the PATH
// before is returned, for RestorePath.
std::string InstallCountingFfmpeg(const std::string& folder);
void RestorePath(const std::string& path);

// What the stand-in received for a recording to file (made by this process).
uint64_t FfmpegVideoBytes(const std::string& file);
std::vector<int16_t> FfmpegSound(const std::string& file);
