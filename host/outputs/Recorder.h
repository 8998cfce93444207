// The recorder (--record, and Shift+F12 in the window): the show as a video with its
// sound, made by the ffmpeg program from the 320x200 screens and the samples piped to
// it. It is no back end: it sits beside whichever runs, takes every presented frame
// from the host's present and every rendered sample from the back end's sound side, on
// the show's thread, and hands them to a writer thread of its own.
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

// What goes down the pipe for each frame: the pixels as colour indices, then the colour
// table as 256 words 0xAARRGGBB in the machine's byte order (ffmpeg's pal8). A video
// gets the 320x200 screen and ffmpeg scales it; a GIF gets it scaled here, nearest
// pixel, to 640x480 (640x400 square), as no filter of ffmpeg keeps a frame's own colours.
struct PipeFrame {
  int Width, Height;
  size_t Bytes() const { return static_cast<size_t>(Width) * static_cast<size_t>(Height) + 1024; }
};
PipeFrame PipeFrameOf(const RecordFormat& format, Aspect shape);
// The screen and its colour table (6 bits a component) as that frame; out holds Bytes().
void PackFrame(PipeFrame frame, const uint8_t* screen, const uint8_t* dac, uint8_t* out);

// ffmpeg's filter that makes each screen pixel an exact block: nearest-neighbour
// scaling, which only repeats pixels, in whatever pixel format the frames have.
std::string ExactScaleFilter(PixelBlock block);
// The screen's colours as BT.709 (limited range, as the encoders write it), full
// chroma: done on the 320x200 screen, once a pixel rather than thirty times.
extern const char* const Bt709Filter;
// A recording's video filter: the colours, the exact blocks, then the chroma halved by
// averaging each 2x2 (yuv420p, what players take).
std::string VideoFilter(PixelBlock block);

// GIF delays are whole hundredths of a second, and browsers play anything under 2/100
// as 10/100: 2/100, 50 frames a second, is the fastest they honour.
constexpr int GifFramesPerSecond = 50;

// The program of that name on PATH (a plain file that may be run), as a path; empty
// when there is none.
std::string FindOnPath(const char* name, const char* path);

// The argument vector of the ffmpeg run: the pipe's frames at 70 a second on the first
// input, 48 kHz stereo 16-bit samples on the second (not for a GIF), written to output
// (a name that ffmpeg can never take for an option or a protocol). The inputs are
// named as the child will see them ("pipe:3").
std::vector<std::string> FfmpegArguments(const RecordFormat& format, Aspect shape, bool realTime,
                                         const std::string& videoInput, const std::string& audioInput,
                                         const std::string& output);

// The frames the writer may hold back, and the sound with them, when ffmpeg falls
// behind: five seconds (350 frames of 64,768 bytes, 22.7 MB). Headless the show then
// waits for ffmpeg; in the window the recording ends there, and the show goes on.
constexpr size_t RecorderQueueFrames = 5 * 70;

// Before any output is touched, for --record: a name ffmpeg can write (a known
// extension, not a folder, in a folder that takes the part file) and ffmpeg on PATH,
// or a clear line on standard error and exit code 2. Nothing is left behind.
void RecorderCheck(const HostOptions& options);
// Before the show starts: checks as RecorderCheck, makes the file's stand-in beside it
// (where a link to it leads) and starts ffmpeg, for --record. realTime: the frames come
// as they are shown (the window). With --record-from and --record-to only those
// retraces are recorded.
void RecorderStart(const HostOptions& options, bool realTime);
// Shift+F12 in the window: starts a recording into the current folder
// (xmasdemo-NNNN.mkv, the next free number) or stops the one under way; a line on
// standard error says which. A recording that cannot start says why; the show goes on.
void RecorderToggle(Aspect shape);
// Whether frames are being recorded now (the window's title says so).
bool Recording();
// The name ffmpeg writes under until the file is whole (in the file's folder), of the
// recording under way or the last one started.
const std::string& RecorderPartPath();
// Each presented frame, once, with the retrace it is shown at.
void RecorderFrame(uint32_t retrace, const uint8_t* screen, const uint8_t* dac);
// The sound as it was rendered, in order, with where its first frame is on the show's
// timeline of sound (frame N plays with retrace N x 70 / 48,000; a back end that plays
// ahead moves a song's sound back to its retrace, so that position may step back or on
// where a song begins). The recording's sound is the timeline's from its first frame's
// retrace: by its end, exactly the sound of its retraces (48,000 / 70 frames each, the
// fraction carried), to the sample. Sound later than a quarter of a second is filled
// with silence (no audio device), sound more than a second ahead of the picture is
// dropped, and sound that a later position replaces is never sent.
void RecorderSamples(const int16_t* stereo, size_t frames, uint64_t position);
// Ends the recordings: ffmpeg gets the end of both streams and finishes the file, which
// then takes its name, and this waits for every recording still being finished (a line
// on standard error says so when the wait is long or a signal ended the run, and a
// second signal abandons them: ffmpeg ended, no file left). False, with the reason on
// standard error and no file left, when a --record one failed.
bool RecorderFinish();

// Counts of the recording under way or the last one ended, for tests.
uint64_t RecordedFrames();
uint64_t RecordedSoundFrames();
