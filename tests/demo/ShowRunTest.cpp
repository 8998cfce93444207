// The whole show, run headless from our own data: the scenes' frame counts, the key
// timing, the volumes, the mode switches and the exit, read from the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/TraceFile.h"
#include "demo/ShowData.h"

namespace {

struct ShowRun {
  ProgramResult Result;
  std::vector<TraceLine> Trace;
  std::string TraceText;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

class ShowRunTest : public ::testing::Test {
 protected:
  static void WriteData(const std::string& name, const ShowData& data) {
    std::string& directory = Directories()[name];
    if (directory.empty()) {
      directory = MakeTempDirectory("show-" + name);
      WriteShowData(directory, data);
    }
  }
  static std::map<std::string, std::string>& Directories() {
    static std::map<std::string, std::string> directories;
    return directories;
  }

  // Runs the show on the named data with the given keys; more options may follow.
  static ShowRun Run(const std::string& dataName, const ShowData& data, const std::string& keys,
                     std::vector<std::string> more = {}) {
    WriteData(dataName, data);
    const std::string directory = Directories()[dataName];
    static int runs = 0;
    const std::string tracePath = directory + "/trace" + std::to_string(++runs) + ".txt";
    std::vector<std::string> arguments = {"--headless", "--data", directory, "--trace", tracePath,
                                          "--keys", keys, "--max-frames", "20000"};
    bool seeded = false;
    for (const std::string& option : more) seeded = seeded || option == "--seed";
    if (!seeded) {
      arguments.push_back("--seed");
      arguments.push_back("1225");
    }
    arguments.insert(arguments.end(), more.begin(), more.end());
    ShowRun run;
    run.Result = RunProgram(XMASDEMO_BINARY, arguments);
    run.TraceText = ReadFileText(tracePath, IfMissing::Empty);
    run.Trace = ParseTrace(run.TraceText);
    std::remove(tracePath.c_str());
    return run;
  }

  // The frame of the first event that starts with prefix, or -1.
  static long FrameOf(const ShowRun& run, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < run.Trace.size(); ++i) {
      if (StartsWith(run.Trace[i].Event, prefix)) return run.Trace[i].Frame;
    }
    return -1;
  }
  static size_t IndexOf(const ShowRun& run, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < run.Trace.size(); ++i) {
      if (StartsWith(run.Trace[i].Event, prefix)) return i;
    }
    return run.Trace.size();
  }
  // Every event that starts with prefix, with its frame, from index from to index to.
  static std::vector<TraceLine> All(const ShowRun& run, const std::string& prefix, size_t from = 0,
                                    size_t to = SIZE_MAX) {
    std::vector<TraceLine> found;
    for (size_t i = from; i < run.Trace.size() && i < to; ++i) {
      if (StartsWith(run.Trace[i].Event, prefix)) found.push_back(run.Trace[i]);
    }
    return found;
  }

  static void ExpectEndedWell(const ShowRun& run) {
    EXPECT_TRUE(run.Result.Exited);
    EXPECT_EQ(run.Result.ExitCode, 0) << run.Result.Errors << run.Result.Output;
    EXPECT_EQ(run.Result.Output, "");
    ASSERT_FALSE(run.Trace.empty());
    EXPECT_EQ(run.Trace.back().Event, "exit 0");
  }
};

// When each fade finishes, counted in calls of FadeStep from 1.
uint32_t FadeCalls(uint8_t top, uint32_t speed) { return (top + 1u) * speed; }

TEST_F(ShowRunTest, TheScenesFollowOneAnotherInOrder) {
  const ShowData data;
  const ShowRun run = Run("default", data, "5,600");
  ExpectEndedWell(run);
  const size_t intro = IndexOf(run, "scene intro");
  const size_t logo = IndexOf(run, "scene logo");
  const size_t main = IndexOf(run, "scene main");
  ASSERT_LT(intro, logo);
  ASSERT_LT(logo, main);
  ASSERT_LT(main, run.Trace.size());
  EXPECT_LT(IndexOf(run, "mode 13"), intro);
  EXPECT_EQ(run.Trace[intro].Frame, 0u);
  const size_t textMode = IndexOf(run, "mode 3", main);
  EXPECT_LT(textMode, run.Trace.size());
  EXPECT_EQ(All(run, "scene ").size(), 3u);
}

struct IntroKeyCase {
  const char* Name;
  uint8_t IntroTop;
  std::string Keys;
  uint32_t KeyFrame;   // the frame in which the intro's wait ends
};

TEST_F(ShowRunTest, TheIntroWaitsForAKeyAndTheFadeIn) {
  // Top 63: the fade-in finishes in frame 128; top 40: in frame 82.
  const std::vector<IntroKeyCase> cases = {
      {"key before the picture", 63, "0,1000", FadeCalls(63, 2)},
      {"key during the fade-in", 63, "5,1000", FadeCalls(63, 2)},
      {"a second key in the fade-in is left waiting", 63, "5,6,1000", FadeCalls(63, 2)},
      {"key in the last fade frame", 63, "128,1000", 128},
      {"key right after the fade-in", 63, "129,1000", 129},
      {"key long after", 63, "300,1000", 300},
      {"shorter fade, early key", 40, "10,1000", FadeCalls(40, 2)},
      {"shorter fade, later key", 40, "83,1000", 83},
  };
  for (const IntroKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowData data;
    data.IntroTop = c.IntroTop;
    const ShowRun run = Run(c.IntroTop == 63 ? "default" : "intro40", data, c.Keys);
    ExpectEndedWell(run);
    const size_t logo = IndexOf(run, "scene logo");
    const std::vector<TraceLine> keys = All(run, "key", 0, logo);
    ASSERT_EQ(keys.size(), 1u) << "exactly one key is taken in the intro";
    EXPECT_EQ(keys[0].Frame, c.KeyFrame);

    // Then 128 frames of fading out, the volume one step down in each, then the stop.
    const size_t keyIndex = IndexOf(run, "key");
    const std::vector<TraceLine> volumes = All(run, "volume", keyIndex, logo);
    ASSERT_EQ(volumes.size(), 128u);
    for (uint32_t i = 0; i < 128; ++i) {
      const unsigned v = 254 - 2 * i;
      EXPECT_EQ(volumes[i].Event, "volume " + std::to_string(v) + " " + std::to_string(v) + " " +
                                      std::to_string(v) + " " + std::to_string(v));
      EXPECT_EQ(volumes[i].Frame, c.KeyFrame + 1 + i);
    }
    const std::vector<TraceLine> stops = All(run, "stop", keyIndex, logo);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].Frame, c.KeyFrame + 128);
    EXPECT_EQ(run.Trace[logo].Frame, c.KeyFrame + 128);
  }
}

TEST_F(ShowRunTest, TheLogoLastsItsFramesWhateverKeysAreTyped) {
  struct LogoCase {
    const char* Name;
    uint8_t LogoTop;
    std::string Keys;
  };
  // The intro's key comes in frame 200, so the logo starts in frame 328.
  const std::vector<LogoCase> cases = {
      {"no keys in the logo", 63, "200,1200"},
      {"keys all through the logo", 63, "200,330,331,400,480,520,545,1200"},
      {"shorter fade, keys", 20, "200,340,420,500,1200"},
  };
  for (const LogoCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowData data;
    data.LogoTop = c.LogoTop;
    const ShowRun run = Run(c.LogoTop == 63 ? "default" : "logo20", data, c.Keys);
    ExpectEndedWell(run);
    const long logo = FrameOf(run, "scene logo");
    const long main = FrameOf(run, "scene main");
    EXPECT_EQ(logo, 328);
    EXPECT_EQ(main - logo, 161 + static_cast<long>(FadeCalls(c.LogoTop, 1)));
    // The logo reads no key, and its music starts at 150 in its first frame.
    const size_t logoIndex = IndexOf(run, "scene logo");
    const size_t mainIndex = IndexOf(run, "scene main");
    EXPECT_TRUE(All(run, "key", logoIndex, mainIndex).empty());
    const std::vector<TraceLine> volumes = All(run, "volume", logoIndex, mainIndex);
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.back().Event, "volume 150 150 150 150");
    EXPECT_EQ(volumes.back().Frame, static_cast<uint32_t>(logo));
    EXPECT_TRUE(All(run, "stop", logoIndex, mainIndex).empty());
  }
}

struct ExitCase {
  const char* Name;
  uint8_t MainTop;
  std::string Keys;
  uint32_t ExitKey;       // the frame in which the key that ends the show is typed
  size_t Discarded;       // keys typed during the opening scenes after the intro's
};

TEST_F(ShowRunTest, AKeyFadesTheMainSceneOutAndEndsTheShow) {
  // Intro key at 200: the logo runs 328 .. 553, the main scene starts in frame 553.
  const uint32_t mainStart = 553;
  const std::vector<ExitCase> cases = {
      {"key once the picture is in", 63, "200,700", 700, 0},
      {"key during the fade-in waits", 63, "200,560", 560, 0},
      {"keys of the opening scenes are discarded", 63, "200,201,400,550,800", 800, 3},
      {"two keys during the show, one taken", 63, "200,700,705,760", 700, 0},
      {"dim background, short fades", 30, "200,560", 560, 0},
      {"dim background, late key", 30, "200,900", 900, 0},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowData data;
    data.MainTop = c.MainTop;
    const ShowRun run = Run(c.MainTop == 63 ? "default" : "main30", data, c.Keys);
    ExpectEndedWell(run);
    const size_t main = IndexOf(run, "scene main");
    ASSERT_EQ(FrameOf(run, "scene main"), static_cast<long>(mainStart));

    // The set-up takes the keys that wait, all in the scene's first moment.
    const size_t firstVolume = IndexOf(run, "volume", main);
    const std::vector<TraceLine> flushed = All(run, "key", main, firstVolume);
    EXPECT_EQ(flushed.size(), c.Discarded);
    for (const TraceLine& key : flushed) EXPECT_EQ(key.Frame, mainStart);

    // The fade-out starts once a key waits and the fade-in has finished.
    const uint32_t fadeInDone = mainStart + FadeCalls(c.MainTop, 1);
    const uint32_t exitStart = std::max(c.ExitKey, fadeInDone);
    const uint32_t lastFrame = exitStart + FadeCalls(c.MainTop, 2) - 1;
    const std::vector<TraceLine> volumes = All(run, "volume", main);
    ASSERT_EQ(volumes.size(), lastFrame - mainStart);
    for (const TraceLine& volume : volumes) {
      const uint32_t f = volume.Frame;
      const int expected = f < exitStart ? 150 : std::max(0, 150 - 2 * static_cast<int>(f - exitStart + 1));
      ASSERT_EQ(volume.Event, "volume " + std::to_string(expected) + " " + std::to_string(expected) +
                                  " " + std::to_string(expected) + " " + std::to_string(expected))
          << "frame " << f;
    }
    ASSERT_EQ(volumes.front().Frame, mainStart + 1);
    ASSERT_EQ(volumes.back().Frame, lastFrame);

    // The end: one key taken, the text mode, the music stopped, the exit.
    size_t afterLoop = run.Trace.size();
    while (afterLoop > main && !StartsWith(run.Trace[afterLoop - 1].Event, "volume")) --afterLoop;
    std::vector<std::string> ending;
    for (size_t i = afterLoop; i < run.Trace.size(); ++i) {
      const std::string& event = run.Trace[i].Event;
      if (StartsWith(event, "screen") || StartsWith(event, "dac") || StartsWith(event, "random")) continue;
      ending.push_back(event);
      EXPECT_EQ(run.Trace[i].Frame, lastFrame) << event;
    }
    EXPECT_EQ(ending, (std::vector<std::string>{"key", "mode 3", "stop", "exit 0"}));
  }
}

// A run's trace without what only the music writes.
std::vector<std::string> WithoutMusic(const ShowRun& run) {
  std::vector<std::string> lines;
  for (const TraceLine& line : run.Trace) {
    for (const char* music : {"volume", "stop", "module", "probe", "device"}) {
      if (StartsWith(line.Event, music)) goto skip;
    }
    lines.push_back(std::to_string(line.Frame) + " " + line.Event);
  skip:;
  }
  return lines;
}

TEST_F(ShowRunTest, WithoutACardTheShowIsSilentWithTheSameFrames) {
  const ShowData data;
  const ShowRun withCard = Run("default", data, "200,700");
  const ShowRun silent = Run("default", data, "200,700", {"--no-sound-card"});
  ExpectEndedWell(withCard);
  ExpectEndedWell(silent);
  EXPECT_FALSE(All(withCard, "volume").empty());
  EXPECT_TRUE(All(silent, "volume").empty());
  EXPECT_TRUE(All(silent, "stop").empty());
  EXPECT_NE(std::find_if(silent.Trace.begin(), silent.Trace.end(),
                         [](const TraceLine& l) { return l.Event == "device 4"; }),
            silent.Trace.end());
  EXPECT_EQ(WithoutMusic(silent), WithoutMusic(withCard));
  EXPECT_GT(All(silent, "screen").size(), 100u);
}

TEST_F(ShowRunTest, TheSameSeedGivesTheSameTrace) {
  const ShowData data;
  const ShowRun first = Run("default", data, "200,2500", {"--seed", "77"});
  const ShowRun second = Run("default", data, "200,2500", {"--seed", "77"});
  const ShowRun other = Run("default", data, "200,2500", {"--seed", "78"});
  ExpectEndedWell(first);
  EXPECT_EQ(first.TraceText, second.TraceText);
  EXPECT_NE(first.TraceText, other.TraceText) << "the seed should change the draws";
}

TEST_F(ShowRunTest, ThePicturesAppearPixelForPixel) {
  const ShowData data;
  const ShowRun run = Run("default", data, "200,700");
  ExpectEndedWell(run);
  const MadePicture intro = IntroPicture(data);
  std::string crc = TraceCrc(intro.Pixels.data(), 64000);
  // The first frame of the intro shows its picture exactly.
  const std::vector<TraceLine> screens = All(run, "screen");
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ(screens[0].Event, std::string("screen ") + crc);
  EXPECT_EQ(screens[0].Frame, 0u);
  // And the logo's picture stands from the logo's start.
  const MadePicture logo = LogoPicture(data);
  crc = TraceCrc(logo.Pixels.data(), 64000);
  const std::vector<TraceLine> logoScreens = All(run, "screen", IndexOf(run, "scene logo"));
  ASSERT_FALSE(logoScreens.empty());
  EXPECT_EQ(logoScreens[0].Event, std::string("screen ") + crc);
}

// The colour table's checksum as the trace reports it: the first `colours` entries
// from the palette, every other entry black.
std::string DacWith(const std::vector<uint8_t>& palette, int colours) {
  std::vector<uint8_t> dac(768, 0);
  std::copy(palette.begin(), palette.begin() + colours * 3, dac.begin());
  return TraceCrc(dac.data(), 768);
}

TEST_F(ShowRunTest, OnlyTheFadedColoursEverLight) {
  const ShowData data;
  // Intro key at 300: the logo runs 428 .. 653, the main scene starts in frame 653.
  const ShowRun run = Run("default", data, "300,1100");
  ExpectEndedWell(run);
  auto dacAt = [&](uint32_t frame) {
    std::string shown;
    for (const TraceLine& line : run.Trace) {
      if (line.Frame > frame) break;
      if (StartsWith(line.Event, "dac ")) shown = line.Event.substr(4);
    }
    return shown;
  };
  const std::string black = DacWith({}, 0);
  EXPECT_EQ(dacAt(0), black);
  EXPECT_EQ(dacAt(250), DacWith(IntroPicture(data).Palette, 16)) << "the intro, fully in";
  // The first step of each fade-out sends the picture's own colours, and no more of
  // them than the fade-in lit.
  EXPECT_EQ(dacAt(301), DacWith(IntroPicture(data).Palette, 16)) << "the intro's fade-out begins";
  EXPECT_EQ(dacAt(428), black) << "the intro faded out";
  EXPECT_EQ(dacAt(550), DacWith(LogoPicture(data).Palette, 80)) << "the logo, fully in";
  EXPECT_EQ(dacAt(590), DacWith(LogoPicture(data).Palette, 80)) << "the logo's fade-out begins";
  EXPECT_EQ(dacAt(653), black) << "the logo faded out";
  // The main scene sets colour 0 black around every retrace wait.
  std::vector<uint8_t> scene = BackgroundPicture(data).Palette;
  scene[0] = scene[1] = scene[2] = 0;
  EXPECT_EQ(dacAt(1000), DacWith(scene, 80)) << "the main scene, fully in";
  EXPECT_EQ(dacAt(1100), DacWith(scene, 80)) << "the main scene's fade-out begins";
  EXPECT_EQ(dacAt(run.Trace.back().Frame), black) << "the main scene faded out";
}

TEST_F(ShowRunTest, TheMainSceneDrawsTheGeneratorAtItsFixedPlaces) {
  // A long run in which the passing figure is woken several times.
  const ShowData data;
  const ShowRun run = Run("default", data, "200,19000", {"--max-frames", "30000"});
  ExpectEndedWell(run);
  const size_t main = IndexOf(run, "scene main");
  // Group the draws and wake-ups of each frame of the main scene.
  std::map<uint32_t, std::vector<std::string>> frames;
  for (size_t i = main; i < run.Trace.size(); ++i) {
    const std::string& event = run.Trace[i].Event;
    if (StartsWith(event, "random") || event == "walker") frames[run.Trace[i].Frame].push_back(event);
  }
  const std::vector<int> ranges = {4000, 1000, 500, 4000, 4000, 4000, 1000, 2000, 700, 100};
  bool idle = true;
  uint32_t passEnd = 0;
  int wakes = 0;
  for (const auto& [frame, events] : frames) {
    SCOPED_TRACE(frame);
    if (!idle && frame >= passEnd) idle = true;
    std::vector<std::pair<int, int>> draws;
    bool woken = false;
    for (const std::string& event : events) {
      if (event == "walker") {
        EXPECT_EQ(draws.size(), 1u) << "the wake-up follows the frame's first draw";
        woken = true;
        continue;
      }
      int n = 0, r = 0;
      ASSERT_EQ(std::sscanf(event.c_str(), "random %d %d", &n, &r), 2) << event;
      draws.emplace_back(n, r);
    }
    ASSERT_GE(draws.size(), ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) ASSERT_EQ(draws[i].first, ranges[i]) << i;
    const bool chance = draws[9].second <= 1;
    ASSERT_EQ(draws.size(), ranges.size() + (chance ? 1 : 0));
    if (chance) {
      EXPECT_EQ(draws[10].first, 4);
    }
    // The figure is woken only from idle, and a pass lasts 334 frames.
    EXPECT_EQ(woken, idle && draws[0].second == 0);
    if (woken) {
      idle = false;
      passEnd = frame + 334;
      ++wakes;
    }
  }
  EXPECT_GT(frames.size(), 18000u);
  EXPECT_GE(wakes, 1) << "this run should have seen the passing figure";
}

TEST_F(ShowRunTest, AMissingDatafileEndsTheShowWhereItIsLoaded) {
  struct MissingCase {
    std::string Name, LinkFile, LastScene;
  };
  const std::vector<MissingCase> cases = {
      {"INTRO.PCX", "INTRO.DAT", "scene intro"},   {"TALVIKS.PCX", "BRIMWEL.DAT", "scene logo"},
      {"HOMVERD.PCX", "BRIMWEL.DAT", "scene main"}, {"ANIM1.PCX", "BRIMWEL.DAT", "scene main"},
      {"THEFONT.ZGF", "BRIMWEL.DAT", "scene main"}, {"SCROLL2.TXT", "BRIMWEL.DAT", "scene main"},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowData data;
    data.Missing = c.Name;
    const ShowRun run = Run("missing-" + c.Name, data, "200,700");
    // A failure, and the exit code says so.
    EXPECT_TRUE(run.Result.Exited);
    EXPECT_EQ(run.Result.ExitCode, 1);
    EXPECT_EQ(run.Result.Output, "Datafile " + c.Name + " not found in linkfile " + c.LinkFile + "\r\n");
    const std::vector<TraceLine> scenes = All(run, "scene ");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back().Event, c.LastScene);
    // The display stays in its mode: no switch back to text.
    EXPECT_TRUE(All(run, "mode 3").empty());
    ASSERT_FALSE(run.Trace.empty());
    EXPECT_EQ(run.Trace.back().Event, "exit 1");
  }
}

}  // namespace
