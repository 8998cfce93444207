// The recorder. The show's thread hands over frames (the 8-bit screen and its colour
// table, 65 KB) and samples; a writer thread of its own scales the frames and keeps
// both of ffmpeg's pipes fed, writing to whichever one ffmpeg is ready to read, so
// that ffmpeg never waits for one stream while we wait for it to take the other.
// Frames queue in a fixed number of slots: when ffmpeg falls behind, the show waits
// for it (headless, that is as fast as it encodes).
#include "host/outputs/Recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/backends/Sound.h"
#include "host/Signals.h"
#include "platform/os/Os.h"

namespace {

constexpr int VideoDescriptor = 3;
constexpr int AudioDescriptor = 4;
constexpr size_t FrameSlots = 64;
// How far the sound may run ahead of or behind the picture before it is cut or
// filled: a quarter of a second.
constexpr uint64_t SoundSlack = PlayerSampleRate / 4;

struct FrameSlot {
  uint8_t Screen[VgaBytes];
  uint8_t Dac[768];
};

// Between the show's thread and the writer, under Lock.
std::mutex Lock;
std::condition_variable Changed;
std::vector<FrameSlot> Slots;
size_t SlotHead = 0, SlotCount = 0;
std::vector<int16_t> WaitingSound;
bool Closing = false;
bool WriteFailed = false;

// The show's thread only.
bool Active = false;
const RecordFormat* Format = nullptr;
PixelBlock Pixels{5, 6};
std::string FinalPath, PartPath;
OsChild Child;
OsFile VideoPipe = NoOsFile, AudioPipe = NoOsFile;
OsWaker Wake;
std::thread Writer;
uint64_t Frames = 0;           // frames handed over
uint64_t SoundSent = 0;        // sound frames handed over
std::vector<int16_t> Ahead;    // sound not yet due: the picture has not reached it
uint64_t FinishedFrames = 0, FinishedSound = 0;

uint64_t SoundDue(uint64_t frames) { return frames * PlayerSampleRate / RetracesPerSecond; }

void WakeWriter() {
  Changed.notify_all();
  OsWake(Wake);
}

void SendSound(const int16_t* stereo, size_t frames) {
  if (frames == 0) return;
  {
    std::lock_guard<std::mutex> hold(Lock);
    WaitingSound.insert(WaitingSound.end(), stereo, stereo + 2 * frames);
  }
  WakeWriter();
}

void SendSilence(uint64_t frames) {
  while (frames > 0) {
    size_t chunk = frames < SilenceFrames ? static_cast<size_t>(frames) : SilenceFrames;
    SendSound(Silence, chunk);
    frames -= chunk;
  }
}

// Hands over the sound that the frames so far have reached, and keeps the sound
// within the slack of the picture.
void Settle() {
  uint64_t due = SoundDue(Frames);
  size_t ahead = Ahead.size() / 2;
  if (SoundSent < due && ahead > 0) {
    size_t now = static_cast<size_t>(std::min<uint64_t>(ahead, due - SoundSent));
    SendSound(Ahead.data(), now);
    Ahead.erase(Ahead.begin(), Ahead.begin() + static_cast<std::ptrdiff_t>(2 * now));
    SoundSent += now;
    ahead -= now;
  }
  if (ahead > SoundSlack) {
    Ahead.erase(Ahead.begin(), Ahead.begin() + static_cast<std::ptrdiff_t>(2 * (ahead - SoundSlack)));
  }
  if (SoundSent + SoundSlack < due) {
    SendSilence(due - SoundSlack - SoundSent);
    SoundSent = due - SoundSlack;
  }
}

// As much as the pipe takes now; false when it failed.
bool WriteSome(OsFile pipe, const uint8_t* bytes, size_t& done, size_t size) {
  size_t wrote = 0;
  OsError error = OsWrite(pipe, bytes + done, size - done, wrote);
  done += wrote;
  return !error || error.Kind == OsErrorKind::WouldBlock;
}

[[maybe_unused]] void WriterMain() {
  // The host's signals go to the show's thread; a pipe that ffmpeg closed is a
  // failed write here, not a signal.
  OsKeepInterruptsOffThisThread();

  const size_t frameBytes = static_cast<size_t>(VgaWidth * Pixels.Width) * static_cast<size_t>(VgaHeight * Pixels.Height) * 3;
  std::vector<uint8_t> rgb(frameBytes);
  FrameSlot frame;
  bool video = false, sound = false;
  size_t videoDone = 0, soundDone = 0;
  std::vector<int16_t> samples;
  bool failed = false;
  for (;;) {
    bool took = false;
    {
      std::unique_lock<std::mutex> hold(Lock);
      if (!video && SlotCount > 0) {
        std::memcpy(&frame, &Slots[SlotHead], sizeof frame);
        SlotHead = (SlotHead + 1) % FrameSlots;
        --SlotCount;
        took = true;
      }
      if (!sound && !WaitingSound.empty()) {
        samples.swap(WaitingSound);
        WaitingSound.clear();
        sound = true;
        soundDone = 0;
      }
      if (!took && !video && !sound) {
        if (Closing) break;
        Changed.wait(hold);
        continue;
      }
    }
    if (took) {
      Changed.notify_all();   // a slot is free
      ScaleToRgb(frame.Screen, frame.Dac, Pixels, rgb.data());
      video = true;
      videoDone = 0;
    }
    OsFile pipes[2];
    bool ready[2] = {false, false};
    size_t count = 0;
    if (video) pipes[count++] = VideoPipe;
    if (sound) pipes[count++] = AudioPipe;
    if (OsError error = OsWaitWritable(pipes, ready, count, Wake)) {
      if (error.Kind == OsErrorKind::Interrupted) continue;
      failed = true;
      break;
    }
    for (size_t i = 0; i < count; ++i) {
      if (!ready[i]) continue;
      if (pipes[i] == VideoPipe) {
        if (!WriteSome(VideoPipe, rgb.data(), videoDone, rgb.size())) failed = true;
        if (videoDone == rgb.size()) video = false;
      } else {
        size_t bytes = samples.size() * sizeof(int16_t);
        if (!WriteSome(AudioPipe, reinterpret_cast<const uint8_t*>(samples.data()), soundDone, bytes)) failed = true;
        if (soundDone == bytes) sound = false;
      }
    }
    if (failed) break;
  }
  // The ends of both streams: ffmpeg finishes the file.
  for (OsChildInput& input : Child.Inputs) OsCloseChildInput(input);
  VideoPipe = AudioPipe = NoOsFile;
  if (failed) {
    std::lock_guard<std::mutex> hold(Lock);
    WriteFailed = true;
  }
  Changed.notify_all();
}

[[noreturn]] void CannotRecord(const std::string& what) {
  std::fprintf(stderr, "xmasdemo: cannot record to %s: %s\n", FinalPath.c_str(), what.c_str());
  Halt(2);
}

std::string Ffmpeg;

}  // namespace

PixelBlock CaptureBlock(Aspect shape) { return shape == Aspect::Square ? PixelBlock{5, 5} : PixelBlock{5, 6}; }

void ScaleToRgb(const uint8_t* screen, const uint8_t* dac, PixelBlock block, uint8_t* rgb) {
  uint8_t colours[256][3];
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) colours[i][c] = ExpandColour(dac[i * 3 + c]);
  }
  const size_t rowBytes = static_cast<size_t>(VgaWidth * block.Width) * 3;
  for (int y = 0; y < VgaHeight; ++y) {
    uint8_t* row = rgb + static_cast<size_t>(y * block.Height) * rowBytes;
    uint8_t* out = row;
    for (int x = 0; x < VgaWidth; ++x) {
      const uint8_t* colour = colours[screen[y * VgaWidth + x]];
      for (int i = 0; i < block.Width; ++i) {
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out += 3;
      }
    }
    for (int i = 1; i < block.Height; ++i) std::memcpy(row + static_cast<size_t>(i) * rowBytes, row, rowBytes);
  }
}

std::string FindOnPath(const char* name, const char* path) {
  const char separator = OsPathListSeparator();
  std::string list = path != nullptr ? path : std::string("/usr/local/bin") + separator + "/usr/bin" + separator + "/bin";
  const std::string file = OsProgramFileName(name);
  size_t start = 0;
  for (;;) {
    size_t end = list.find(separator, start);
    std::string folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + file;
    if (OsIsProgramFile(candidate)) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

std::vector<std::string> FfmpegArguments(const RecordFormat& format, int width, int height, bool realTime,
                                         const std::string& output) {
  std::vector<std::string> arguments = {
      "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", std::to_string(width) + "x" + std::to_string(height),
      // A few frames queued in ffmpeg (each 5.8 MB); the show's own queue holds more, as
      // its 65 KB screens.
      "-framerate", std::to_string(RetracesPerSecond), "-thread_queue_size", "8",
      // ffmpeg opens its inputs one after the other, and would read seconds of each
      // to learn what it is: the other pipe would fill meanwhile. Raw streams say
      // what they are in these options.
      "-probesize", "32", "-analyzeduration", "0", "-i", "pipe:" + std::to_string(VideoDescriptor),
      "-f", "s16le", "-ar", std::to_string(PlayerSampleRate), "-ac", "2", "-thread_queue_size", "64",
      "-probesize", "32", "-analyzeduration", "0", "-i", "pipe:" + std::to_string(AudioDescriptor),
      "-map", "0:v:0", "-map", "1:a:0"};
  for (const char* const* option = realTime ? format.RealTime : format.Encoding; *option != nullptr; ++option) {
    arguments.push_back(*option);
  }
  arguments.push_back("-f");
  arguments.push_back(format.Muxer);
  // The file protocol by name: a file called "-x.mp4" or "http:x.mp4" is still a file.
  arguments.push_back("file:" + output);
  return arguments;
}

void RecorderStart(const HostOptions& options, bool realTime) {
  if (Active || options.RecordFile.empty()) return;
  FinalPath = options.RecordFile;
  Format = RecordFormatOf(FinalPath);
  if (Format == nullptr) CannotRecord("not a .mp4, .mkv or .webm file");
#ifdef __EMSCRIPTEN__
  // A web page starts no program (and the page never asks for a recording).
  (void)realTime;
  CannotRecord("a web page cannot run ffmpeg");
#else
  Ffmpeg = FindOnPath("ffmpeg", std::getenv("PATH"));
  if (Ffmpeg.empty()) {
    std::fprintf(stderr,
                 "xmasdemo: --record needs the ffmpeg program, and there is none on PATH "
                 "(on Debian: apt-get install ffmpeg)\n");
    Halt(2);
  }
  OsFileInfo info;
  if (!OsInfoOfPath(FinalPath, info) && info.Kind == OsFileKind::Folder) CannotRecord("it is a folder");
  // ffmpeg writes beside it under another name; only a finished file takes the name.
  PartPath = FinalPath + "." + std::to_string(OsProcessId()) + ".part";
  OsFile part = NoOsFile;
  if (OsError error = OsCreate(PartPath, OsCreateMode::Truncate, part))
    CannotRecord(OsErrorText(error) + " (in " + OsFolderOf(FinalPath) + ")");
  OsClose(part);

  Pixels = CaptureBlock(options.Shape);
  OsSpawnRequest request;
  request.Program = Ffmpeg;
  request.Inputs = 2;
  request.PipeBytes = 1 << 20;   // fewer wake-ups; the default is fine too
  if (OsError error = OsPrepareChild(request, Child)) CannotRecord(OsErrorText(error));
  if (OsError error = OsOpenWaker(Wake)) {
    for (OsChildInput& input : Child.Inputs) OsCloseChildInput(input);
    CannotRecord(OsErrorText(error));
  }
  request.Arguments = FfmpegArguments(*Format, VgaWidth * Pixels.Width, VgaHeight * Pixels.Height, realTime, PartPath);
  if (OsError error = OsStartChild(request, Child)) {
    OsRemove(PartPath);
    OsCloseWaker(Wake);
    CannotRecord("cannot start " + Ffmpeg + ": " + OsErrorText(error));
  }
  VideoPipe = Child.Inputs[0].Ours;
  AudioPipe = Child.Inputs[1].Ours;

  Slots.assign(FrameSlots, FrameSlot{});
  SlotHead = SlotCount = 0;
  WaitingSound.clear();
  Closing = false;
  WriteFailed = false;
  Frames = SoundSent = 0;
  Ahead.clear();
  Active = true;
  Writer = std::thread(WriterMain);
#endif
}

bool Recording() { return Active; }

void RecorderFrame(const uint8_t* screen, const uint8_t* dac) {
  if (!Active) return;
  for (;;) {
    bool failed = false;
    {
      std::unique_lock<std::mutex> hold(Lock);
      if (SlotCount < FrameSlots && !WriteFailed) {
        FrameSlot& slot = Slots[(SlotHead + SlotCount) % FrameSlots];
        std::memcpy(slot.Screen, screen, VgaBytes);
        std::memcpy(slot.Dac, dac, sizeof slot.Dac);
        ++SlotCount;
        break;
      }
      failed = WriteFailed;
      if (!failed) Changed.wait_for(hold, std::chrono::milliseconds(100));
    }
    // ffmpeg has gone: the end says why.
    if (failed) Halt(2);
    HostHaltOnSignal();
  }
  WakeWriter();
  ++Frames;
  Settle();
}

void RecorderSamples(const int16_t* stereo, size_t frames) {
  // Sound from before the first frame belongs to no picture.
  if (!Active || Frames == 0) return;
  Ahead.insert(Ahead.end(), stereo, stereo + 2 * frames);
  Settle();
}

bool RecorderFinish() {
  if (!Active) return true;
  Active = false;
  // The sound to the sample of the last frame.
  uint64_t due = SoundDue(Frames);
  size_t ahead = Ahead.size() / 2;
  if (SoundSent < due) {
    size_t now = static_cast<size_t>(std::min<uint64_t>(ahead, due - SoundSent));
    SendSound(Ahead.data(), now);
    SoundSent += now;
    SendSilence(due - SoundSent);
    SoundSent = due;
  }
  Ahead.clear();
  {
    std::lock_guard<std::mutex> hold(Lock);
    Closing = true;
  }
  WakeWriter();
  Writer.join();
  OsCloseWaker(Wake);
  OsChildEnd end;
  OsError waited = OsWaitChild(Child, end);
  FinishedFrames = Frames;
  FinishedSound = SoundSent;
  std::string failure;
  if (waited) {
    failure = "ffmpeg could not be waited for: " + OsErrorText(waited);
  } else if (end.Signalled) {
    failure = "ffmpeg was ended by signal " + std::to_string(end.Code);
  } else if (end.Code != 0) {
    failure = "ffmpeg failed with exit code " + std::to_string(end.Code);
  } else if (WriteFailed) {
    failure = "ffmpeg stopped reading";
  } else if (Frames == 0) {
    failure = "no frame was shown";
  } else if (OsError error = OsRename(PartPath, FinalPath)) {
    failure = OsErrorText(error);
  }
  if (failure.empty()) return true;
  OsRemove(PartPath);
  std::fprintf(stderr, "xmasdemo: the recording %s was not written: %s\n", FinalPath.c_str(), failure.c_str());
  return false;
}

uint64_t RecordedFrames() { return Active ? Frames : FinishedFrames; }
uint64_t RecordedSoundFrames() { return Active ? SoundSent : FinishedSound; }
