// The window's comforts on SDL's dummy video: a click is a key, the media keys set the
// volume played and never reach the show, and full screen marks in its border what
// the title bar says in a window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/Host.h"
#include "platform/BackEnd.h"
#include "platform/backends/Sound.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/backends/ScreenView.h"
#include "platform/backends/Window.h"
#include "support/DummyWindowTest.h"
#include "support/Files.h"

namespace {

class WindowComfortsTest : public DummyWindowTest {
 protected:
  static void Push(SDL_Event event) {
    event.key.windowID = SDL_GetWindowID(WindowHandle());
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    WindowHost.Machine->PumpEvents();
  }
  static void PushKey(SDL_Keycode key, uint8_t repeat = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    Push(event);
  }
  static void PushMouse(Uint32 type, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.windowID = SDL_GetWindowID(WindowHandle());
      event.motion.x = 100;
      event.motion.y = 80;
      event.motion.xrel = 40;
      event.motion.state = SDL_BUTTON_LMASK;
      ASSERT_EQ(SDL_PushEvent(&event), 1);
      WindowHost.Machine->PumpEvents();
      return;
    }
    event.button.windowID = SDL_GetWindowID(WindowHandle());
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = 100;
    event.button.y = 80;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    WindowHost.Machine->PumpEvents();
  }
  static std::string Title() { return SDL_GetWindowTitle(WindowHandle()); }

  HostOptions Plain;
};

TEST_F(WindowComfortsTest, AClickTypesSpaceAndAMovementNothing) {
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  WindowHost.Machine->PumpEvents();
  PushMouse(SDL_MOUSEMOTION);
  EXPECT_FALSE(BiosKeystrokeWaiting());
  PushMouse(SDL_MOUSEBUTTONDOWN);
  PushMouse(SDL_MOUSEBUTTONUP);
  ASSERT_TRUE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), ' ');
  EXPECT_FALSE(BiosKeystrokeWaiting());
  // Any button; each press one key.
  PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
  PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  EXPECT_EQ(DosReadCharacter(), ' ');
  EXPECT_EQ(DosReadCharacter(), ' ');
  EXPECT_FALSE(BiosKeystrokeWaiting());
  // Paused, a click is not kept for later, as a key is not.
  PushKey(SDLK_PAUSE);
  ASSERT_TRUE(WindowPaused());
  PushMouse(SDL_MOUSEBUTTONDOWN);
  PushKey(SDLK_PAUSE);
  EXPECT_FALSE(BiosKeystrokeWaiting());
}

TEST_F(WindowComfortsTest, MediaKeysStepTheVolumeAndNeverReachTheShow) {
  HostOptions half;
  half.Volume = 50;
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(half)));
  WindowHost.Machine->PumpEvents();
  EXPECT_EQ(ViewerVolumePlayed(), 50u);
  EXPECT_EQ(Title(), "xmasdemo (volume 50%)");
  PushKey(SDLK_VOLUMEDOWN);
  EXPECT_EQ(ViewerVolumePlayed(), 40u);
  EXPECT_EQ(Title(), "xmasdemo (volume 40%)");
  // Held, it goes on stepping.
  PushKey(SDLK_VOLUMEDOWN, 1);
  EXPECT_EQ(ViewerVolumePlayed(), 30u);
  PushKey(SDLK_MUTE);
  EXPECT_EQ(ViewerVolumePlayed(), 0u);
  EXPECT_EQ(Title(), "xmasdemo (muted)");
  // A held mute key does not flicker.
  PushKey(SDLK_MUTE, 1);
  EXPECT_EQ(ViewerVolumePlayed(), 0u);
  PushKey(SDLK_AUDIOMUTE);
  EXPECT_EQ(ViewerVolumePlayed(), 30u);
  for (int i = 0; i < 9; ++i) PushKey(SDLK_VOLUMEUP);
  EXPECT_EQ(ViewerVolumePlayed(), 100u);
  EXPECT_EQ(Title(), "xmasdemo");
  PushKey(SDLK_PAUSE);
  PushKey(SDLK_VOLUMEDOWN);
  EXPECT_EQ(Title(), "xmasdemo (paused, volume 90%)");
  PushKey(SDLK_PAUSE);
  EXPECT_FALSE(BiosKeystrokeWaiting());
}

TEST_F(WindowComfortsTest, TheDeviceAndTheWavGetTheVolumeTheMediaKeysSet) {
  std::string folder = MakeTempDirectory("window-media");
  std::string device = folder + "/device.raw";
  PlayIntoDiskDevice(folder, device);
  if (HasFatalFailure()) return;
  HostOptions options;
  options.WavFile = folder + "/played.wav";
  ASSERT_TRUE(HostStartBackEnd(WindowHost, options));
  // Plays until the device has had size bytes; the retraces keep the WAV written.
  uint32_t retrace = 0;
  auto playUntil = [&](off_t size) {
    struct stat info {};
    for (int i = 0; i < 1000; ++i) {
      HostMachine().SleepUntil(HostMachine().Now() + 10000000);
      HostMachine().RetraceEnded(++retrace);
      if (stat(device.c_str(), &info) == 0 && info.st_size >= size) return info.st_size;
    }
    return info.st_size;
  };
  const off_t buffer = 4 * 2048;
  off_t loud = playUntil(6 * buffer);
  for (int i = 0; i < 10; ++i) PushKey(SDLK_VOLUMEDOWN);
  EXPECT_EQ(ViewerVolumePlayed(), 0u);
  off_t silent = playUntil(loud + 6 * buffer);
  HostMachine().Stop();
  StopPlayer();
  DosSetDataDirectory("");
  std::vector<uint8_t> played = ReadFileBytes(device);
  std::vector<uint8_t> wav = ReadFileBytes(options.WavFile);
  ASSERT_GE(played.size(), static_cast<size_t>(silent));
  auto anySound = [](const uint8_t* from, const uint8_t* to) {
    return std::any_of(from, to, [](uint8_t byte) { return byte != 0; });
  };
  // Sound before the keys; the last buffers the device had after them, silence, in
  // the device and at the WAV's end alike.
  EXPECT_TRUE(anySound(played.data(), played.data() + loud));
  EXPECT_FALSE(anySound(played.data() + silent - 2 * buffer, played.data() + silent));
  ASSERT_GE(wav.size(), 44u + 2 * buffer);
  EXPECT_TRUE(anySound(wav.data() + 44, wav.data() + 44 + loud - buffer));
  EXPECT_FALSE(anySound(wav.data() + wav.size() - 2 * buffer, wav.data() + wav.size()));
}

// Full screen on the dummy display (1024 x 768, 4:3): even pixels leave a border
// below and above the picture.
class WindowMarksInFullScreen : public WindowComfortsTest {
 protected:
  void StartFullScreen() {
    HostOptions options;
    options.FullScreen = true;
    options.Pixels = PixelMode::Even;
    ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(options)));
    WindowHost.Machine->PumpEvents();
    SDL_GetWindowSize(WindowHandle(), &width, &height);
    picture = PictureRect(width, height, PixelMode::Even, Aspect::FourByThree);
    ASSERT_GT(height - picture.Y - picture.Height, 20) << width << " x " << height;
    screen.assign(VgaBytes, 1);
    for (int i = 0; i < VgaBytes; i += 7) screen[static_cast<size_t>(i)] = 2;
    dac.assign(768, 0);
    dac[3] = 63;
    dac[7] = 40;
    WindowHost.Machine->Present(screen.data(), dac.data());
  }
  std::vector<uint32_t> Output() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(WindowReadOutput(pixels, w, h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    return pixels;
  }
  bool InPicture(int x, int y) const {
    return x >= picture.X && x < picture.X + picture.Width && y >= picture.Y && y < picture.Y + picture.Height;
  }
  // Output pixels outside the picture that are not black, and picture pixels that
  // differ from before.
  void Compare(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int& border, int& changed) {
    border = changed = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        if (InPicture(x, y)) {
          changed += (before[at] & 0xFFFFFF) != (after[at] & 0xFFFFFF);
        } else {
          border += (after[at] & 0xFFFFFF) != 0;
        }
      }
    }
  }
  int width = 0, height = 0;
  ViewRect picture{};
  std::vector<uint8_t> screen, dac;
};

TEST_F(WindowMarksInFullScreen, PauseAndTheScreenshotAreMarkedInTheBorderOnly) {
  StartFullScreen();
  if (HasFatalFailure()) return;
  std::vector<uint32_t> plain = Output();
  int border = 0, changed = 0;
  Compare(plain, plain, border, changed);
  ASSERT_EQ(border, 0);

  PushKey(SDLK_PAUSE);
  EXPECT_EQ(WindowMark(), "paused");
  std::vector<uint32_t> paused = Output();
  Compare(plain, paused, border, changed);
  EXPECT_GT(border, 20);
  EXPECT_EQ(changed, 0);
  PushKey(SDLK_PAUSE);
  EXPECT_EQ(WindowMark(), "");
  EXPECT_EQ(Output(), plain);

  // F12: the file as ever, and a brief word in the border.
  std::string folder = MakeTempDirectory("marks");
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  ::testing::internal::CaptureStderr();
  PushKey(SDLK_F12);
  std::string saved = WindowMark();
  std::vector<uint32_t> marked = Output();
  // In a window, the same screenshot, and no mark.
  PushKey(SDLK_F11);
  EXPECT_EQ(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  PushKey(SDLK_F12);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(saved, "saved xmasdemo-0001.png");
  Compare(plain, marked, border, changed);
  EXPECT_GT(border, 20);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(WindowMark(), "");
  std::vector<uint8_t> first = ReadFileBytes(folder + "/xmasdemo-0001.png");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(ReadFileBytes(folder + "/xmasdemo-0002.png"), first);
  PushKey(SDLK_PAUSE);
  EXPECT_EQ(WindowMark(), "");
  EXPECT_EQ(Title(), "xmasdemo (paused)");
}

TEST_F(WindowMarksInFullScreen, TheBriefWordGoesAfterTwoSecondsAlsoWhilePaused) {
  StartFullScreen();
  if (HasFatalFailure()) return;
  std::vector<uint32_t> plain = Output();
  PushKey(SDLK_VOLUMEDOWN);
  EXPECT_EQ(WindowMark(), "volume 90%");
  int border = 0, changed = 0;
  Compare(plain, Output(), border, changed);
  EXPECT_GT(border, 20);
  EXPECT_EQ(changed, 0);
  // No frame is presented meanwhile: the sleep's pumping takes the word away.
  uint64_t until = WindowHost.Machine->Now() + 2200000000ull;
  WindowHost.Machine->SleepUntil(until);
  EXPECT_EQ(WindowMark(), "");
  EXPECT_EQ(Output(), plain);
}

}  // namespace

namespace {

using WindowLoopDeathTest = WindowComfortsTest;

// --loop: the real keyboard's Esc counts as --keys' does; twice within a second ends.
TEST_F(WindowLoopDeathTest, EscTwiceFromTheKeyboardEndsTheProgramWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HostOptions loop;
  loop.Loop = true;
  EXPECT_EXIT(
      {
        HostStartBackEnd(WindowHost, loop);
        HostMachine().PumpEvents();
        PushKey(SDLK_ESCAPE);
        if (DosReadCharacter() != 0x1B) std::exit(8);   // the first is the show's
        PushKey(SDLK_ESCAPE);
        std::fprintf(stderr, "still running\n");
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
  // Without --loop the second is a key like the first.
  ASSERT_TRUE(HostStartBackEnd(WindowHost, Plain));
  PushKey(SDLK_ESCAPE);
  PushKey(SDLK_ESCAPE);
  EXPECT_EQ(DosReadCharacter(), 0x1B);
  EXPECT_EQ(DosReadCharacter(), 0x1B);
}

}  // namespace
