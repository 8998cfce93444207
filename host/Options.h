// The host's command line, parsed without side effects (the tests call it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/ScreenView.h"

// The viewer's media keys: they set the volume played and never reach the show.
enum class MediaKey : uint8_t { None, VolumeUp, VolumeDown, Mute };

struct ScriptedKey {
  uint32_t Frame;        // enters the BIOS buffer as the Frame-th retrace wait returns (0: at start)
  uint8_t Character;
  uint8_t ScanCode;
  MediaKey Media = MediaKey::None;   // a media key instead of a PC key
};

struct Snapshot {
  uint32_t Frame;
  std::string File;
};

struct HostOptions {
  bool Headless = false;
  std::vector<ScriptedKey> Keys;
  bool HaveSeed = false;
  uint32_t Seed = 0;
  bool NoSoundCard = false;
  std::string TraceFile;
  std::vector<Snapshot> Snapshots;
  std::string WavFile;
  std::string FrameTimesFile;
  bool HaveMaxFrames = false;
  uint32_t MaxFrames = 0;
  std::string DataDirectory;
  std::string RecordFile;         // --record: the show as a video, through ffmpeg
  uint32_t RecordFrom = 0;        // --record-from: the first retrace recorded
  bool HaveRecordTo = false;
  uint32_t RecordTo = 0;          // --record-to: the first retrace not recorded
  bool FullScreen = false;
  uint32_t Scale = 0;             // --scale: the window N times 320x240 (0: chosen from the screen)
  PixelMode Pixels = PixelMode::Sharp;
  Aspect Shape = Aspect::FourByThree;
  uint32_t Volume = 100;          // percent of full amplitude
  bool HaveVolume = false;        // --volume was given
  bool Mute = false;
  bool HaveWindowId = false;      // --window-id or XSCREENSAVER_WINDOW: a screen saver
  uint64_t WindowId = 0;          // the X window drawn into
  bool Loop = false;              // --loop: the show starts again when it ends
  // Run as xmasdemo.scr, the Windows screen saver: /s (its own full-screen window, which
  // any key, click or move of the mouse ends) and /c (no settings: a short box).
  bool SaverFullScreen = false;
  bool SaverSettings = false;
};

// A screen saver draws into a window it is given; keys and mouse are the saver
// daemon's, and the title card passes by itself.
inline bool ScreenSaver(const HostOptions& options) {
  return (options.HaveWindowId || options.SaverFullScreen) && !options.Headless;
}

// The volume the sound is played at, in percent: --mute wins over --volume.
inline uint32_t PlayedVolume(const HostOptions& options) { return options.Mute ? 0 : options.Volume; }
// Whether the run opens a sound output: a screen saver is silent unless --volume asks.
inline bool WantsSound(const HostOptions& options) {
  return !options.NoSoundCard && (!ScreenSaver(options) || options.HaveVolume);
}

// --scale takes 1 to this.
constexpr uint32_t MaxScale = 16;

// The title card passes by itself after this many retraces (4 s) where it does: in a
// screen saver, and from the second round of --loop on.
constexpr uint32_t TitleCardRetraces = 280;
// --loop: Esc twice within this many retraces (a second) ends the program.
constexpr uint32_t EscTwiceRetraces = 70;

// A headless run without --max-frames stops after 20 minutes of show.
constexpr uint32_t HeadlessDefaultMaxFrames = 84000;
// The largest --max-frames that can end a run: the 32-bit retrace count stops there.
constexpr uint32_t LongestMaxFrames = 4294967294u;

enum class ParseResult { Run, Help, Version, Error };

// Fills options from argv[1..argc-1]; on Error, error says what was wrong.
ParseResult ParseHostOptions(int argc, const char* const* argv, HostOptions& options,
                             std::string& error);
// Whether the program's file is named as a Windows screen saver (.scr, in any case).
bool NamedAsScreenSaver(const std::string& path);
// The arguments Windows gives a screen saver, argv[1..argc-1], with / or - and in any
// case: /s, /p HWND or /p:HWND (the preview window drawn into), /c or /c:HWND, and
// none at all (as /c). On Error, error says what was wrong.
ParseResult ParseScreenSaverArguments(int argc, const char* const* argv, HostOptions& options,
                                      std::string& error);
extern const char* const ScreenSaverUsageLine;
extern const char* const ScreenSaverAbout;

// The window a screen-saver daemon gives in XSCREENSAVER_WINDOW (value: nullptr when
// unset), taken when no --window-id was given and the run is not headless; false,
// with error, when it is not a window id.
bool TakeScreenSaverWindow(const char* value, HostOptions& options, std::string& error);
// An X window id: decimal, or hexadecimal after 0x; not 0.
bool ParseWindowId(const std::string& text, uint64_t& id);
// A key name of --keys (space, esc, enter, a letter or digit, f1..f12, left, right,
// up, down, backspace, tab) as character and scan code; false when unknown. The
// media keys (volumeup, volumedown, mute) are the viewer's and come as media.
bool KeyByName(const std::string& name, uint8_t& character, uint8_t& scanCode);
bool MediaKeyByName(const std::string& name, MediaKey& media);

extern const char* const UsageLine;
extern const char* const HelpText;
