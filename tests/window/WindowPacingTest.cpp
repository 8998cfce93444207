// The window's pacing on SDL's dummy drivers: the beam on the machine clock, the
// Pause key, --frame-times, and a start that makes no renderer it does not use.
#include <gtest/gtest.h>

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/BackEnd.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "host/Host.h"
#include "platform/backends/Window.h"
#include "host/outputs/Recorder.h"
#include "support/DummyWindowTest.h"
#include "support/FakeFfmpeg.h"
#include "support/Files.h"
#include "support/MachineReset.h"

namespace {

constexpr uint64_t FrameNanos = 1000000000 / RetracesPerSecond;

uint64_t Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// The OpenGL and EGL libraries and drivers mapped into the process.
std::vector<std::string> GraphicsLibraries() {
  std::vector<std::string> found;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    std::string name = line.substr(slash + 1);
    bool graphics = name.rfind("libGL", 0) == 0 || name.rfind("libEGL", 0) == 0 ||
                    name.rfind("libgallium", 0) == 0 || name.find("_dri.so") != std::string::npos;
    bool known = false;
    for (const std::string& seen : found) known = known || seen == name;
    if (graphics && !known) found.push_back(name);
  }
  return found;
}

int ThreadCount() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
}

class WindowPacingTest : public DummyWindowTest {
 protected:
  void SetUp() override {
    DummyWindowTest::SetUp();
    ResetMachine();
  }

  // The window drives the beam, as when the show runs, with the host around it.
  static void StartBeam(const HostOptions& options) {
    ASSERT_TRUE(HostStartBackEnd(WindowHost, options));
    VideoReset();
  }

  static void PushKey(SDL_Keycode key, uint16_t modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    event.key.windowID = SDL_GetWindowID(WindowHandle());
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  HostOptions Plain;
};

TEST_F(WindowPacingTest, PauseStopsPictureAndSoundAndTypesNothing) {
  StartBeam(Plain);
  for (int i = 0; i < 3; ++i) PassOneRetrace();
  ASSERT_EQ(RetraceCount(), 3u);
  ASSERT_NE(WindowAudioDevice(), 0u);

  PushKey(SDLK_PAUSE);
  WindowHost.Machine->PumpEvents();
  EXPECT_TRUE(WindowPaused());
  EXPECT_EQ(SDL_GetAudioDeviceStatus(WindowAudioDevice()), SDL_AUDIO_PAUSED);
  EXPECT_FALSE(BiosKeystrokeWaiting());
  // What is typed during the pause is not kept for after it.
  PushKey(SDLK_a);
  WindowHost.Machine->PumpEvents();
  EXPECT_FALSE(BiosKeystrokeWaiting());
  uint64_t machineTime = WindowHost.Machine->Now();

  // Pause again from elsewhere after a while; until then the beam stands still.
  static constexpr uint64_t PauseNanos = 300000000;
  uint64_t before = Monotonic();
  std::thread presser([] {
    std::this_thread::sleep_for(std::chrono::nanoseconds(PauseNanos));
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_PAUSE;
    SDL_PushEvent(&event);
  });
  PassOneRetrace();
  uint64_t after = Monotonic();
  presser.join();
  EXPECT_FALSE(WindowPaused());
  EXPECT_EQ(SDL_GetAudioDeviceStatus(WindowAudioDevice()), SDL_AUDIO_PLAYING);
  EXPECT_GE(after - before, PauseNanos);
  // One retrace for the wait that spanned the pause, and the machine's time moved on
  // by about a frame, not by the pause.
  EXPECT_EQ(RetraceCount(), 4u);
  EXPECT_LE(WindowHost.Machine->Now() - machineTime, 2 * FrameNanos);

  // Nothing races to catch up: fourteen more retraces take thirteen frames, less at
  // most the four that a clock behind (the machine loaded) may catch up on.
  before = Monotonic();
  for (int i = 0; i < 14; ++i) PassOneRetrace();
  EXPECT_GE(Monotonic() - before, 9 * FrameNanos);
  EXPECT_EQ(RetraceCount(), 18u);
}

TEST_F(WindowPacingTest, FrameTimesHaveALinePerPresentedFrame) {
  std::string file = ::testing::TempDir() + "frame-times-" + std::to_string(getpid()) + ".txt";
  HostOptions options;
  options.FrameTimesFile = file;
  StartBeam(options);
  uint64_t start = Monotonic() / 1000;
  constexpr int Frames = 8;
  for (int i = 0; i < Frames; ++i) PassOneRetrace();
  uint64_t end = Monotonic() / 1000;
  HostMachine().Stop();

  std::ifstream in(file);
  std::vector<std::pair<unsigned, unsigned long long>> lines;
  unsigned retrace = 0;
  unsigned long long micros = 0;
  while (in >> retrace >> micros) lines.emplace_back(retrace, micros);
  ASSERT_EQ(lines.size(), static_cast<size_t>(Frames));
  for (int k = 0; k < Frames; ++k) {
    EXPECT_EQ(lines[k].first, static_cast<unsigned>(k));
    EXPECT_GE(lines[k].second, start);
    EXPECT_LE(lines[k].second, end);
    if (k > 0) {
      EXPECT_GT(lines[k].second, lines[k - 1].second);
    }
  }
  std::remove(file.c_str());
}

TEST_F(WindowPacingTest, AFrameTimesFileThatCannotBeWrittenIsAUsageError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HostOptions options;
  options.FrameTimesFile = "/nonexistent-folder/times.txt";
  EXPECT_EXIT(HostStartBackEnd(WindowHost, options), ::testing::ExitedWithCode(2),
              "xmasdemo: cannot write the frame times file /nonexistent-folder/times.txt: ");
}

TEST_F(WindowPacingTest, WithoutAGraphicsCardNoRendererIsMade) {
  // The offscreen driver could make an OpenGL renderer on a software rasteriser; no
  // card here, so the window draws into its framebuffer without trying one first
  // (which would leave the rasteriser's threads behind).
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  int threads = ThreadCount();
  std::vector<std::string> libraries = GraphicsLibraries();
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  EXPECT_TRUE(WindowSoftwarePath());
  EXPECT_EQ(WindowRenderer(), nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  // The audio thread is the only one added, once the music library's start-up thread
  // has ended, and no OpenGL library was loaded.
  PlayerPrepared();
  EXPECT_LE(ThreadCount(), threads + 1);
  std::vector<std::string> now = GraphicsLibraries();
  for (const std::string& name : now) {
    bool before = false;
    for (const std::string& old : libraries) before = before || old == name;
    EXPECT_TRUE(before) << name << " loaded by the start";
  }
}

TEST_F(WindowPacingTest, ShiftF12RecordsIntoTheNextFreeNumberAndTheTitleSaysSo) {
  std::string folder = MakeTempDirectory("window-key-record");
  std::string path = InstallCountingFfmpeg(folder);
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  WriteFileText(folder + "/xmasdemo-0001.mkv", "an earlier one\n");
  StartBeam(Plain);
  // The host presents each frame to the recorder as the window shows it.
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) PassOneRetrace();
  };
  testing::internal::CaptureStderr();
  PushKey(SDLK_F12, KMOD_LSHIFT);
  WindowHost.Machine->PumpEvents();
  EXPECT_TRUE(Recording());
  EXPECT_STREQ(SDL_GetWindowTitle(WindowHandle()), "xmasdemo (recording)");
  frames(35);
  PushKey(SDLK_PAUSE);
  WindowHost.Machine->PumpEvents();
  EXPECT_STREQ(SDL_GetWindowTitle(WindowHandle()), "xmasdemo (paused, recording)");
  PushKey(SDLK_PAUSE);
  WindowHost.Machine->PumpEvents();
  PushKey(SDLK_F12, KMOD_RSHIFT);
  WindowHost.Machine->PumpEvents();
  EXPECT_FALSE(Recording());
  EXPECT_STREQ(SDL_GetWindowTitle(WindowHandle()), "xmasdemo");
  // The key typed nothing.
  EXPECT_FALSE(BiosKeystrokeWaiting());
  frames(5);
  EXPECT_TRUE(RecorderFinish());
  // And a second recording takes the number after.
  PushKey(SDLK_F12, KMOD_LSHIFT);
  WindowHost.Machine->PumpEvents();
  frames(3);
  WindowHost.Machine->Stop();
  EXPECT_TRUE(RecorderFinish());
  std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(before), 0);
  RestorePath(path);
  EXPECT_NE(errors.find("xmasdemo: recording to " + folder + "/xmasdemo-0002.mkv (Shift+F12 stops)"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("xmasdemo: recording stopped: " + folder + "/xmasdemo-0002.mkv (0.50 s)"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("xmasdemo: recording to " + folder + "/xmasdemo-0003.mkv"), std::string::npos) << errors;
  EXPECT_EQ(ReadFileText(folder + "/xmasdemo-0001.mkv"), "an earlier one\n");
  EXPECT_EQ(ReadFileText(folder + "/xmasdemo-0002.mkv"), "recorded\n");
  EXPECT_EQ(ReadFileText(folder + "/xmasdemo-0003.mkv"), "recorded\n");
  EXPECT_EQ(FfmpegVideoBytes(folder + "/xmasdemo-0002.mkv"), 35u * (64000 + 1024));
}

}  // namespace
