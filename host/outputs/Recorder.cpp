// The recorder. The show's thread hands over frames (the 8-bit screen and its colour
// table, 64,768 bytes) and samples into a bounded queue; a writer thread of each
// recording packs the frames for the pipe and keeps both of ffmpeg's pipes fed, writing
// to whichever one ffmpeg is ready to read, so that ffmpeg never waits for one stream
// while we wait for it to take the other. ffmpeg scales the 320x200 frames itself: the
// pipe carries 65 KB a frame instead of 5.8 MB of scaled RGB.
//
// When the queue is full, headless the show waits for ffmpeg (it then runs as fast as
// ffmpeg encodes); in the window the show never waits: the recording ends there, its
// writer finishes the file in the background, and the show goes on.
#include "host/outputs/Recorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "host/Signals.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/os/Os.h"

namespace {

constexpr size_t SoundQueueFrames = RecorderQueueFrames * PlayerSampleRate / RetracesPerSecond;
// How long sound that has not come (no audio device, a device slower than the clock)
// is waited for before silence takes its place: a quarter of a second.
constexpr uint64_t SoundSlack = PlayerSampleRate / 4;
// How far ahead of the picture sound is kept for it (a device faster than the clock):
// a second; what comes later than that is dropped.
constexpr uint64_t SoundKeptAhead = PlayerSampleRate;
// In the window the sound is played ahead in blocks, and a song's sound arrives up to a
// block (2,048 frames) after the retrace it belongs to, placed there by the back end:
// the sound that far behind the picture is held back from the file, because a song
// that begins may still replace it. Headless, sound comes in lockstep and goes at once.
constexpr uint64_t RealTimeHold = 4096;
// What is kept of the sound before the first frame: the window plays ahead, so the
// sound of the first frames may come before them.
constexpr uint64_t SoundBeforeFirstFrame = 2 * RealTimeHold;

struct FrameSlot {
  uint8_t Screen[VgaBytes];
  uint8_t Dac[768];
};

uint64_t SoundDue(uint64_t retraces) { return retraces * PlayerSampleRate / RetracesPerSecond; }

// One recording, from ffmpeg's start to the file taking its name.
struct Session {
  // Set before the writer starts, then only read.
  const RecordFormat* Format = nullptr;
  PipeFrame Frame{VgaWidth, VgaHeight};
  bool RealTime = false;
  bool Asked = false;     // --record: a failure is the run's exit code 2
  bool FromKey = false;   // Shift+F12: lines on standard error, its name claimed beforehand
  uint32_t From = 0, To = 0;
  bool HasTo = false;
  std::string FinalPath, PartPath;
  std::string Target;    // where FinalPath leads once every link is followed
  OsChild Child;
  OsWaker Wake;
  std::thread Writer;

  // Between the show's thread and the writer, under Lock.
  std::mutex Lock;
  std::condition_variable Changed;
  std::unique_ptr<FrameSlot[]> Slots;   // RecorderQueueFrames of them
  size_t Head = 0, Count = 0;
  std::vector<int16_t> WaitingSound;
  bool Closing = false;
  bool WriteFailed = false;
  std::string NothingRecorded;   // why no frame was, when none was
  // Written by the writer before Done, read once it has been joined.
  std::string Failure;
  std::atomic<bool> Done{false};
  // Set by the show's thread on a second signal while the file is finished: the writer
  // then ends ffmpeg at once.
  std::atomic<bool> Abandon{false};

  // The show's thread only.
  uint32_t FirstRetrace = 0;
  uint64_t Frames = 0;           // frames handed over
  uint64_t SoundSent = 0;        // sound frames handed over
  // Sound not yet sent, from frame AheadAt of the show's timeline of sound on.
  std::vector<int16_t> Ahead;
  uint64_t AheadAt = 0;
  bool Overflowed = false;

  // Where on the timeline the next frame of sound to send is.
  uint64_t Next() const { return SoundDue(FirstRetrace) + SoundSent; }
  uint64_t AheadEnd() const { return AheadAt + Ahead.size() / 2; }
};

Session* Current = nullptr;          // taking frames, or waiting for its first
std::string LastPartPath;            // of the recording under way or the last one
std::vector<Session*> Finishing;     // ended; their writers finish the files
bool AskedFailed = false;
uint64_t LastFrames = 0, LastSound = 0;

void Wake(Session& s) {
  s.Changed.notify_all();
  OsWake(s.Wake);
}

void SendSound(Session& s, const int16_t* stereo, size_t frames) {
  if (frames == 0) return;
  {
    std::lock_guard<std::mutex> hold(s.Lock);
    s.WaitingSound.insert(s.WaitingSound.end(), stereo, stereo + 2 * frames);
    if (s.RealTime && s.WaitingSound.size() > 2 * SoundQueueFrames) s.Overflowed = true;
  }
  Wake(s);
}

void SendSilence(Session& s, uint64_t frames) {
  static const int16_t Silence[2 * 4096] = {};
  while (frames > 0) {
    size_t chunk = frames < 4096 ? static_cast<size_t>(frames) : 4096;
    SendSound(s, Silence, chunk);
    frames -= chunk;
  }
}

// Forgets the kept sound before frame `at` of the timeline.
void DropKeptBefore(Session& s, uint64_t at) {
  if (s.Ahead.empty() || s.AheadAt >= at) return;
  uint64_t gone = std::min<uint64_t>(at - s.AheadAt, s.Ahead.size() / 2);
  s.Ahead.erase(s.Ahead.begin(), s.Ahead.begin() + static_cast<std::ptrdiff_t>(2 * gone));
  s.AheadAt += gone;
}

// Forgets the kept sound from frame `at` of the timeline on.
void DropKeptFrom(Session& s, uint64_t at) {
  if (s.AheadEnd() <= at) return;
  if (s.AheadAt >= at) {
    s.Ahead.clear();
  } else {
    s.Ahead.resize(static_cast<size_t>(2 * (at - s.AheadAt)));
  }
}

// Sends the sound of the timeline up to frame `until`, as far as it has come; silence
// where none will come (a gap before sound that has come) and, with fill, where none
// has come yet.
void SendUpTo(Session& s, uint64_t until, bool fill) {
  DropKeptBefore(s, s.Next());
  while (s.Next() < until) {
    const uint64_t next = s.Next();
    if (s.Ahead.empty() || s.AheadAt > next) {
      if (s.Ahead.empty() && !fill) return;
      const uint64_t gapEnd = s.Ahead.empty() ? until : std::min(s.AheadAt, until);
      SendSilence(s, gapEnd - next);
      s.SoundSent += gapEnd - next;
      continue;
    }
    const size_t now = static_cast<size_t>(std::min<uint64_t>(s.AheadEnd() - next, until - next));
    SendSound(s, s.Ahead.data(), now);
    s.Ahead.erase(s.Ahead.begin(), s.Ahead.begin() + static_cast<std::ptrdiff_t>(2 * now));
    s.AheadAt += now;
    s.SoundSent += now;
  }
}

// Hands over the sound that the frames so far have reached, and keeps the sound
// within reach of the picture.
void Settle(Session& s) {
  uint64_t due = SoundDue(s.FirstRetrace + s.Frames);
  const uint64_t start = SoundDue(s.FirstRetrace);
  if (s.RealTime) due = due > start + RealTimeHold ? due - RealTimeHold : start;
  SendUpTo(s, due, false);
  if (s.Next() + SoundSlack < due) SendUpTo(s, due - SoundSlack, true);
  DropKeptFrom(s, due + SoundKeptAhead);
}

// Writes what the pipe takes now; false when it has failed for good.
bool WriteSome(OsFile pipe, const uint8_t* bytes, size_t& done, size_t size) {
  size_t wrote = 0;
  OsError error = OsWrite(pipe, bytes + done, size - done, wrote);
  done += wrote;
  return !error || error.Kind == OsErrorKind::WouldBlock || error.Kind == OsErrorKind::Interrupted;
}

// Not started in a web page, which runs no program.
[[maybe_unused]] void WriterMain(Session* session) {
  Session& s = *session;
  // The host's interrupts go to the show's thread; a pipe that ffmpeg closed is a
  // failed write here.
  OsKeepInterruptsOffThisThread();
  std::vector<uint8_t> packed(s.Frame.Bytes());
  std::vector<int16_t> samples;
  bool video = false, sound = false, failed = false;
  size_t videoDone = 0, soundDone = 0;
  OsChildInput* videoPipe = &s.Child.Inputs[0];
  OsChildInput* audioPipe = s.Child.Inputs.size() > 1 ? &s.Child.Inputs[1] : nullptr;
  for (;;) {
    const FrameSlot* next = nullptr;
    {
      std::unique_lock<std::mutex> hold(s.Lock);
      if (!video && s.Count > 0) next = &s.Slots[s.Head];
      if (!sound && !s.WaitingSound.empty()) {
        samples.swap(s.WaitingSound);
        s.WaitingSound.clear();
        sound = audioPipe != nullptr;
        soundDone = 0;
      }
      if (next == nullptr && !video && !sound) {
        if (s.Closing) break;
        s.Changed.wait(hold);
        continue;
      }
    }
    if (next != nullptr) {
      // The show's thread writes only behind the slots still counted, this one among them.
      PackFrame(s.Frame, next->Screen, next->Dac, packed.data());
      {
        std::lock_guard<std::mutex> hold(s.Lock);
        s.Head = (s.Head + 1) % RecorderQueueFrames;
        --s.Count;
      }
      s.Changed.notify_all();   // a slot is free
      video = true;
      videoDone = 0;
    }
    OsFile files[2];
    bool ready[2] = {false, false};
    size_t count = 0;
    if (video) files[count++] = videoPipe->Ours;
    if (sound) files[count++] = audioPipe->Ours;
    OsError waited = OsWaitWritable(files, ready, count, s.Wake);
    if (s.Abandon.load(std::memory_order_relaxed) || (waited && waited.Kind != OsErrorKind::Interrupted)) {
      failed = true;
      break;
    }
    for (size_t i = 0; i < count; ++i) {
      if (!ready[i]) continue;
      if (files[i] == videoPipe->Ours) {
        if (!WriteSome(videoPipe->Ours, packed.data(), videoDone, packed.size())) failed = true;
        if (videoDone == packed.size()) video = false;
      } else {
        size_t bytes = samples.size() * sizeof(int16_t);
        if (!WriteSome(audioPipe->Ours, reinterpret_cast<const uint8_t*>(samples.data()), soundDone, bytes))
          failed = true;
        if (soundDone == bytes) sound = false;
      }
    }
    if (failed) break;
  }
  // The ends of both streams: ffmpeg finishes the file.
  for (OsChildInput& input : s.Child.Inputs) OsCloseChildInput(input);
  if (failed) {
    std::lock_guard<std::mutex> hold(s.Lock);
    s.WriteFailed = true;
  }
  s.Changed.notify_all();
  // ffmpeg finishes the file, unless the show's thread abandons it meanwhile: then it
  // is ended at once. A look every 100 ms.
  OsChildEnd end;
  OsError waited;
  bool abandoned = false;
  for (bool ended = false; !ended && !waited;) {
    if (s.Abandon.load(std::memory_order_relaxed)) {
      OsKillChild(s.Child);
      waited = OsWaitChild(s.Child, end);
      abandoned = true;
      break;
    }
    waited = OsWaitChildUntil(s.Child, end, OsMonotonicNow() + 100000000, ended);
  }
  std::string nothing;
  {
    std::lock_guard<std::mutex> hold(s.Lock);
    nothing = s.NothingRecorded;
  }
  if (abandoned) {
    s.Failure = "abandoned by a second signal";
  } else if (waited) {
    s.Failure = "ffmpeg could not be waited for: " + OsErrorText(waited);
  } else if (end.Signalled) {
    s.Failure = "ffmpeg was ended by signal " + std::to_string(end.Code);
  } else if (end.Code != 0) {
    s.Failure = "ffmpeg failed with exit code " + std::to_string(end.Code);
  } else if (failed) {
    s.Failure = "ffmpeg stopped reading";
  } else if (!nothing.empty()) {
    s.Failure = nothing;
  } else if (OsError renamed = OsRename(s.PartPath, s.Target)) {
    s.Failure = OsErrorText(renamed);
  }
  if (!s.Failure.empty()) {
    OsRemove(s.PartPath);
    if (s.FromKey) OsRemove(s.FinalPath);   // the name it had claimed
  }
  {
    std::lock_guard<std::mutex> hold(s.Lock);
    s.Done.store(true, std::memory_order_release);
  }
  s.Changed.notify_all();
}

std::string Seconds(uint64_t frames) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / RetracesPerSecond);
  return text;
}

// Waits for the writers of these recordings to finish their files. A run ended by a
// signal says at once that each is being finished and how to abandon it, any other
// once it has waited a second; a second signal meanwhile abandons them all: ffmpeg is
// ended at once and the part file removed.
void AwaitWriters(const std::vector<Session*>& sessions) {
  HostAwaitSecondSignal(true);
  const uint64_t start = OsMonotonicNow();
  bool abandoned = false;
  for (Session* s : sessions) {
    bool told = false;
    std::unique_lock<std::mutex> hold(s->Lock);
    while (!s->Done.load(std::memory_order_acquire)) {
      if (!abandoned && HostSecondSignal()) {
        abandoned = true;
        for (Session* each : sessions) {
          each->Abandon.store(true, std::memory_order_relaxed);
          OsWake(each->Wake);
        }
      }
      if (!told && !abandoned && (HostSignalExit() != 0 || OsMonotonicNow() - start >= 1000000000)) {
        std::fprintf(stderr, "xmasdemo: finishing the recording %s; Ctrl+C again abandons it\n",
                     s->FinalPath.c_str());
        told = true;
      }
      // A signal that lands on another thread wakes nobody here: a look every 100 ms.
      s->Changed.wait_for(hold, std::chrono::milliseconds(100));
    }
  }
  HostAwaitSecondSignal(false);
}

// After its writer has ended: says how it went, and forgets it.
void Report(Session* s) {
  if (!s->Done.load(std::memory_order_acquire)) AwaitWriters({s});
  if (s->Writer.joinable()) s->Writer.join();
  // Only now: the show's thread may wake the writer up to its very end.
  OsCloseWaker(s->Wake);
  if (!s->Failure.empty()) {
    std::fprintf(stderr, "xmasdemo: the recording %s was not written: %s\n", s->FinalPath.c_str(),
                 s->Failure.c_str());
    if (s->Asked) AskedFailed = true;
  }
  delete s;
}

void ReapFinished() {
  for (size_t i = 0; i < Finishing.size();) {
    if (Finishing[i]->Done.load(std::memory_order_acquire)) {
      Report(Finishing[i]);
      Finishing.erase(Finishing.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// The current recording takes no more frames: the sound to the sample of its last
// frame, and the writer told to finish. Headless the file is finished before this
// returns; in the window, in the background.
void EndCurrent(const std::string& nothingRecorded) {
  Session* s = Current;
  if (s == nullptr) return;
  Current = nullptr;
  if (s->Format->Sound && s->Frames > 0) SendUpTo(*s, SoundDue(s->FirstRetrace + s->Frames), true);
  s->Ahead.clear();
  LastFrames = s->Frames;
  LastSound = s->SoundSent;
  {
    std::lock_guard<std::mutex> hold(s->Lock);
    s->Closing = true;
    if (s->Frames == 0) s->NothingRecorded = nothingRecorded.empty() ? "no frame was shown" : nothingRecorded;
  }
  Wake(*s);
  if (s->RealTime) {
    Finishing.push_back(s);
  } else {
    Report(s);
  }
}

// In the window: ffmpeg has fallen the whole queue behind. The recording ends with
// what it has, and the show goes on without waiting.
void EndBehind(Session& s) {
  std::fprintf(stderr, "xmasdemo: ffmpeg fell %zu s behind, so the recording %s ends here, at %s; the show goes on\n",
               RecorderQueueFrames / RetracesPerSecond, s.FinalPath.c_str(), Seconds(s.Frames).c_str());
  EndCurrent("");
}

[[noreturn]] void CannotRecord(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "xmasdemo: cannot record to %s: %s\n", path.c_str(), what.c_str());
  Halt(2);
}

// Where a recording to path is written: where a link there leads.
[[maybe_unused]] std::string TargetOf(const std::string& path) {
  std::string target;
  if (OsResolveLinks(path, target)) target = path;
  return target;
}

// ffmpeg writes beside the file (where a link to it leads) under a short name of its
// own, so that any name the folder takes will do; only a finished file takes the name,
// replacing what was there. Made empty; false with error set when the folder refuses.
[[maybe_unused]] bool MakePart(const std::string& target, std::string& part, std::string& error) {
  OsFile file = NoOsFile;
  if (OsError made = OsCreateBeside(target, ".part", file, part)) {
    error = OsErrorText(made) + " (in " + OsFolderOf(target) + ")";
    return false;
  }
  OsClose(file);
  return true;
}

// What a recording to path needs before ffmpeg is started: ffmpeg on PATH, a name
// that is no folder, in a folder that takes the part file. False with error set
// ("no ffmpeg" for the first) when it is not so; nothing is left behind.
bool CheckSession(const std::string& path, std::string& ffmpeg, std::string& error) {
#ifdef __EMSCRIPTEN__
  // A web page starts no program (and the page never asks for a recording).
  (void)path, (void)ffmpeg;
  error = "a web page cannot run ffmpeg";
  return false;
#else
  ffmpeg = FindOnPath("ffmpeg", std::getenv("PATH"));
  if (ffmpeg.empty()) {
    error = "no ffmpeg";
    return false;
  }
  OsFileInfo info;
  if (!OsInfoOfPath(path, info) && info.Kind == OsFileKind::Folder) {
    error = "it is a folder";
    return false;
  }
  std::string part;
  if (!MakePart(TargetOf(path), part, error)) return false;
  OsRemove(part);
  return true;
#endif
}

// Starts ffmpeg for a recording to path; nullptr with error set when it cannot.
Session* StartSession(const std::string& path, const RecordFormat& format, Aspect shape, bool realTime,
                      std::string& error) {
  std::string ffmpeg;
  if (!CheckSession(path, ffmpeg, error)) return nullptr;
#ifdef __EMSCRIPTEN__
  (void)format, (void)shape, (void)realTime;
  return nullptr;
#else
  auto s = std::make_unique<Session>();
  s->Format = &format;
  s->Frame = PipeFrameOf(format, shape);
  s->RealTime = realTime;
  s->FinalPath = path;
  s->Target = TargetOf(path);
  if (!MakePart(s->Target, s->PartPath, error)) return nullptr;
  LastPartPath = s->PartPath;
  OsSpawnRequest request;
  request.Program = ffmpeg;
  request.Inputs = format.Sound ? 2 : 1;
  request.PipeBytes = 1 << 20;   // sixteen frames; fewer wake-ups
  if (OsError prepared = OsPrepareChild(request, s->Child)) {
    OsRemove(s->PartPath);
    error = OsErrorText(prepared);
    return nullptr;
  }
  auto inputName = [&](size_t i) {
    const OsChildInput& input = s->Child.Inputs[i];
    return input.Descriptor >= 0 ? "pipe:" + std::to_string(input.Descriptor) : "file:" + input.Path;
  };
  request.Arguments = FfmpegArguments(format, shape, realTime, inputName(0), format.Sound ? inputName(1) : "",
                                      s->PartPath);
  if (OsError waker = OsOpenWaker(s->Wake)) {
    for (OsChildInput& input : s->Child.Inputs) OsCloseChildInput(input);
    OsRemove(s->PartPath);
    error = OsErrorText(waker);
    return nullptr;
  }
  if (OsError started = OsStartChild(request, s->Child)) {
    OsCloseWaker(s->Wake);
    OsRemove(s->PartPath);
    error = "cannot start " + ffmpeg + ": " + OsErrorText(started);
    return nullptr;
  }
  // Memory that is not touched is not taken: the slots cost what the queue holds.
  s->Slots.reset(new FrameSlot[RecorderQueueFrames]);
  s->Writer = std::thread(WriterMain, s.get());
  return s.release();
#endif
}

void NoFfmpegLine(const char* what) {
  // Where the program's file has a name of its own (ffmpeg.exe), that is what to get.
  std::string file = OsProgramFileName("ffmpeg");
  if (file == "ffmpeg") {
    std::fprintf(stderr,
                 "xmasdemo: %s needs the ffmpeg program, and there is none on PATH "
                 "(on Debian: apt-get install ffmpeg)\n",
                 what);
  } else {
    std::fprintf(stderr, "xmasdemo: %s needs the ffmpeg program, and there is no %s on PATH\n", what, file.c_str());
  }
}

}  // namespace

PixelBlock CaptureBlock(Aspect shape) { return shape == Aspect::Square ? PixelBlock{5, 5} : PixelBlock{5, 6}; }

PipeFrame PipeFrameOf(const RecordFormat& format, Aspect shape) {
  if (format.Sound) return PipeFrame{VgaWidth, VgaHeight};
  return PipeFrame{2 * VgaWidth, shape == Aspect::Square ? 2 * VgaHeight : 480};
}

void PackFrame(PipeFrame frame, const uint8_t* screen, const uint8_t* dac, uint8_t* out) {
  uint32_t words[256];
  for (int i = 0; i < 256; ++i) {
    words[i] = 0xFF000000u;
    for (int c = 0; c < 3; ++c) words[i] |= static_cast<uint32_t>(ExpandColour(dac[i * 3 + c])) << (16 - 8 * c);
  }
  uint8_t* table = out + static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height);
  std::memcpy(table, words, sizeof words);
  if (frame.Width == VgaWidth && frame.Height == VgaHeight) {
    std::memcpy(out, screen, VgaBytes);
    return;
  }
  // ffmpeg's GIF encoder loses pixels of a colour that two entries of the table hold
  // (the show's tables have such twins): each colour goes by its first entry.
  uint8_t first[256];
  for (int i = 0; i < 256; ++i) {
    first[i] = static_cast<uint8_t>(i);
    for (int j = 0; j < i; ++j) {
      if (words[j] == words[i]) {
        first[i] = static_cast<uint8_t>(j);
        break;
      }
    }
  }
  const size_t width = static_cast<size_t>(frame.Width);
  for (int y = 0; y < frame.Height; ++y) {
    const uint8_t* source = screen + (y * VgaHeight / frame.Height) * VgaWidth;
    uint8_t* row = out + static_cast<size_t>(y) * width;
    if (y > 0 && (y - 1) * VgaHeight / frame.Height == y * VgaHeight / frame.Height) {
      std::memcpy(row, row - width, width);
      continue;
    }
    for (size_t x = 0; x < width; ++x) row[x] = first[source[x * VgaWidth / width]];
  }
}

std::string ExactScaleFilter(PixelBlock block) {
  return "scale=" + std::to_string(VgaWidth * block.Width) + ":" + std::to_string(VgaHeight * block.Height) +
         ":flags=neighbor";
}

// The palette's colours through RGB: swscale's own way from pal8 to YUV rounds
// coarser, by up to 3 in places.
const char* const Bt709Filter = "format=rgb24,scale=out_color_matrix=bt709:out_range=tv,format=yuv444p";

std::string VideoFilter(PixelBlock block) {
  // Converting the colours after scaling, thirty times the pixels, took twice the CPU
  // of this whole filter (31 s against 14 s for a whole show).
  return std::string(Bt709Filter) + "," + ExactScaleFilter(block) + ",scale=flags=area,format=yuv420p";
}

std::string FindOnPath(const char* name, const char* path) {
  std::string list = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::string file = OsProgramFileName(name);
  size_t start = 0;
  for (;;) {
    size_t end = list.find(OsPathListSeparator(), start);
    std::string folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry is the current folder.
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + file;
    if (OsIsProgramFile(candidate)) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

std::vector<std::string> FfmpegArguments(const RecordFormat& format, Aspect shape, bool realTime,
                                         const std::string& videoInput, const std::string& audioInput,
                                         const std::string& output) {
  PipeFrame frame = PipeFrameOf(format, shape);
  std::vector<std::string> arguments = {
      "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      "-f", "rawvideo", "-pix_fmt", "pal8",
      "-video_size", std::to_string(frame.Width) + "x" + std::to_string(frame.Height),
      "-framerate", std::to_string(RetracesPerSecond), "-thread_queue_size", "64",
      // ffmpeg opens its inputs one after the other, and would read seconds of each
      // to learn what it is: the other pipe would fill meanwhile. Raw streams say
      // what they are in these options.
      "-probesize", "32", "-analyzeduration", "0", "-i", videoInput};
  if (format.Sound) {
    for (const char* option : {"-f", "s16le", "-ar"}) arguments.push_back(option);
    arguments.push_back(std::to_string(PlayerSampleRate));
    for (const char* option : {"-ac", "2", "-thread_queue_size", "64", "-probesize", "32", "-analyzeduration", "0",
                               "-i"})
      arguments.push_back(option);
    arguments.push_back(audioInput);
    for (const char* option : {"-map", "0:v:0", "-map", "1:a:0"}) arguments.push_back(option);
  } else {
    for (const char* option : {"-map", "0:v:0"}) arguments.push_back(option);
  }
  arguments.push_back("-vf");
  if (format.Sound) {
    // BT.709 as the file says: players then show the palette's own colours.
    arguments.push_back(VideoFilter(CaptureBlock(shape)));
    for (const char* option : {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                               "-color_range", "tv"})
      arguments.push_back(option);
  } else {
    arguments.push_back("fps=" + std::to_string(GifFramesPerSecond));
  }
  for (const char* const* option = realTime ? format.RealTime : format.Encoding; *option != nullptr; ++option) {
    arguments.push_back(*option);
  }
  arguments.push_back("-f");
  arguments.push_back(format.Muxer);
  // The file protocol by name: a file called "-x.mp4" or "http:x.mp4" is still a file.
  arguments.push_back("file:" + output);
  return arguments;
}

namespace {

[[noreturn]] void CannotRecordAsked(const std::string& path, const std::string& error) {
  if (error == "no ffmpeg") {
    NoFfmpegLine("--record");
    Halt(2);
  }
  CannotRecord(path, error);
}

}  // namespace

void RecorderCheck(const HostOptions& options) {
  if (Current != nullptr || options.RecordFile.empty()) return;
  const RecordFormat* format = RecordFormatOf(options.RecordFile);
  if (format == nullptr) CannotRecord(options.RecordFile, std::string("not a ") + RecordExtensions + " file");
  std::string ffmpeg, error;
  if (!CheckSession(options.RecordFile, ffmpeg, error)) CannotRecordAsked(options.RecordFile, error);
}

void RecorderStart(const HostOptions& options, bool realTime) {
  if (Current != nullptr || options.RecordFile.empty()) return;
  RecorderCheck(options);
  std::string error;
  Session* s = StartSession(options.RecordFile, *RecordFormatOf(options.RecordFile), options.Shape, realTime, error);
  if (s == nullptr) CannotRecordAsked(options.RecordFile, error);
  s->Asked = true;
  s->From = options.RecordFrom;
  s->HasTo = options.HaveRecordTo;
  s->To = options.RecordTo;
  Current = s;
  AskedFailed = false;
}

void RecorderToggle(Aspect shape) {
  ReapFinished();
  if (Current != nullptr) {
    std::fprintf(stderr, "xmasdemo: recording stopped: %s (%s)\n", Current->FinalPath.c_str(),
                 Seconds(Current->Frames).c_str());
    EndCurrent("");
    return;
  }
  std::string folder = OsCurrentFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "xmasdemo: no recording: the current folder is unknown\n");
    return;
  }
  if (FindOnPath("ffmpeg", std::getenv("PATH")).empty()) {
    NoFfmpegLine("recording");
    return;
  }
  // A name of its own, claimed now: an earlier recording is never written over, and
  // the file takes it once it is whole.
  std::string path, error;
  for (int number = 1; number <= 9999 && path.empty() && error.empty(); ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "xmasdemo-%04d.mkv", number);
    OsFile file = NoOsFile;
    OsError made = OsCreate(folder + "/" + name, OsCreateMode::New, file);
    if (!made) {
      OsClose(file);
      path = folder + "/" + name;
    } else if (made.Kind != OsErrorKind::Exists) {
      error = OsErrorText(made);
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "xmasdemo: no recording in %s: %s\n", folder.c_str(),
                 error.empty() ? "xmasdemo-0001.mkv to xmasdemo-9999.mkv are all taken" : error.c_str());
    return;
  }
  Session* s = StartSession(path, *RecordFormatOf(path), shape, true, error);
  if (s == nullptr) {
    OsRemove(path);
    std::fprintf(stderr, "xmasdemo: no recording to %s: %s\n", path.c_str(), error.c_str());
    return;
  }
  s->FromKey = true;
  Current = s;
  std::fprintf(stderr, "xmasdemo: recording to %s (Shift+F12 stops)\n", path.c_str());
}

bool Recording() { return Current != nullptr && (Current->Frames > 0 || Current->From == 0); }

const std::string& RecorderPartPath() { return LastPartPath; }

void RecorderFrame(uint32_t retrace, const uint8_t* screen, const uint8_t* dac) {
  if (!Finishing.empty()) ReapFinished();
  Session* s = Current;
  if (s == nullptr) return;
  if (s->Frames == 0 && retrace < s->From) return;
  if (s->HasTo && retrace >= s->To) {
    EndCurrent("");
    return;
  }
  if (s->Overflowed) {
    EndBehind(*s);
    return;
  }
  if (s->Frames == 0) s->FirstRetrace = retrace;
  for (;;) {
    bool failed = false;
    {
      std::unique_lock<std::mutex> hold(s->Lock);
      if (s->Count < RecorderQueueFrames && !s->WriteFailed) {
        FrameSlot& slot = s->Slots[(s->Head + s->Count) % RecorderQueueFrames];
        std::memcpy(slot.Screen, screen, VgaBytes);
        std::memcpy(slot.Dac, dac, sizeof slot.Dac);
        ++s->Count;
        break;
      }
      failed = s->WriteFailed;
      if (!failed && s->RealTime) s->Overflowed = true;
      if (!failed && !s->RealTime) s->Changed.wait_for(hold, std::chrono::milliseconds(100));
    }
    if (s->Overflowed) {
      EndBehind(*s);
      return;
    }
    if (failed) {
      // ffmpeg has gone: the end says why.
      if (s->Asked) Halt(2);
      EndCurrent("");
      return;
    }
    HostHaltOnSignal();
  }
  Wake(*s);
  ++s->Frames;
  if (s->Format->Sound) Settle(*s);
}

void RecorderSamples(const int16_t* stereo, size_t frames, uint64_t position) {
  Session* s = Current;
  if (s == nullptr || !s->Format->Sound || frames == 0) return;
  // A song began and its sound belongs earlier: it replaces what was kept from there.
  DropKeptFrom(*s, position);
  if (s->Ahead.empty()) {
    s->AheadAt = position;
  } else if (position > s->AheadEnd()) {
    // A song that belongs later: silence until it, as far as the kept sound may reach.
    uint64_t gap = position - s->AheadEnd();
    if (gap > SoundKeptAhead) {
      s->Ahead.clear();
      s->AheadAt = position;
    } else {
      s->Ahead.insert(s->Ahead.end(), static_cast<size_t>(2 * gap), int16_t{0});
    }
  }
  s->Ahead.insert(s->Ahead.end(), stereo, stereo + 2 * frames);
  if (s->Frames == 0) {
    // No picture yet: only the latest sound is kept, for the first frames.
    if (s->AheadEnd() > s->AheadAt + SoundBeforeFirstFrame) {
      DropKeptBefore(*s, s->AheadEnd() - SoundBeforeFirstFrame);
    }
    return;
  }
  Settle(*s);
}

bool RecorderFinish() {
  if (Current != nullptr) {
    std::string nothing;
    if (Current->Frames == 0 && Current->From > 0) {
      nothing = "the run ended at frame " + std::to_string(RetraceCount()) + ", before --record-from " +
                std::to_string(Current->From);
    }
    EndCurrent(nothing);
  }
  // Every file whole before the program ends.
  AwaitWriters(Finishing);
  for (Session* s : Finishing) Report(s);
  Finishing.clear();
  bool fine = !AskedFailed;
  AskedFailed = false;
  return fine;
}

uint64_t RecordedFrames() { return Current != nullptr ? Current->Frames : LastFrames; }
uint64_t RecordedSoundFrames() { return Current != nullptr ? Current->SoundSent : LastSound; }
