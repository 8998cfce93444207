// The recorder (--record): the show as a video with its sound, made by the ffmpeg
// program from raw frames and samples piped to it. It is no back end: it sits beside
// whichever runs, takes every presented frame from the host's present and every
// rendered sample from the back end's sound side, on the show's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/Options.h"
#include "host/outputs/RecordFormat.h"
#include "platform/backends/ScreenView.h"

// The size of one screen pixel in recordings and screenshots: 5x6 (1600x1200, exact
// 4:3) or, with square pixels, 5x5 (1600x1000).
PixelBlock CaptureBlock(Aspect shape);

// The screen through the colour table as 8-bit RGB, each pixel a block: rows of
// 320 * block.Width * 3 bytes, 200 * block.Height of them.
void ScaleToRgb(const uint8_t* screen, const uint8_t* dac, PixelBlock block, uint8_t* rgb);

// The program of that name on PATH (an executable regular file), as a path; empty
// when there is none.
std::string FindOnPath(const char* name, const char* path);

// The argument vector of the ffmpeg run: raw RGB frames of width x height at 70 a
// second on descriptor 3, 48 kHz stereo 16-bit samples on descriptor 4, written to
// output (a name that ffmpeg can never take for an option or a protocol).
std::vector<std::string> FfmpegArguments(const RecordFormat& format, int width, int height,
                                         bool realTime, const std::string& output);

// Before the show starts: finds ffmpeg, makes the file's stand-in beside it and starts
// ffmpeg. A missing ffmpeg or an unwritable folder is a clear line on standard error
// and exit code 2. realTime: the frames come as they are shown (the window).
void RecorderStart(const HostOptions& options, bool realTime);
bool Recording();
// Each presented frame, once.
void RecorderFrame(const uint8_t* screen, const uint8_t* dac);
// The sound as it was rendered, in order. The recording's sound follows its frames:
// by its end, exactly 48,000 / 70 frames of sound for each frame of picture, to the
// sample; sound that runs more than a quarter of a second ahead of or behind the
// picture (a show held up, a pause, no audio device) is dropped or filled with silence.
void RecorderSamples(const int16_t* stereo, size_t frames);
// Ends the recording: ffmpeg gets the end of both streams and finishes the file, which
// then takes its name. False, with the reason on standard error and no file left, when
// ffmpeg failed. Nothing when not recording.
bool RecorderFinish();

// Counts of the recording under way or just finished, for tests.
uint64_t RecordedFrames();
uint64_t RecordedSoundFrames();
