// Start-up of the host: the command line, the data directory, the trace, the back end
// and the simulated machine. The host's own policy (scripted keys, signals, snapshots,
// the WAV, the frame times, the recording, the watchdog) sits in a table that wraps
// the chosen back end's, once for all of them, so the machine knows nothing of options
// and a back end nothing of the host.
#include "host/Host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/OutputStream.h"
#include "host/DataFolder.h"
#include "host/Outputs.h"
#include "host/Signals.h"
#include "platform/backends/Sound.h"
#include "platform/os/Os.h"
#include "host/outputs/FrameTimes.h"
#include "host/outputs/Recorder.h"
#include "host/outputs/Snapshot.h"
#include "host/outputs/Wav.h"
#include "host/ScriptedKeys.h"
#include "platform/Trace.h"

#ifndef XMAS_VERSION
#define XMAS_VERSION "0"
#endif

namespace {

HostOptions TheOptions;
const HostBackEnd* ChosenHost = nullptr;
const BackEnd* Chosen = &NullBackEnd;
bool KeepingSound = false;
// Which snapshots have been written; one whose frame the run never reached is a file
// the user asked for and does not get.
std::vector<bool> SnapshotTaken;

void ReportSnapshotsNotTaken() {
  for (size_t i = 0; i < SnapshotTaken.size() && i < TheOptions.Snapshots.size(); ++i) {
    if (SnapshotTaken[i]) continue;
    const Snapshot& shot = TheOptions.Snapshots[i];
    std::fprintf(stderr, "xmasdemo: no snapshot %s: the run ended at frame %u, before frame %u\n",
                 shot.File.c_str(), static_cast<unsigned>(RetraceCount()), static_cast<unsigned>(shot.Frame));
    HaltFailed(2);
  }
  SnapshotTaken.clear();
}

// What the back end played (or rendered) since last asked, into the WAV file as it was
// played and into the recording where the show's timeline has it; frames it had no room
// for become silence there.
void TakeSound() {
  if (!KeepingSound || ChosenHost == nullptr || ChosenHost->TakeSound == nullptr) return;
  constexpr size_t Chunk = SilenceFrames;
  static int16_t samples[2 * Chunk];
  for (;;) {
    uint64_t dropped = 0, position = 0;
    size_t taken = ChosenHost->TakeSound(samples, Chunk, dropped, position);
    if (taken == 0 && dropped == 0) return;
    WavAppend(samples, taken);
    RecorderSamples(samples, taken, position);
    position += taken;
    while (dropped > 0) {
      size_t part = dropped < Chunk ? static_cast<size_t>(dropped) : Chunk;
      WavAppend(Silence, part);
      RecorderSamples(Silence, part, position);
      position += part;
      dropped -= part;
    }
  }
}

// The chosen back end with the options' policy around it: a signal is acted on before
// the back end sleeps or fetches events; a snapshot is taken as its retrace begins,
// before the frame is shown; the recorder takes each frame shown and the frame times
// note it; the watchdog acts as a retrace ends, then the scripted keys of that retrace
// are typed and the sound it made goes to the files. The files are finished once the
// back end has let go of its devices (its audio closed, so nothing more is played).
void PolicyStop() {
  if (Halting()) ReportSnapshotsNotTaken();
  Chosen->Stop();
  TakeSound();
  WavClose();
  FrameTimesClose();
  if (!RecorderFinish()) HaltFailed(2);
}
uint64_t PolicyNow() { return Chosen->Now(); }
void PolicySleepUntil(uint64_t time) {
  HostHaltOnSignal();
  Chosen->SleepUntil(time);
}
void PolicyPumpEvents() {
  HostHaltOnSignal();
  Chosen->PumpEvents();
}
bool PolicyKeysMayArrive() { return ScriptedKeysLeft() || Chosen->KeysMayArrive(); }

void PolicyPresent(const uint8_t* screen, const uint8_t* dac) {
  for (size_t i = 0; i < TheOptions.Snapshots.size(); ++i) {
    const Snapshot& shot = TheOptions.Snapshots[i];
    if (shot.Frame != RetraceCount()) continue;
    if (i < SnapshotTaken.size()) SnapshotTaken[i] = true;   // told of once, written or not
    std::string reason;
    if (!WritePng(shot.File.c_str(), screen, dac, reason)) {
      std::fprintf(stderr, "xmasdemo: cannot write the snapshot %s: %s\n", shot.File.c_str(), reason.c_str());
      // A signal that ended a wait for the snapshot's reader ends the run as it asks.
      Halt(HostSignalExit() != 0 ? HostSignalExit() : 2);
    }
  }
  Chosen->Present(screen, dac);
  if (FrameTimesOpened()) FrameTimesNote(RetraceCount(), OsMonotonicNow());
  RecorderFrame(RetraceCount(), screen, dac);
}

void PolicyRetraceEnded(uint32_t count) {
  if (TheOptions.HaveMaxFrames && count > TheOptions.MaxFrames) {
    std::fprintf(stderr, TheOptions.Headless
                             ? "xmasdemo: stopped after %u frames (the headless watchdog; see --max-frames)\n"
                             : "xmasdemo: stopped after %u frames (--max-frames)\n",
                 static_cast<unsigned>(TheOptions.MaxFrames));
    Halt(3);
  }
  ScriptedKeysDue(count);
  Chosen->RetraceEnded(count);
  TakeSound();
}

// F12 in the window: the frame on show, 1600x1200 (or 1600x1000), into the current
// folder, under a name of its own.
const char* TakeScreenshot(const uint8_t* screen, const uint8_t* dac) {
  static std::string name;
  const std::string folder = OsCurrentFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "xmasdemo: no screenshot: the current folder is unknown\n");
    return nullptr;
  }
  PixelBlock block = CaptureBlock(TheOptions.Shape);
  std::string error;
  std::string path = WriteScreenshot(folder, screen, dac, block.Width, block.Height, error);
  if (path.empty()) {
    std::fprintf(stderr, "xmasdemo: no screenshot in %s: %s\n", folder.c_str(), error.c_str());
    return nullptr;
  }
  std::fprintf(stderr, "xmasdemo: screenshot %s\n", path.c_str());
  size_t slash = path.find_last_of("/\\");
  name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return name.c_str();
}

// Shift+F12 in the window: a recording into the current folder starts or stops.
void ToggleRecording() { RecorderToggle(TheOptions.Shape); }

// A file the run will write, made and written to before the show: one that cannot be
// ends the run now rather than when its turn comes.
void RequireWritable(const char* what, const std::string& path) {
  std::string reason;
  if (OutputCheck(path, reason)) return;
  std::fprintf(stderr, "xmasdemo: cannot write the %s %s: %s\n", what, path.c_str(), reason.c_str());
  TheOptions = HostOptions{};
  Halt(2);
}

const BackEnd Policy = {PolicyStop,    PolicyNow,          PolicySleepUntil,   PolicyPumpEvents,
                        PolicyPresent, PolicyRetraceEnded, PolicyKeysMayArrive};

}  // namespace

BackEndSettings BackEndSettingsOf(const HostOptions& options) {
  BackEndSettings settings;
  settings.NoSoundCard = !WantsSound(options);
  settings.FullScreen = options.FullScreen;
  settings.Scale = options.Scale;
  settings.Pixels = options.Pixels;
  settings.Shape = options.Shape;
  settings.Volume = options.Volume;
  settings.Muted = options.Mute;
  settings.WindowId = ScreenSaver(options) ? options.WindowId : 0;
  settings.EndOnInput = ScreenSaver(options) && options.SaverFullScreen;
  settings.Typed = HostKeyTyped;
  // In the window a recording may start at any time (Shift+F12).
  settings.KeepSound = !options.WavFile.empty() || !options.RecordFile.empty() || !options.Headless;
  settings.Screenshot = TakeScreenshot;
  settings.Record = ToggleRecording;
  settings.Recording = Recording;
  settings.Interrupted = HostSignalPending;
  return settings;
}

bool HostStartBackEnd(const HostBackEnd& backEnd, const HostOptions& options) {
  if (&options != &TheOptions) TheOptions = options;
  SnapshotTaken.assign(TheOptions.Snapshots.size(), false);
  ChosenHost = &backEnd;
  Chosen = backEnd.Machine;
  const BackEndSettings settings = BackEndSettingsOf(TheOptions);
  KeepingSound = settings.KeepSound;
  // Installed before it starts: a back end that cannot open its devices ends the
  // program through Halt, which then releases what it did open.
  InstallBackEnd(Policy);
  // ffmpeg is found and started before the show, so that a missing one ends the run
  // before it begins.
  RecorderStart(TheOptions, backEnd.RealTime);
  if (!TheOptions.WavFile.empty()) WavOpen(TheOptions.WavFile);
  if (backEnd.RealTime && !TheOptions.FrameTimesFile.empty()) FrameTimesOpen(TheOptions.FrameTimesFile);
  bool sound = backEnd.Start(settings);
  ScriptedKeysStart(TheOptions.Keys);
  ScriptedKeysEscTwiceEnds(TheOptions.Loop);
  return sound;
}

const BackEnd& HostMachine() { return Policy; }

bool HostShowAgain() {
  static uint32_t round = 1;
  if (!TheOptions.Loop) return false;
  ++round;
  TraceEvent("round %u", static_cast<unsigned>(round));
  // As DOS gives a program run again: all of its memory, and no keys typed for the
  // round that ended.
  HeapReset();
  KeyboardReset();
  ScriptedKeysPassTitleAt(RetraceCount() + TitleCardRetraces);
  return true;
}

void HostStartup(int argc, char** argv, const HostBackEnd& shown) {
  // Before anything is opened or can go wrong: a signal from the first moment on noted
  // (it is acted on once the run is set up; the program's start catches them earlier
  // still), and the standard descriptors taken.
  HostCatchSignals();
  GuardStandardDescriptors();
  std::string error;
  // As UTF-8 everywhere (on Windows main's are not), kept for the whole run.
  static std::vector<std::string> words;
  static std::vector<char*> arguments;
  words = OsProgramArguments(argc, argv);
  arguments.clear();
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  const int count = static_cast<int>(words.size());
#ifdef _WIN32
  // Under a screen saver's name the program answers as Windows asks one, and only so.
  if (NamedAsScreenSaver(OsProgramPath())) {
    if (ParseScreenSaverArguments(count, arguments.data(), TheOptions, error) != ParseResult::Run) {
      std::fprintf(stderr, "xmasdemo: %s\n", error.c_str());
      TheOptions = HostOptions{};
      Halt(2);
    }
    if (TheOptions.SaverSettings) {
      WindowTellUser("xmasdemo", ScreenSaverAbout);
      TheOptions = HostOptions{};
      Halt(0);
    }
  }
  ParseResult parsed = ParseResult::Run;
  if (!NamedAsScreenSaver(OsProgramPath())) parsed = ParseHostOptions(count, arguments.data(), TheOptions, error);
#else
  ParseResult parsed = ParseHostOptions(count, arguments.data(), TheOptions, error);
#endif
  if (parsed == ParseResult::Run && !TakeScreenSaverWindow(std::getenv("XSCREENSAVER_WINDOW"), TheOptions, error)) {
    parsed = ParseResult::Error;
  }
  switch (parsed) {
    case ParseResult::Help:
      std::fputs(UsageLine, stdout);
      std::fputs("\n\n", stdout);
      std::fputs(HelpText, stdout);
      Halt(0);
    case ParseResult::Version:
      std::puts("xmasdemo " XMAS_VERSION);
      Halt(0);
    case ParseResult::Error:
      std::fprintf(stderr, "xmasdemo: %s; %s\n", error.c_str(), UsageLine);
      TheOptions = HostOptions{};
      Halt(2);
    case ParseResult::Run:
      break;
  }
  if (TheOptions.Headless && !TheOptions.HaveMaxFrames) {
    TheOptions.HaveMaxFrames = true;
    TheOptions.MaxFrames = HeadlessDefaultMaxFrames;
  }
  // Both data files are there before the show starts, or the user is told where they
  // were looked for (once the trace is open, so that it records the end too).
  bool given = !TheOptions.DataDirectory.empty();
  std::vector<std::string> folders = {TheOptions.DataDirectory};
  if (!given) {
    folders = DataFolderCandidates(OsCurrentFolder(), ProgramFolder());
  }
  std::string noData;
  if (!ChooseDataFolder(folders, given, TheOptions.DataDirectory, noData)) TheOptions.DataDirectory = folders.front();
  DosSetDataDirectory(TheOptions.DataDirectory);
  // Everything that can refuse the run comes before any output is touched: the outputs
  // that name the data or one another, a recording that cannot be made, an output that
  // cannot be written. The checks change nothing that is there.
  const std::vector<OutputFile> outputs = OutputFiles(TheOptions);
  for (const OutputFile& output : outputs) {
    std::string data = DataFileNamedBy(output.Path);
    if (data.empty()) continue;
    std::fprintf(stderr, "xmasdemo: %s %s would overwrite the data file %s; choose another name\n",
                 output.Option.c_str(), output.Path.c_str(), data.c_str());
    Halt(2);
  }
  const std::string shared = SharedOutput(outputs);
  if (!shared.empty()) {
    std::fprintf(stderr, "xmasdemo: %s; choose another name for one\n", shared.c_str());
    Halt(2);
  }
  RecorderCheck(TheOptions);
  for (const Snapshot& shot : TheOptions.Snapshots) RequireWritable("snapshot", shot.File);
  if (!TheOptions.WavFile.empty()) RequireWritable("WAV file", TheOptions.WavFile);
  if (!TheOptions.FrameTimesFile.empty()) RequireWritable("frame times file", TheOptions.FrameTimesFile);
  SnapshotTaken.assign(TheOptions.Snapshots.size(), false);
  // The trace records the end too, of a run refused for want of its data.
  std::string traceFailure;
  if (!TheOptions.TraceFile.empty() && !TraceOpen(TheOptions.TraceFile.c_str(), &traceFailure)) {
    std::fprintf(stderr, "xmasdemo: cannot write the trace file %s: %s\n",
                 TheOptions.TraceFile.c_str(), traceFailure.c_str());
    Halt(2);
  }
  if (!noData.empty()) {
    std::fprintf(stderr, "xmasdemo: %s\n", noData.c_str());
    TheOptions = HostOptions{};
    Halt(1);
  }
  KeyboardReset();
  if (TheOptions.HaveSeed) {
    RandomFixSeed(TheOptions.Seed);
  } else {
    RandomUnfixSeed();
  }
  bool sound = HostStartBackEnd(TheOptions.Headless ? HeadlessHost : shown, TheOptions);
  if (sound && !TheOptions.NoSoundCard) {
    SimulatedCard card{};
    card.Base = 0x220;
    card.Irq = 5;
    SimulateCards(&card, 1);
  } else {
    SimulateNoCard();
  }
  // A screen saver's title card passes by itself; the keys are not the show's.
  if (ScreenSaver(TheOptions)) ScriptedKeysPassTitleAt(TitleCardRetraces);
  // A signal that came while the run was being set up ends it now, through Halt.
  HostHaltOnSignal();
}
