// The options and the state behind the viewer's comforts: the screen saver's window,
// --loop, the media keys and the volume they step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Options.h"
#include "platform/backends/Sound.h"

namespace {

// Checks how command lines, an environment variable and the program's own name turn into
// HostOptions, and how the viewer's volume moves. Most tests go through Parse, which puts a
// program name in front, as in a real argv, and hands the words to ParseHostOptions; a ParseResult
// and an error text come back. Questions such as ScreenSaver and WantsSound are then asked of the
// filled options. The volume tests need no options: they work on one level and mute flag kept
// between calls, which ViewerVolumeStart sets.
ParseResult Parse(std::vector<std::string> arguments, HostOptions& options, std::string& error) {
  std::vector<const char*> argv = {"xmasdemo"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseHostOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(ScreenSaverOptions, WindowIdsAreDecimalOrHexadecimalAndNeverZero) {
  struct Case {
    const char* Text;
    bool Good;
    uint64_t Id;
  };
  // An id has to fit 32 bits and the whole text has to be the number: 4294967295 passes and
  // 4294967296 does not, and a sign, a space or a trailing letter refuses it. 0x1a00007 and
  // 27262983 are the same id.
  const Case cases[] = {
      {"0x1a00007", true, 0x1a00007}, {"0X1A00007", true, 0x1a00007}, {"27262983", true, 27262983},
      {"0xffffffff", true, 0xffffffffu}, {"4294967295", true, 0xffffffffu},
      {"0", false, 0},            {"0x0", false, 0},           {"0x", false, 0},
      {"", false, 0},             {"-5", false, 0},            {"12ab", false, 0},
      {"0x1g", false, 0},         {"4294967296", false, 0},    {"0x100000000", false, 0},
      {" 12", false, 0},          {"0x12 ", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t id = 0;
    EXPECT_EQ(ParseWindowId(c.Text, id), c.Good) << "'" << c.Text << "'";
    // For a refused text the test asks nothing of id.
    if (c.Good) {
      EXPECT_EQ(id, c.Id) << c.Text;
    }
  }
}

TEST(ScreenSaverOptions, WindowIdMakesAScreenSaverSilentUnlessVolumeIsGiven) {
  HostOptions options;
  std::string error;
  ASSERT_EQ(Parse({}, options, error), ParseResult::Run);
  EXPECT_FALSE(ScreenSaver(options));
  EXPECT_TRUE(WantsSound(options));
  ASSERT_EQ(Parse({"--window-id", "0x400001"}, options, error), ParseResult::Run) << error;
  EXPECT_TRUE(ScreenSaver(options));
  EXPECT_EQ(options.WindowId, 0x400001u);
  EXPECT_FALSE(WantsSound(options));
  // The value may follow an equals sign or come as the next word; both forms are used in this
  // test.
  ASSERT_EQ(Parse({"--window-id=77", "--volume", "40"}, options, error), ParseResult::Run) << error;
  EXPECT_TRUE(ScreenSaver(options));
  EXPECT_TRUE(WantsSound(options));
  EXPECT_EQ(PlayedVolume(options), 40u);
  // --no-sound-card outweighs a given --volume.
  ASSERT_EQ(Parse({"--window-id", "77", "--volume", "40", "--no-sound-card"}, options, error), ParseResult::Run);
  EXPECT_FALSE(WantsSound(options));
  // Without --volume the screen saver is silent, also at the default level.
  ASSERT_EQ(Parse({"--volume", "100"}, options, error), ParseResult::Run);
  // HaveVolume tells a level that was asked for from the default, which a comparison with 100
  // could not do.
  EXPECT_TRUE(options.HaveVolume);

  // A missing value, a word, zero, and an id together with --headless: each error has to name the
  // option.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"--window-id"}, {"--window-id", "zero"}, {"--window-id", "0"}, {"--window-id", "5", "--headless"}}) {
    EXPECT_EQ(Parse(bad, options, error), ParseResult::Error) << bad[0];
    EXPECT_NE(error.find("--window-id"), std::string::npos) << error;
  }
}

TEST(ScreenSaverOptions, TheDaemonsVariableActsAsWindowIdWhereNoneWasGiven) {
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Variable;
    bool Good;
    bool Saver;
    uint64_t Id;
  };
  // A null Variable stands for one that is not set, and an empty one counts the same. An id on the
  // command line wins over the variable, and --headless leaves the variable unused; text that is
  // no id is an error.
  const Case cases[] = {
      {"Unset", {}, nullptr, true, false, 0},
      {"Empty", {}, "", true, false, 0},
      {"Hexadecimal", {}, "0x2c00003", true, true, 0x2c00003},
      {"TheOptionWins", {"--window-id", "9"}, "0x2c00003", true, true, 9},
      {"HeadlessIgnoresIt", {"--headless"}, "0x2c00003", true, false, 0},
      {"NotAnId", {}, "window", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HostOptions options;
    std::string error;
    // The command line is parsed first, because the variable counts only where the options leave
    // room for it.
    ASSERT_EQ(Parse(c.Arguments, options, error), ParseResult::Run);
    EXPECT_EQ(TakeScreenSaverWindow(c.Variable, options, error), c.Good);
    EXPECT_EQ(ScreenSaver(options), c.Saver);
    if (c.Saver) {
      EXPECT_EQ(options.WindowId, c.Id);
    }
    if (!c.Good) {
      // The message names the variable, since the user typed no option that could be blamed.
      EXPECT_NE(error.find("XSCREENSAVER_WINDOW"), std::string::npos) << error;
    }
  }
}

// The last extension decides, in upper or lower case: a name ending in .scr.exe is not a screen
// saver, nor is a bare scr without its dot.
TEST(WindowsScreenSaver, IsTheProgramNamedScrInAnyCase) {
  EXPECT_TRUE(NamedAsScreenSaver("C:\\Windows\\System32\\xmasdemo.scr"));
  EXPECT_TRUE(NamedAsScreenSaver("XMASDEMO.SCR"));
  EXPECT_TRUE(NamedAsScreenSaver("z:/saver/Xmasdemo.Scr"));
  EXPECT_FALSE(NamedAsScreenSaver("C:\\xmasdemo\\xmasdemo.exe"));
  EXPECT_FALSE(NamedAsScreenSaver("xmasdemo.scr.exe"));
  EXPECT_FALSE(NamedAsScreenSaver("scr"));
  EXPECT_FALSE(NamedAsScreenSaver(""));
}

TEST(WindowsScreenSaver, AnswersTheArgumentsWindowsGivesAScreenSaver) {
  // The first three are ways to run; Refused stands for a parse that must fail.
  enum Mode { FullScreen, Preview, Settings, Refused };
  struct Case {
    std::vector<std::string> Arguments;
    Mode Wanted;
    uint64_t Handle;
  };
  // The letter may follow a slash or a dash, in either case. /p needs a window handle other than
  // zero, after a colon or as the next word, while /c may have a number, which is checked but not
  // kept: /c:3345 leaves WindowId at 0 and /c:x is refused. No argument at all means the settings.
  const Case cases[] = {
      {{"/s"}, FullScreen, 0},          {{"/S"}, FullScreen, 0},         {{"-s"}, FullScreen, 0},
      {{"-S"}, FullScreen, 0},          {{"/p", "1234"}, Preview, 1234}, {{"/P:1234"}, Preview, 1234},
      {{"-p", "0x5e0"}, Preview, 0x5e0}, {{"-P:77"}, Preview, 77},       {{}, Settings, 0},
      {{"/c"}, Settings, 0},            {{"/C:3345"}, Settings, 0},      {{"-c", "3345"}, Settings, 0},
      {{"/p"}, Refused, 0},             {{"/p:"}, Refused, 0},           {{"/p", "0"}, Refused, 0},
      {{"/p", "window"}, Refused, 0},   {{"/c:x"}, Refused, 0},          {{"/s:1"}, Refused, 0},
      {{"/s", "/c"}, Refused, 0},       {{"/a"}, Refused, 0},            {{"s"}, Refused, 0},
      {{"/"}, Refused, 0},              {{"--headless"}, Refused, 0},    {{"/sx"}, Refused, 0},
      {{"/p", "12", "13"}, Refused, 0},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& word : c.Arguments) label += word + " ";
    SCOPED_TRACE("'" + label + "'");
    // The arguments proper start at index 1, after the program name.
    std::vector<const char*> argv = {"xmasdemo.scr"};
    for (const std::string& argument : c.Arguments) argv.push_back(argument.c_str());
    HostOptions options;
    options.Loop = true;   // what was there before is not kept
    std::string error;
    ParseResult result = ParseScreenSaverArguments(static_cast<int>(argv.size()), argv.data(), options, error);
    if (c.Wanted == Refused) {
      EXPECT_EQ(result, ParseResult::Error);
      EXPECT_NE(error.find("usage: xmasdemo.scr"), std::string::npos) << error;
      // A refused line has to give the usage text; what it leaves in options is not looked at.
      continue;
    }
    ASSERT_EQ(result, ParseResult::Run) << error;
    EXPECT_FALSE(options.Loop);
    // Every flag is compared in every case, so a mode that also set another mode's flag would
    // fail. Only full screen sets FullScreen, and only the preview has a window id.
    EXPECT_EQ(options.SaverFullScreen, c.Wanted == FullScreen);
    EXPECT_EQ(options.FullScreen, c.Wanted == FullScreen);
    EXPECT_EQ(options.SaverSettings, c.Wanted == Settings);
    EXPECT_EQ(options.HaveWindowId, c.Wanted == Preview);
    EXPECT_EQ(options.WindowId, c.Handle);
    // Both ways of showing are screen savers: silent, the title card passing by itself.
    bool shows = c.Wanted == FullScreen || c.Wanted == Preview;
    EXPECT_EQ(ScreenSaver(options), shows);
    if (shows) {
      EXPECT_FALSE(WantsSound(options));
    }
  }
}

TEST(LoopOption, TakesNoValue) {
  HostOptions options;
  std::string error;
  ASSERT_EQ(Parse({}, options, error), ParseResult::Run);
  EXPECT_FALSE(options.Loop);
  ASSERT_EQ(Parse({"--loop", "--headless"}, options, error), ParseResult::Run);
  EXPECT_TRUE(options.Loop);
  // The option is a plain switch, so even a sensible-looking count is an error.
  EXPECT_EQ(Parse({"--loop=2"}, options, error), ParseResult::Error);
}

TEST(MediaKeyNames, AreTheViewersKeysInTheKeyList) {
  HostOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--keys", "5:volumeup,3:mute,4:volumedown,6:space"}, options, error), ParseResult::Run) << error;
  // The list comes back ordered by its numbers, not as typed: 3 mute, 4 volumedown, 5 volumeup, 6
  // space. An ordinary key has MediaKey::None and carries its character instead.
  ASSERT_EQ(options.Keys.size(), 4u);
  EXPECT_EQ(options.Keys[0].Media, MediaKey::Mute);
  EXPECT_EQ(options.Keys[1].Media, MediaKey::VolumeDown);
  EXPECT_EQ(options.Keys[2].Media, MediaKey::VolumeUp);
  EXPECT_EQ(options.Keys[3].Media, MediaKey::None);
  EXPECT_EQ(options.Keys[3].Character, ' ');
  EXPECT_EQ(Parse({"--keys", "5:volume"}, options, error), ParseResult::Error);
}

TEST(ViewerVolume, StepsByTenWithinTheRangeAndMuteGivesTheLevelBack) {
  ViewerVolumeStart(35, false);
  EXPECT_EQ(ViewerVolumePlayed(), 35u);
  ViewerVolumeUp();
  EXPECT_EQ(ViewerVolumePlayed(), 45u);
  // Eight more steps from 45 would reach 125; the level stops at 100.
  for (int i = 0; i < 8; ++i) ViewerVolumeUp();
  EXPECT_EQ(ViewerVolumePlayed(), 100u);
  ViewerVolumeToggleMute();
  EXPECT_TRUE(ViewerVolumeMuted());
  EXPECT_EQ(ViewerVolumePlayed(), 0u);
  // Mute silences what is played but leaves the level alone, so the second toggle can bring 100
  // back.
  EXPECT_EQ(ViewerVolumeLevel(), 100u);
  ViewerVolumeToggleMute();
  EXPECT_EQ(ViewerVolumePlayed(), 100u);
  ViewerVolumeStart(15, true);
  EXPECT_EQ(ViewerVolumePlayed(), 0u);
  // A step sounds again, from the level kept.
  ViewerVolumeDown();
  // The step down also ended the mute, and it counted from the kept 15, not from the 0 that was
  // played: 15 - 10 = 5.
  EXPECT_FALSE(ViewerVolumeMuted());
  EXPECT_EQ(ViewerVolumePlayed(), 5u);
  // From 5 the first step stops at 0 instead of going below it, and the second stays there.
  ViewerVolumeDown();
  ViewerVolumeDown();
  EXPECT_EQ(ViewerVolumePlayed(), 0u);
  // A start level above the range is brought down to 100.
  ViewerVolumeStart(250, false);
  EXPECT_EQ(ViewerVolumePlayed(), 100u);
  // The level outlives the test, so it is left at 100 and unmuted for whatever runs next in this
  // process.
  ViewerVolumeStart(100, false);
}

}  // namespace
