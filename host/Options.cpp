// The host's command line: the options, the key names of --keys and the help text.
// Parsing has no side effects, so the tests call it directly.
#include "host/Options.h"

#include <algorithm>

#include "platform/Pc.h"
#include "host/InstallPaths.h"
#include "host/outputs/RecordFormat.h"

namespace {

// Turns the program's arguments into a HostOptions. There are two ways in, one for the long
// options and one for the arguments Windows gives a screen saver; both put options back to its
// defaults before reading argv. Small parsers check the values and return false on bad input, and
// the entry point then returns Error with a line of text in error; options may be partly filled by
// then. A window from the environment is added last, because that step looks at what the command
// line has set and a later parse would wipe it.
bool ParseNumber(const std::string& text, uint32_t& value) {
  // Ten digits are enough for 4294967295, and the limit keeps the 64-bit sum from overflowing.
  // Leading zeros count too, so 00000000001 is refused.
  if (text.empty() || text.size() > 10) return false;
  uint64_t number = 0;
  for (char c : text) {
    // Signs, spaces and a 0x prefix all end here; callers need no test of their own for negative
    // numbers.
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  // Ten digits can still pass 32 bits: 4294967296 is refused here, where the cast would have made
  // it 0. The caller's value is written only on success.
  if (number > 0xFFFFFFFFu) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

// Splits the list at its commas and adds one key per item, so "200,800:esc" gives Space at 200 and
// Esc at 800. Keys are added to those already there, and a second --keys extends the first. On a
// bad item the keys before it stay in the vector.
bool ParseKeys(const std::string& list, std::vector<ScriptedKey>& keys, std::string& error) {
  size_t start = 0;
  while (true) {
    size_t end = list.find(',', start);
    // Without a further comma the item is the rest of the list. An empty list, or a comma at the
    // end as in "5,", gives an empty item, which fails as a bad frame.
    std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t colon = item.find(':');
    // Without a colon, substr up to npos takes the whole item as the frame. "200:f1" splits into
    // 200 and f1; "200:" has an empty name, which is unknown and not taken as Space.
    std::string frame = item.substr(0, colon);
    std::string name = colon == std::string::npos ? "space" : item.substr(colon + 1);
    // The braces zero the character and the scan code. A media key keeps those zeros, since
    // KeyByName is not asked once MediaKeyByName has matched.
    ScriptedKey key{};
    if (!ParseNumber(frame, key.Frame)) {
      error = "bad frame '" + frame + "' in --keys";
      return false;
    }
    if (!MediaKeyByName(name, key.Media) && !KeyByName(name, key.Character, key.ScanCode)) {
      error = "unknown key '" + name + "' in --keys";
      return false;
    }
    keys.push_back(key);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Stable, so keys for the same frame stay in the order they were typed in the list: "5:b,5:a,2"
  // becomes Space at 2, then b and a at 5.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.Frame < b.Frame; });
  return true;
}

// Splits at the first colon only, so the file name may hold more of them: "70:a:b.png" is frame 70
// and file a:b.png. Snapshots are kept in the order given, not sorted by frame.
bool ParseSnapshot(const std::string& text, std::vector<Snapshot>& snapshots, std::string& error) {
  size_t colon = text.find(':');
  Snapshot shot{};
  // The missing colon is tested first, as substr up to npos would otherwise pass the whole text as
  // the frame. The last test refuses an empty name: in "70:" the colon is at 2 and the size is 3.
  if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), shot.Frame) ||
      colon + 1 == text.size()) {
    error = "--snapshot wants F:FILE.png, not '" + text + "'";
    return false;
  }
  shot.File = text.substr(colon + 1);
  snapshots.push_back(shot);
  return true;
}

}  // namespace

// Written by hand beside ParseHostOptions: an option added there has to be added here and to
// HelpText as well.
const char* const UsageLine =
    "usage: xmasdemo [--headless] [--keys LIST] [--seed N] [--no-sound-card] [--trace FILE] "
    "[--snapshot F:FILE.png]... [--wav FILE] [--record FILE] [--record-from F] [--record-to F] [--frame-times FILE] [--max-frames N] [--data DIR] "
    "[--fullscreen] [--scale N] [--pixels even|sharp] [--aspect 4:3|square] [--volume 0..100] "
    "[--mute] [--loop] [--window-id ID] [--help] [--version]";

// The two folder macros are joined with the text around them by the compiler, so they have to be
// string literals. Limits such as 84000, 4294967294 and 16 are spelled out here and have to change
// together with their constants in Options.h.
const char* const HelpText =
    "xmasdemo: a Christmas demo in 320x200 with 256 colours, 70 frames a second.\n"
    "With no options it runs in a window with sound.\n"
    "\n"
    "  --headless             no window and no audio device: a virtual clock, keys from --keys\n"
    "  --keys LIST            comma-separated F or F:NAME; key NAME (default space; also esc,\n"
    "                         enter, backspace, tab, a letter or digit, f1..f12, left, right,\n"
    "                         up, down) is typed as the F-th retrace wait returns (0: at start);\n"
    "                         volumeup, volumedown and mute are the media keys below\n"
    "  --seed N               seed of the random generator instead of the time of day\n"
    "  --no-sound-card        no Sound Blaster answers: the show runs silent\n"
    "  --trace FILE           write what the show does, one event a line\n"
    "  --snapshot F:FILE.png  write the frame shown at retrace F as an indexed PNG (repeatable)\n"
    "  --wav FILE             write the sound as 16-bit stereo 48 kHz WAV (in the window:\n"
    "                         what was played)\n"
    "  --record FILE          write the show as a video with its sound through ffmpeg: 70\n"
    "                         frames a second, 1600x1200 (1600x1000 with --aspect square);\n"
    "                         FILE ends in .mp4 (H.264 + AAC), .mkv (H.264 + FLAC), .webm\n"
    "                         (VP9 + Opus) or .gif (a clip: 640x480, 50 frames a second,\n"
    "                         looping, no sound); in the window, what is shown and played\n"
    "  --record-from F        record from retrace F on (counted as --snapshot counts)\n"
    "  --record-to F          record up to retrace F, not F itself; e.g. Santa's wave:\n"
    "                         --headless --seed 137 --keys 200,800 --record-from 670\n"
    "                         --record-to 790 --record wave.gif\n"
    "  --frame-times FILE     window: for each frame shown, write its retrace number and\n"
    "                         when it was shown (CLOCK_MONOTONIC, microseconds)\n"
    "  --max-frames N         end with exit code 3 after N retraces (headless default: 84000,\n"
    "                         20 minutes of show; at most 4294967294, a larger N counts\n"
    "                         as that)\n"
    "  --data DIR             the folder that holds INTRO.DAT and BRIMWEL.DAT (default: the\n"
    "                         first that holds both of the current folder, the program's\n"
    "                         own, " XMAS_DATA_FROM_PROGRAM " from the program's, and\n"
    "                         " XMAS_INSTALLED_DATA ")\n"
    "  --fullscreen           start in full screen\n"
    "  --scale N              a window of N x 320 by N x 240 (1 to 16; default: the largest\n"
    "                         that fills at most three quarters of the screen)\n"
    "  --pixels even|sharp    even: every screen pixel the same whole block, as large as\n"
    "                         fits, its shape closest to the picture's; sharp (default):\n"
    "                         the largest picture that fits, nearest pixel\n"
    "  --aspect 4:3|square    the picture's shape: 4:3 as a VGA monitor showed it (default),\n"
    "                         or square pixels (16:10)\n"
    "  --volume N             play at N percent (0 to 100, default 100); the show's own\n"
    "                         fades still act\n"
    "  --mute                 play nothing (the same as --volume 0)\n"
    "  --loop                 when the show ends, start it again from the title card, which\n"
    "                         then passes by itself; Esc twice within a second ends it\n"
    "  --window-id ID         a screen saver: draw into the X window ID (also taken from\n"
    "                         XSCREENSAVER_WINDOW) and play the village for ever; silent\n"
    "                         unless --volume is given; keys and the mouse are the saver's\n"
    "  --help                 this text\n"
    "  --version              the program's version\n"
    "\n"
    "Exit codes: 0 the show ended, 1 a data file is missing or a load failed, 2 a usage error\n"
    "or an output file that could not be written whole, 3 the run was stopped (--max-frames,\n"
    "or waiting for a key that no --keys entry gives), 128 + N ended by signal N (130 SIGINT,\n"
    "143 SIGTERM); the window's close button ends it with 0.\n"
    "\n"
    "The show takes any key on the title card and in the village; a mouse click in the\n"
    "window types Space. Keys of the window that never reach the show:\n"
    "  F11, Alt+Enter         switch between the window and full screen\n"
    "  F12                    write a screenshot (xmasdemo-NNNN.png, 1600x1200) into the\n"
    "                         current folder\n"
    "  Shift+F12              start or stop a recording there (xmasdemo-NNNN.mkv)\n"
    "  Pause                  stop picture and music; Pause again goes on\n"
    "  Volume Up/Down         the media keys: play 10% louder or softer (0 to 100%)\n"
    "  Mute                   the media key: sound off, and on again at the level before\n"
    "In full screen, the black border beside the picture says \"paused\", the screenshot\n"
    "saved and the volume; in a window, the title bar says it.\n";

// Names match exactly, in lower case. On false, media is left as it was, so ParseKeys can go on to
// KeyByName with the key still marked None.
bool MediaKeyByName(const std::string& name, MediaKey& media) {
  if (name == "volumeup") {
    media = MediaKey::VolumeUp;
  } else if (name == "volumedown") {
    media = MediaKey::VolumeDown;
  } else if (name == "mute") {
    media = MediaKey::Mute;
  } else {
    return false;
  }
  return true;
}

// Also reads the window handles of the screen saver's /p and /c. The result is at most 32 bits
// although id has 64, and id is written only on success.
bool ParseWindowId(const std::string& text, uint64_t& id) {
  // A bare "0x" is not taken as hexadecimal; it then fails as a decimal number at its x.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string digits = hex ? text.substr(2) : text;
  // The limits count leading zeros and keep the 64-bit sum below from overflowing.
  if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return false;   // X ids have 29 bits
  uint64_t value = 0;
  for (char c : digits) {
    // Letters are digits only after 0x; anything else gives -1. For 0x1F the digits are 1 and 15,
    // and 1 * 16 + 15 is 31.
    int digit = c >= '0' && c <= '9' ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
    if (digit < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
  }
  // Eight hexadecimal digits fit 32 bits, but ten decimal ones may not, as in 9999999999.
  if (value == 0 || value > 0xFFFFFFFFu) return false;
  id = value;
  return true;
}

const char* const ScreenSaverUsageLine = "usage: xmasdemo.scr [/s | /p HWND | /c]";
const char* const ScreenSaverAbout =
    "The Christmas village of xmasdemo as a screen saver, silent, until a key, a click or a "
    "move of the mouse.\n\nIt has no settings.";

bool NamedAsScreenSaver(const std::string& path) {
  // The size is unsigned: for a shorter path, size minus 4 would wrap to a huge position and
  // substr would throw.
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  // Folds A to Z only, whatever the locale, so XMASDEMO.SCR matches.
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".scr";
}

// Accepts a single option, with its value either after a colon or as the next argument: "/p:123"
// and "/p 123" both set WindowId to 123. Anything beyond that is refused.
ParseResult ParseScreenSaverArguments(int argc, const char* const* argv, HostOptions& options,
                                      std::string& error) {
  options = HostOptions{};
  if (argc < 2) {
    options.SaverSettings = true;   // as Windows runs one from its file's menu
    return ParseResult::Run;
  }
  std::string option = argv[1];
  // Adds the usage line to each message and returns Error, so a caller can refuse in one return
  // statement.
  auto refuse = [&](const std::string& why) {
    error = why + "; " + ScreenSaverUsageLine;
    return ParseResult::Error;
  };
  // The length is tested first, so that the option's letter is there to be read below.
  if (option.size() < 2 || (option[0] != '/' && option[0] != '-')) return refuse("unexpected argument '" + option + "'");
  char letter = option[1] >= 'A' && option[1] <= 'Z' ? static_cast<char>(option[1] - 'A' + 'a') : option[1];
  std::string value;
  bool haveValue = false;
  // Past the letter only a colon value is allowed, and only for p and c, so "/s:1" and "/preview"
  // are unknown. "/p:" counts as having a value, an empty one: the next argument is not taken in
  // its place, and the p case refuses it.
  if (option.size() > 2) {
    if (option[2] != ':' || (letter != 'p' && letter != 'c')) return refuse("unknown option '" + option + "'");
    value = option.substr(3);
    haveValue = true;
  }
  int next = 2;
  // Only p and c take the next argument. After "/s 5" the 5 is left over and is refused just
  // below.
  if (!haveValue && (letter == 'p' || letter == 'c') && next < argc) {
    value = argv[next++];
    haveValue = true;
  }
  if (next < argc) return refuse("unexpected argument '" + std::string(argv[next]) + "'");
  switch (letter) {
    case 's':
      // The first flag makes ScreenSaver() true, which keeps the run silent; the second is the one
      // --fullscreen sets.
      options.SaverFullScreen = true;
      options.FullScreen = true;
      return ParseResult::Run;
    case 'p':
      if (!haveValue || value.empty()) return refuse(option + " wants a window handle");
      if (!ParseWindowId(value, options.WindowId)) return refuse(option + " wants a window handle, not '" + value + "'");
      // Set only once the handle has parsed, so WindowId is never used from a failed read. It
      // makes ScreenSaver() true, as --window-id does.
      options.HaveWindowId = true;
      return ParseResult::Run;
    case 'c':
      // The box's owner is not needed: the box stands on its own.
      if (haveValue) {
        // Parsed only to refuse a malformed handle; the number is then dropped.
        uint64_t owner = 0;
        if (!ParseWindowId(value, owner)) return refuse(option + " wants a window handle, not '" + value + "'");
      }
      options.SaverSettings = true;
      return ParseResult::Run;
    default:
      return refuse("unknown option '" + option + "'");
  }
}

// To be called after the command line is parsed: it reads HaveWindowId and Headless, and
// ParseHostOptions would reset what it sets.
bool TakeScreenSaverWindow(const char* value, HostOptions& options, std::string& error) {
  // An empty variable counts as unset. When the command line has named a window or asked for a
  // headless run, the variable is not even parsed, so a malformed one cannot stop that run.
  if (value == nullptr || *value == 0 || options.HaveWindowId || options.Headless) return true;
  if (!ParseWindowId(value, options.WindowId)) {
    error = std::string("XSCREENSAVER_WINDOW is not an X window id: '") + value + "'";
    return false;
  }
  options.HaveWindowId = true;
  return true;
}

// Looks in the table of names first, then takes a single letter or digit. Both results are written
// only when the name is known.
bool KeyByName(const std::string& name, uint8_t& character, uint8_t& scanCode) {
  struct Named {
    const char* Name;
    uint8_t Character, ScanCode;
  };
  // The arrows and function keys carry character 0, so the scan code alone tells them apart.
  static const Named Keys[] = {
      {"space", ' ', ScanCode::Space},     {"esc", 0x1B, ScanCode::Esc},
      {"enter", '\r', ScanCode::Enter},    {"backspace", 0x08, ScanCode::Backspace},
      {"tab", '\t', ScanCode::Tab},        {"left", 0, ScanCode::Left},
      {"right", 0, ScanCode::Right},       {"up", 0, ScanCode::Up},
      {"down", 0, ScanCode::Down},         {"f1", 0, ScanCode::F1},
      {"f2", 0, ScanCode::F2},             {"f3", 0, ScanCode::F3},
      {"f4", 0, ScanCode::F4},             {"f5", 0, ScanCode::F5},
      {"f6", 0, ScanCode::F6},             {"f7", 0, ScanCode::F7},
      {"f8", 0, ScanCode::F8},             {"f9", 0, ScanCode::F9},
      {"f10", 0, ScanCode::F10},           {"f11", 0, ScanCode::F11},
      {"f12", 0, ScanCode::F12},
  };
  for (const Named& key : Keys) {
    if (name == key.Name) {
      character = key.Character;
      scanCode = key.ScanCode;
      return true;
    }
  }
  // A letter and its capital share a scan code and differ in the character: a and A both use entry
  // 0 of Letters.
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') {
      character = static_cast<uint8_t>(c);
      scanCode = ScanCode::Letters[c - 'a'];
      return true;
    }
    if (c >= 'A' && c <= 'Z') {
      character = static_cast<uint8_t>(c);
      scanCode = ScanCode::Letters[c - 'A'];
      return true;
    }
    // The digit's own value is the index, so entry 0 of Digits has to be the 0 key, although a
    // keyboard's row starts with 1.
    if (c >= '0' && c <= '9') {
      character = static_cast<uint8_t>(c);
      scanCode = ScanCode::Digits[c - '0'];
      return true;
    }
  }
  return false;
}

// Reads the arguments once, left to right. A repeated option replaces its earlier value, except
// --keys and --snapshot, which add up. --help and --version return at once: what follows them is
// not read and the checks after the loop do not run, but a mistake before them is still an error.
ParseResult ParseHostOptions(int argc, const char* const* argv, HostOptions& options,
                             std::string& error) {
  options = HostOptions{};
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    std::string value;
    bool haveValue = false;
    size_t equals = option.find('=');
    // Splits at the first equals sign, so "--wav=a=b.wav" names the file a=b.wav. "--wav=" counts
    // as having a value, an empty one. Arguments without the two dashes are left whole.
    if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option = option.substr(0, equals);
      haveValue = true;
    }
    // Uses the value after the equals sign, or else takes the next argument and moves i past it,
    // so the loop does not read it as an option. That argument is taken whatever it looks like:
    // "--trace --mute" traces into a file named --mute.
    auto takesValue = [&](const char* what) {
      if (haveValue) return true;
      if (i + 1 >= argc) {
        error = option + " wants " + what;
        return false;
      }
      value = argv[++i];
      return true;
    };
    // Makes "--mute=1" an error instead of dropping the 1 unseen.
    auto noValue = [&]() {
      if (!haveValue) return true;
      error = option + " takes no value";
      return false;
    };
    if (option == "--help") {
      if (!noValue()) return ParseResult::Error;
      return ParseResult::Help;
    } else if (option == "--version") {
      if (!noValue()) return ParseResult::Error;
      return ParseResult::Version;
    } else if (option == "--headless") {
      if (!noValue()) return ParseResult::Error;
      options.Headless = true;
    } else if (option == "--no-sound-card") {
      if (!noValue()) return ParseResult::Error;
      options.NoSoundCard = true;
    } else if (option == "--fullscreen") {
      if (!noValue()) return ParseResult::Error;
      options.FullScreen = true;
    } else if (option == "--mute") {
      if (!noValue()) return ParseResult::Error;
      options.Mute = true;
    } else if (option == "--loop") {
      if (!noValue()) return ParseResult::Error;
      options.Loop = true;
    } else if (option == "--window-id") {
      if (!takesValue("an X window id")) return ParseResult::Error;
      if (!ParseWindowId(value, options.WindowId)) {
        error = "--window-id wants an X window id (decimal, or hexadecimal after 0x), not '" + value + "'";
        return ParseResult::Error;
      }
      options.HaveWindowId = true;
    } else if (option == "--scale") {
      if (!takesValue("a number")) return ParseResult::Error;
      // 0 is refused although it is the field's default: there it means that no scale was given.
      if (!ParseNumber(value, options.Scale) || options.Scale < 1 || options.Scale > MaxScale) {
        error = "--scale wants a number from 1 to " + std::to_string(MaxScale) + ", not '" + value + "'";
        return ParseResult::Error;
      }
    } else if (option == "--volume") {
      if (!takesValue("a number")) return ParseResult::Error;
      if (!ParseNumber(value, options.Volume) || options.Volume > 100) {
        error = "--volume wants a number from 0 to 100, not '" + value + "'";
        return ParseResult::Error;
      }
      // Tells a given 100 from the default 100. WantsSound() needs this, as a screen saver plays
      // only when a volume was asked for.
      options.HaveVolume = true;
    } else if (option == "--pixels") {
      if (!takesValue("even or sharp")) return ParseResult::Error;
      if (value == "even") {
        options.Pixels = PixelMode::Even;
      } else if (value == "sharp") {
        options.Pixels = PixelMode::Sharp;
      } else {
        error = "--pixels wants even or sharp, not '" + value + "'";
        return ParseResult::Error;
      }
    } else if (option == "--aspect") {
      if (!takesValue("4:3 or square")) return ParseResult::Error;
      if (value == "4:3") {
        options.Shape = Aspect::FourByThree;
      } else if (value == "square") {
        options.Shape = Aspect::Square;
      } else {
        error = "--aspect wants 4:3 or square, not '" + value + "'";
        return ParseResult::Error;
      }
    } else if (option == "--record") {
      if (!takesValue("a file name")) return ParseResult::Error;
      // Checked before the name is stored, so RecordFile is either empty or has a known format.
      // The check after the loop relies on this when it uses RecordFormatOf's result without a
      // null test.
      if (RecordFormatOf(value) == nullptr) {
        error = std::string("--record wants a file name ending in ") + RecordExtensions + ", not '" + value + "'";
        return ParseResult::Error;
      }
      options.RecordFile = value;
    } else if (option == "--record-from" || option == "--record-to") {
      if (!takesValue("a retrace number")) return ParseResult::Error;
      uint32_t& target = option == "--record-from" ? options.RecordFrom : options.RecordTo;
      if (!ParseNumber(value, target)) {
        error = option + " wants a retrace number from 0 to 4294967295, not '" + value + "'";
        return ParseResult::Error;
      }
      // An end of 0 looks like the default, so it needs a flag. The start needs none: 0 already
      // means from the beginning.
      if (option == "--record-to") options.HaveRecordTo = true;
    } else if (option == "--keys") {
      // Each of the two sets its own error, and the list is parsed only when there is one.
      if (!takesValue("a list of keys") || !ParseKeys(value, options.Keys, error))
        return ParseResult::Error;
    } else if (option == "--seed") {
      if (!takesValue("a number")) return ParseResult::Error;
      if (!ParseNumber(value, options.Seed)) {
        error = "--seed wants a number from 0 to 4294967295, not '" + value + "'";
        return ParseResult::Error;
      }
      // 0 is a valid seed, so the number alone cannot say whether one was given.
      options.HaveSeed = true;
    } else if (option == "--max-frames") {
      if (!takesValue("a number")) return ParseResult::Error;
      if (!ParseNumber(value, options.MaxFrames)) {
        error = "--max-frames wants a number from 0 to 4294967295, not '" + value + "'";
        return ParseResult::Error;
      }
      // The retrace count is 32 bits and never passes 4294967295: the largest watchdog
      // that can still act is one retrace less (about 1.9 years of show).
      options.MaxFrames = std::min(options.MaxFrames, LongestMaxFrames);
      options.HaveMaxFrames = true;
    } else if (option == "--trace" || option == "--wav" || option == "--data" ||
               option == "--frame-times") {
      if (!takesValue(option == "--data" ? "a folder" : "a file name")) return ParseResult::Error;
      // An empty name has to stop here: OutputFiles reads an empty field as an option not given,
      // and the output would be left out without a word.
      if (value.empty()) {
        error = option + (option == "--data" ? " wants a folder" : " wants a non-empty name");
        return ParseResult::Error;
      }
      // The last branch is --frame-times by elimination. An option added to the condition above
      // needs its own branch here, or its value lands in FrameTimesFile.
      std::string& target = option == "--trace" ? options.TraceFile
                            : option == "--wav"   ? options.WavFile
                            : option == "--data"  ? options.DataDirectory
                                                  : options.FrameTimesFile;
      target = value;
    } else if (option == "--snapshot") {
      if (!takesValue("F:FILE.png") || !ParseSnapshot(value, options.Snapshots, error))
        return ParseResult::Error;
    } else {
      // Any leading dash makes it an option, even a single one, so "-h" is reported as unknown and
      // "foo" as unexpected.
      error = option.rfind("-", 0) == 0 ? "unknown option '" + option + "'"
                                        : "unexpected argument '" + option + "'";
      return ParseResult::Error;
    }
  }
  // These checks wait until all arguments are read, so the options may come in any order.
  // "--record-from 0" without --record passes, being the same as the default.
  if ((options.RecordFrom > 0 || options.HaveRecordTo) && options.RecordFile.empty()) {
    error = "--record-from and --record-to want --record FILE";
    return ParseResult::Error;
  }
  // The end is not recorded itself: 670 to 790 is 120 retraces, and equal numbers would record
  // none. Without --record-from the start is 0, so "--record-to 0" is refused too.
  if (options.HaveRecordTo && options.RecordTo <= options.RecordFrom) {
    error = "--record-to " + std::to_string(options.RecordTo) + " is not after --record-from " +
            std::to_string(options.RecordFrom);
    return ParseResult::Error;
  }
  // A format without sound is the sign of a clip here, and it needs an end; a start alone is not
  // enough.
  if (!options.RecordFile.empty() && !RecordFormatOf(options.RecordFile)->Sound && !options.HaveRecordTo) {
    // 1.2 MB a second of show: the whole show would be hundreds of MB.
    error = "a .gif records a clip, not the whole show: give --record-to F (and --record-from F)";
    return ParseResult::Error;
  }
  if (!options.FrameTimesFile.empty() && options.Headless) {
    // A virtual clock has no times worth writing down.
    error = "--frame-times works in the window only";
    return ParseResult::Error;
  }
  // Only --window-id can bring a window this far. One from XSCREENSAVER_WINDOW is ignored in a
  // headless run by TakeScreenSaverWindow, not refused.
  if (options.HaveWindowId && options.Headless) {
    error = "--window-id draws into a window; it does not go with --headless";
    return ParseResult::Error;
  }
  return ParseResult::Run;
}
