// Stand-ins for the ffmpeg program, for tests of the recorder: they keep the picture and
// the sound they are sent beside the file they were asked to write, and write that
// file, so that it takes its name as a real one would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the stand-in into folder/bin and puts that folder first on PATH; the PATH
// before is returned, for RestorePath. readVideo: how it reads the picture, a shell
// command with the pipe as its standard input and the kept copy as its output (the
// default takes it all as fast as it comes).
std::string InstallCountingFfmpeg(const std::string& folder, const std::string& readVideo = "cat");
// One that reads the picture slowly: framesAtOnce frames of frameBytes, then a pause of
// pause seconds, over and over.
std::string InstallSlowFfmpeg(const std::string& folder, size_t frameBytes, int framesAtOnce, const char* pause);
void RestorePath(const std::string& path);

// What the stand-in received for a recording to file (the run's part file beside it,
// by whatever process).
std::vector<uint8_t> FfmpegVideo(const std::string& file);
uint64_t FfmpegVideoBytes(const std::string& file);
std::vector<int16_t> FfmpegSound(const std::string& file);
// The arguments it was started with, one a line.
std::vector<std::string> FfmpegArgumentsSeen(const std::string& file);
