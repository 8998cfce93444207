// The window back end itself, on SDL's dummy video and dummy or disk audio.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The Clang check is
// nested because a preprocessor without __has_feature could not parse the call, even behind a
// defined() in the same condition.
#define XMAS_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XMAS_LEAK_CHECKS 1
#endif
#endif
#ifdef XMAS_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/Pc.h"
#include "platform/Player.h"
#include "host/Host.h"
#include "platform/DosFiles.h"
#include "host/outputs/Recorder.h"
#include "support/DummyWindowTest.h"
#include "support/FakeFfmpeg.h"
#include "support/Files.h"
#include "platform/backends/Window.h"
#include "platform/backends/ScreenView.h"

namespace {

// The tests start WindowHost with some options, feed it SDL events or screens, and judge the
// result from outside: through the Window accessors, SDL's own queries, the BIOS keyboard calls
// and the files left behind.
class WindowBackEndTest : public DummyWindowTest {
 protected:
  // Only queues the event: the back end sees it when the test calls PumpEvents or SleepUntil. The
  // window must exist, since the event carries its ID. The ASSERT leaves only this helper, not the
  // calling test.
  static void PushKey(SDL_Keycode key, uint16_t modifiers, uint8_t repeat = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    // The modifiers have to travel inside the event, because pushing one does not change SDL's own
    // keyboard state.
    event.key.keysym.mod = modifiers;
    event.key.windowID = SDL_GetWindowID(WindowHandle());
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  // The whole output as ARGB8888, and its size.
  static std::vector<uint32_t> ReadOutput(int& width, int& height) {
    std::vector<uint32_t> pixels;
    // EXPECT instead of ASSERT, since an ASSERT cannot be used in a function that returns a value.
    // Callers check width and height before they index the pixels.
    EXPECT_TRUE(WindowReadOutput(pixels, width, height)) << SDL_GetError();
    return pixels;
  }

  HostOptions Plain;
};

TEST_F(WindowBackEndTest, DummyAudioOpensAndStopReleasesEverything) {
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  ASSERT_NE(WindowAudioDevice(), 0u);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(WindowAudioDevice()), SDL_AUDIO_PLAYING);
  ASSERT_NE(WindowHandle(), nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(WindowHandle()), "xmasdemo");
  EXPECT_NE(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_RESIZABLE, 0u);
  int width = 0, height = 0;
  SDL_GetWindowSize(WindowHandle(), &width, &height);
  // A 4:3 window gives 3 * width = 4 * height; the margin of 2 allows for rounding to whole
  // pixels. For example 1067 x 800 gives 3201 - 3200 = 1.
  EXPECT_LE(std::abs(3 * width - 4 * height), 2) << width << "x" << height;
  // No GPU behind the dummy driver: we draw into the window's framebuffer.
  EXPECT_TRUE(WindowSoftwarePath());
  EXPECT_EQ(WindowRenderer(), nullptr);

  WindowHost.Machine->Stop();
  EXPECT_EQ(WindowAudioDevice(), 0u);
  EXPECT_EQ(WindowHandle(), nullptr);
  // Asked with 0, SDL returns the mask of every initialised subsystem, so zero means video, audio
  // and events have all been shut down.
  EXPECT_EQ(SDL_WasInit(0), 0u);
  WindowHost.Machine->Stop();   // twice is harmless

  // And it starts again after a stop.
  EXPECT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  EXPECT_NE(WindowHandle(), nullptr);
}

TEST_F(WindowBackEndTest, NoSoundWhenTheAudioDriverCannotOpen) {
  // Has to be set before Start, because SDL picks its audio driver when the audio subsystem is
  // initialised.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // Start's result speaks of the sound and not of the window: it is false here although the window
  // opens, as the check further down shows.
  EXPECT_FALSE(WindowHost.Start(BackEndSettingsOf(Plain)));
  EXPECT_EQ(WindowAudioDevice(), 0u);
  // The show still has its window.
  EXPECT_NE(WindowHandle(), nullptr);
}

TEST_F(WindowBackEndTest, NoSoundCardOptionOpensNoAudio) {
  HostOptions options;
  options.NoSoundCard = true;
  EXPECT_FALSE(WindowHost.Start(BackEndSettingsOf(options)));
  EXPECT_EQ(WindowAudioDevice(), 0u);
  // Stronger than a missing device: with the option set, the audio subsystem is not even
  // initialised.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(WindowBackEndTest, TheAudioCallbackFeedsTheDevice) {
  // The process ID keeps test processes running at the same time from writing to the same file.
  std::string file = ::testing::TempDir() + "window-audio-" + std::to_string(getpid()) + ".raw";
  // SDL's disk driver writes what the callback delivers to the file named by SDL_DISKAUDIOFILE, so
  // the file's growth proves that the callback runs.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  // Wait (sleeping, for at most ten seconds) until a few buffers have been written.
  struct stat info {};
  for (int i = 0; i < 1000; ++i) {
    // The machine's clock counts nanoseconds, so each round sleeps 10 ms.
    WindowHost.Machine->SleepUntil(WindowHost.Machine->Now() + 10000000);
    if (stat(file.c_str(), &info) == 0 && info.st_size >= 4 * 4096) break;
  }
  // Stopping closes the device first, so the size read next is final and cannot end in the middle
  // of a write.
  WindowHost.Machine->Stop();
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_GE(info.st_size, 4 * 4096);
  // 16-bit stereo frames.
  EXPECT_EQ(info.st_size % 4, 0);
  unlink(file.c_str());
}

TEST_F(WindowBackEndTest, PresentsOnlyWhatChanged) {
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  std::vector<uint8_t> screen(VgaBytes, 1);
  std::vector<uint8_t> dac(768, 10);
  EXPECT_EQ(WindowFramesDrawn(), 0u);
  WindowHost.Machine->Present(screen.data(), dac.data());
  EXPECT_EQ(WindowFramesDrawn(), 1u);
  // Two presents of an identical screen and colour table must not add to the count.
  WindowHost.Machine->Present(screen.data(), dac.data());
  WindowHost.Machine->Present(screen.data(), dac.data());
  EXPECT_EQ(WindowFramesDrawn(), 1u);
  // The very last pixel changes, so a comparison that stopped short of the end of the screen would
  // miss it.
  screen[VgaBytes - 1] = 2;
  WindowHost.Machine->Present(screen.data(), dac.data());
  EXPECT_EQ(WindowFramesDrawn(), 2u);
  // Likewise the last byte of the colour table, the blue of entry 255. The screen is unchanged, so
  // the table alone must cause the redraw.
  dac[767] = 11;
  WindowHost.Machine->Present(screen.data(), dac.data());
  EXPECT_EQ(WindowFramesDrawn(), 3u);
  WindowHost.Machine->Present(screen.data(), dac.data());
  EXPECT_EQ(WindowFramesDrawn(), 3u);

  // An exposed window is drawn again from what was shown last.
  WindowHost.Machine->PumpEvents();
  // Counted after a pump, so that redraws caused by events left over from opening the window are
  // not taken for the one under test.
  uint64_t before = WindowFramesDrawn();
  SDL_Event expose{};
  expose.type = SDL_WINDOWEVENT;
  expose.window.event = SDL_WINDOWEVENT_EXPOSED;
  expose.window.windowID = SDL_GetWindowID(WindowHandle());
  ASSERT_EQ(SDL_PushEvent(&expose), 1);
  WindowHost.Machine->PumpEvents();
  EXPECT_EQ(WindowFramesDrawn(), before + 1);
}

// The two ways of drawing: into the window's framebuffer, or through an SDL renderer
// (here OpenGL ES on a software rasteriser, where the machine has one).
class WindowPictureTest : public WindowBackEndTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Opens the window on the path the parameter names and leaves it at 800 x 400. A skip or failed
  // ASSERT in here returns only from this method, so the test must ask IsSkipped() before it goes
  // on.
  void StartWindow() {
    if (GetParam()) {
      // Both variables must be in place before Start, which is when SDL chooses its video driver
      // and creates the renderer.
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_RENDER_DRIVER", "opengles2", 1);
    }
#ifdef XMAS_LEAK_CHECKS
    // The software rasteriser keeps some of what it allocates and is unloaded before the
    // leak check, so no suppression can name it: what this thread allocates while the
    // renderer runs is not looked at.
    if (GetParam()) {
      __lsan_disable();
      // Remembered because the sanitizer aborts on an enable without a matching disable, and the
      // framebuffer runs never disable anything.
      LeakChecksOff = true;
    }
#endif
    // The offscreen driver's surface keeps the window's first size: start larger
    // than the size the test then sets.
    HostOptions large;
    // Scale 2 gives 640 x 480, so scale 3 gives 960 x 720, which is larger than 800 x 400 both
    // ways.
    large.Scale = 3;
    ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(large)));
    // Start does not fail without a usable renderer but falls back to the framebuffer. That would
    // repeat the other parameter's run, so the test is skipped instead.
    if (GetParam() && WindowSoftwarePath()) {
      unsetenv("SDL_RENDER_DRIVER");
      GTEST_SKIP() << "no OpenGL ES renderer here";
    }
    unsetenv("SDL_RENDER_DRIVER");
    ASSERT_EQ(WindowSoftwarePath(), !GetParam());
    SDL_SetWindowSize(WindowHandle(), 800, 400);
    // Lets the back end take in the resize before anything is presented.
    WindowHost.Machine->PumpEvents();
  }
  void TearDown() override {
    // The base class tears down first, while leak checks are still off, so that what is allocated
    // during the shutdown is ignored as well.
    WindowBackEndTest::TearDown();
#ifdef XMAS_LEAK_CHECKS
    if (LeakChecksOff) __lsan_enable();
#endif
  }
  bool LeakChecksOff = false;
};

// Bool() yields false and true, so each TEST_P runs once per path, and the names say Framebuffer
// or Renderer instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Paths, WindowPictureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& path) {
                           return std::string(path.param ? "Renderer" : "Framebuffer");
                         });

TEST_P(WindowPictureTest, ShowsTheScreenThroughTheColourTableInAFourByThreeBox) {
  StartWindow();
  if (IsSkipped()) return;
  // Left half colour 1, right half colour 2, the top row colour 3, the bottom row 4.
  std::vector<uint8_t> screen(VgaBytes);
  for (int y = 0; y < VgaHeight; ++y) {
    for (int x = 0; x < VgaWidth; ++x) {
      // The order of the conditions matters: the top and bottom rows are picked before the halves,
      // so they run across the full width.
      uint8_t colour = y == 0 ? 3 : y == VgaHeight - 1 ? 4 : x < VgaWidth / 2 ? 1 : 2;
      screen[y * VgaWidth + x] = colour;
    }
  }
  std::vector<uint8_t> dac(768, 0);
  // Components are on the VGA DAC's scale of 0 to 63, not 0 to 255.
  const uint8_t colours[5][3] = {{0, 0, 0}, {63, 0, 0}, {0, 32, 63}, {1, 2, 3}, {40, 50, 60}};
  for (int i = 0; i < 5; ++i) {
    for (int c = 0; c < 3; ++c) dac[i * 3 + c] = colours[i][c];
  }
  WindowHost.Machine->Present(screen.data(), dac.data());

  int width = 0, height = 0;
  std::vector<uint32_t> pixels = ReadOutput(width, height);
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 400);
  // The window is wider than 4:3, so the box takes the full height: about 533 x 400, with a bar of
  // about 133 columns on each side and two output rows for each screen row.
  ViewRect box = LetterboxRect(width, height);
  // Alpha is forced to opaque on both sides of the comparison, so that whatever the output holds
  // in its top byte does not matter.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x] | 0xFF000000u; };
  // The colour expected for a table entry, each component widened from 6 to 8 bits; 63 becomes
  // 255.
  auto argb = [&](int entry) {
    return 0xFF000000u | (uint32_t(ExpandColour(colours[entry][0])) << 16) |
           (uint32_t(ExpandColour(colours[entry][1])) << 8) | ExpandColour(colours[entry][2]);
  };
  int middle = box.Y + box.Height / 2;
  // The outermost columns of the box are probed along with inner ones, so a picture shifted or cut
  // by a single pixel fails.
  EXPECT_EQ(at(box.X, middle), argb(1));
  EXPECT_EQ(at(box.X + box.Width / 4, middle), argb(1));
  EXPECT_EQ(at(box.X + box.Width * 3 / 4, middle), argb(2));
  EXPECT_EQ(at(box.X + box.Width - 1, middle), argb(2));
  EXPECT_EQ(at(box.X + 5, box.Y), argb(3));
  EXPECT_EQ(at(box.X + 5, box.Y + box.Height - 1), argb(4));
  // Black bars beside the picture.
  ASSERT_GT(box.X, 1);
  EXPECT_EQ(at(box.X - 1, middle) & 0xFFFFFF, 0u);
  EXPECT_EQ(at(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(at(box.X + box.Width, middle) & 0xFFFFFF, 0u);
  EXPECT_EQ(at(width - 1, height - 1) & 0xFFFFFF, 0u);
  // Each screen row is 1.2 output rows: row 0 covers the top one or two, not more.
  EXPECT_NE(at(box.X + 5, box.Y + 2), argb(3));

  // A change in one row shows, and the rest stays as it was.
  for (int x = 0; x < VgaWidth; ++x) screen[100 * VgaWidth + x] = 3;
  WindowHost.Machine->Present(screen.data(), dac.data());
  std::vector<uint32_t> after = ReadOutput(width, height);
  int first = 0, rows = 0;
  // The span is relative to the top of the box. In a box 400 rows high, screen row 100 begins at
  // 100 * 400 / 200 = 200 and fills two rows.
  ScreenRowSpan(100, box.Height, first, rows);
  ASSERT_GT(rows, 0);
  for (int y = 0; y < height; ++y) {
    bool changedRow = y >= box.Y + first && y < box.Y + first + rows;
    // Samples every seventh column of every row. Outside the changed rows the expected value is
    // the earlier reading, so a partial redraw that spoils its surroundings is caught.
    for (int x = 0; x < width; x += 7) {
      uint32_t expected = changedRow && x >= box.X && x < box.X + box.Width
                              ? argb(3)
                              : pixels[static_cast<size_t>(y) * width + x];
      ASSERT_EQ(after[static_cast<size_t>(y) * width + x] | 0xFF000000u, expected | 0xFF000000u)
          << x << "," << y;
    }
  }

  // A new colour table redraws everything in the new colours.
  dac[1 * 3 + 1] = 63;
  // The screen bytes are the same as before; only entry 1 went from (63, 0, 0) to (63, 63, 0),
  // from red to yellow.
  WindowHost.Machine->Present(screen.data(), dac.data());
  std::vector<uint32_t> recoloured = ReadOutput(width, height);
  // A quarter of the way down is screen row 50, clear of row 100, which now holds colour 3. The
  // left edge there still holds colour 1.
  int quarter = box.Y + box.Height / 4;
  EXPECT_EQ(recoloured[static_cast<size_t>(quarter) * width + box.X] & 0xFFFFFF, 0xFFFF00u);
}

// One key press and the bytes DOS hands out for it. Keys without a character give two: a zero,
// then the scan code.
struct TypedCase {
  SDL_Keycode Key;
  uint16_t Modifiers;
  std::vector<uint8_t> Bytes;   // what DOS reads
};

TEST_F(WindowBackEndTest, KeysReachTheBiosBuffer) {
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  // Clears the events of the window's opening, so that the first pump in the loop handles just the
  // key under test.
  WindowHost.Machine->PumpEvents();
  const TypedCase cases[] = {
      {SDLK_b, KMOD_LSHIFT, {'B'}},
      {SDLK_SPACE, KMOD_NONE, {' '}},
      {SDLK_ESCAPE, KMOD_NONE, {0x1B}},
      {SDLK_F5, KMOD_NONE, {0, ScanCode::F5}},
      {SDLK_LEFT, KMOD_NONE, {0, ScanCode::Left}},
  };
  for (const TypedCase& c : cases) {
    PushKey(c.Key, c.Modifiers);
    WindowHost.Machine->PumpEvents();
    // Checked before reading, and again after the last byte: each press must deliver exactly its
    // own bytes, with nothing left for the next case.
    ASSERT_TRUE(BiosKeystrokeWaiting()) << c.Key;
    for (uint8_t byte : c.Bytes) EXPECT_EQ(DosReadCharacter(), byte) << c.Key;
    EXPECT_FALSE(BiosKeystrokeWaiting()) << c.Key;
  }
  // Held keys repeat as the BIOS repeated them.
  PushKey(SDLK_a, KMOD_NONE);
  // The event is marked as a repeat, and it must still type a second character instead of being
  // dropped.
  PushKey(SDLK_a, KMOD_NONE, 1);
  WindowHost.Machine->PumpEvents();
  EXPECT_EQ(DosReadCharacter(), 'a');
  EXPECT_EQ(DosReadCharacter(), 'a');
  EXPECT_FALSE(BiosKeystrokeWaiting());
}

TEST_F(WindowBackEndTest, ScriptedKeysArriveAsTheirRetraceWaitsReturn) {
  HostOptions scripted;
  // Each entry is the frame, the character and the scan code. Two share frame 3, to check that
  // both arrive at once and in the order listed.
  scripted.Keys = {{0, 'q', 0x10}, {3, 0, ScanCode::F1}, {3, 'w', 0x11}, {5, ' ', ScanCode::Space}};
  ASSERT_TRUE(HostStartBackEnd(WindowHost, scripted));
  // Frame 0: before the program runs.
  ASSERT_TRUE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), 'q');
  EXPECT_FALSE(BiosKeystrokeWaiting());
  // No key is due at frames 1 or 2, so the buffer must stay empty; the same is checked at frame 4.
  HostMachine().RetraceEnded(2);
  EXPECT_FALSE(BiosKeystrokeWaiting());
  HostMachine().RetraceEnded(3);
  EXPECT_EQ(DosReadCharacter(), 0);
  EXPECT_EQ(DosReadCharacter(), ScanCode::F1);
  EXPECT_EQ(DosReadCharacter(), 'w');
  EXPECT_FALSE(BiosKeystrokeWaiting());
  HostMachine().RetraceEnded(4);
  EXPECT_FALSE(BiosKeystrokeWaiting());
  HostMachine().RetraceEnded(5);
  EXPECT_EQ(DosReadCharacter(), ' ');
}

TEST_F(WindowBackEndTest, AltEnterTogglesFullScreenAndTypesNothing) {
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  WindowHost.Machine->PumpEvents();
  // The flag is a mask of more than one bit, so the masked value is kept and compared whole
  // instead of as a yes or no.
  Uint32 before = SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  PushKey(SDLK_RETURN, KMOD_LALT);
  WindowHost.Machine->PumpEvents();
  EXPECT_FALSE(BiosKeystrokeWaiting());
  Uint32 after = SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  EXPECT_NE(before, after);
  // The right Alt key this time: either one must work, and the second press must bring back the
  // first state.
  PushKey(SDLK_RETURN, KMOD_RALT);
  WindowHost.Machine->PumpEvents();
  EXPECT_FALSE(BiosKeystrokeWaiting());
  EXPECT_EQ(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP, before);
}

TEST_F(WindowBackEndTest, F11TogglesFullScreenAndF12WritesAScreenshotAndNeitherTypes) {
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  WindowHost.Machine->PumpEvents();
  Uint32 before = SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  PushKey(SDLK_F11, KMOD_NONE);
  WindowHost.Machine->PumpEvents();
  EXPECT_FALSE(BiosKeystrokeWaiting());
  EXPECT_NE(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP, before);
  PushKey(SDLK_F11, KMOD_NONE);
  WindowHost.Machine->PumpEvents();
  EXPECT_EQ(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP, before);

  // A frame on show: colour 1 with one pixel of colour 2 at (319, 199).
  std::vector<uint8_t> screen(VgaBytes, 1);
  // The last byte of the screen is the pixel at 199 * 320 + 319 = 63999.
  screen[VgaBytes - 1] = 2;
  std::vector<uint8_t> dac(768, 0);
  // Entry n starts at byte 3 * n, so byte 3 is the red of entry 1 and byte 7 the green of entry 2.
  dac[3] = 63;
  dac[7] = 40;
  WindowHost.Machine->Present(screen.data(), dac.data());
  std::string folder = MakeTempDirectory("screenshot");
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // The screenshot goes to the current directory, so the test moves into its own folder. It moves
  // back before checking anything about the result, so that a failed check cannot leave later
  // tests there.
  ASSERT_EQ(chdir(folder.c_str()), 0);
  // Takes the first number, so the screenshot has to find the next one and must not overwrite this
  // file.
  WriteFileText(folder + "/xmasdemo-0001.png", "an earlier one");
  ::testing::internal::CaptureStderr();
  PushKey(SDLK_F12, KMOD_NONE);
  WindowHost.Machine->PumpEvents();
  std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(here), 0);
  EXPECT_FALSE(BiosKeystrokeWaiting());
  // The next free number; the earlier file stays as it was.
  std::string shot = folder + "/xmasdemo-0002.png";
  EXPECT_EQ(said, "xmasdemo: screenshot " + shot + "\n");
  EXPECT_EQ(ReadFileText(folder + "/xmasdemo-0001.png"), "an earlier one");
  std::vector<uint8_t> png = ReadFileBytes(shot);
  // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so the header fields read below
  // are all present.
  ASSERT_GT(png.size(), 33u);
  // IHDR: 1600 x 1200, 8-bit indexed.
  auto big32 = [&](size_t at) {
    // PNG stores its numbers with the highest byte first.
    return static_cast<uint32_t>(png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
  };
  // 1600 x 1200 is five output columns for each of the 320 and six rows for each of the 200, whole
  // blocks that come out at exactly 4:3.
  EXPECT_EQ(big32(16), 1600u);
  EXPECT_EQ(big32(20), 1200u);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 3);
}

TEST_F(WindowBackEndTest, FullScreenAndScaleOptionsShapeTheWindow) {
  HostOptions options;
  options.Scale = 2;
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(options)));
  int width = 0, height = 0;
  SDL_GetWindowSize(WindowHandle(), &width, &height);
  // Twice 320 x 240: the 200 rows are stretched to the height a 4:3 picture needs.
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  WindowHost.Machine->Stop();
  options.Shape = Aspect::Square;
  options.FullScreen = true;
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(options)));
  EXPECT_NE(SDL_GetWindowFlags(WindowHandle()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(WindowBackEndTest, EvenPixelsDrawEveryScreenPixelAsTheSameBlock) {
  HostOptions options;
  options.Pixels = PixelMode::Even;
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(options)));
  SDL_SetWindowSize(WindowHandle(), 1000, 700);
  WindowHost.Machine->PumpEvents();
  // A checkerboard of colours 1 and 2.
  std::vector<uint8_t> screen(VgaBytes);
  for (int y = 0; y < VgaHeight; ++y) {
    // Colour 1 where x + y is even, colour 2 where it is odd. Neighbours differ everywhere, so a
    // block one pixel too wide or too narrow shows.
    for (int x = 0; x < VgaWidth; ++x) screen[static_cast<size_t>(y * VgaWidth + x)] = static_cast<uint8_t>(1 + ((x + y) & 1));
  }
  std::vector<uint8_t> dac(768, 0);
  dac[3] = 63;
  dac[8] = 63;
  WindowHost.Machine->Present(screen.data(), dac.data());
  int width = 0, height = 0;
  std::vector<uint32_t> pixels = ReadOutput(width, height);
  ASSERT_EQ(width, 1000);
  ASSERT_EQ(height, 700);
  // 1000 x 700 holds 3 x 3 blocks: 960 x 600, centred.
  const int blockWidth = 3, blockHeight = 3, left = 20, top = 50;
  // Compares every pixel, borders included. The margins are (1000 - 960) / 2 = 20 and (700 - 600)
  // / 2 = 50.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t colour = pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
      bool inside = x >= left && x < left + VgaWidth * blockWidth && y >= top && y < top + VgaHeight * blockHeight;
      uint32_t expected = 0;
      if (inside) {
        // Maps the output pixel back to its screen pixel: (23, 50) is screen pixel (1, 0), whose
        // odd sum means colour 2, blue.
        int sx = (x - left) / blockWidth, sy = (y - top) / blockHeight;
        expected = ((sx + sy) & 1) != 0 ? 0x0000FFu : 0xFF0000u;
      }
      ASSERT_EQ(colour, expected) << x << "," << y;
    }
  }
}

TEST_F(WindowBackEndTest, TheWavHoldsWhatWasPlayedAtTheViewersVolume) {
  for (bool mute : {false, true}) {
    SCOPED_TRACE(mute ? "muted" : "full volume");
    std::string folder = MakeTempDirectory("window-wav");
    std::string device = folder + "/device.raw";
    PlayIntoDiskDevice(folder, device);
    // An ASSERT that fails inside the helper only leaves the helper, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;
    HostOptions options;
    options.WavFile = folder + "/played.wav";
    options.Mute = mute;
    ASSERT_TRUE(HostStartBackEnd(WindowHost, options));
    struct stat info {};
    for (int i = 0; i < 1000; ++i) {
      HostMachine().SleepUntil(HostMachine().Now() + 10000000);
      HostMachine().RetraceEnded(static_cast<uint32_t>(i + 1));
      if (stat(device.c_str(), &info) == 0 && info.st_size >= 8 * 4096) break;
    }
    // The back end stops before either file is read, so the device file has stopped growing and
    // the WAV header holds its final size.
    HostMachine().Stop();
    StopPlayer();
    DosSetDataDirectory("");
    std::vector<uint8_t> played = ReadFileBytes(device);
    std::vector<uint8_t> wav = ReadFileBytes(options.WavFile);
    ASSERT_GE(played.size(), 8u * 4096);
    // SDL opens a device paused and may write a buffer of its own silence before the
    // program unpauses it and its callback runs: that was never the program's to record.
    ASSERT_GE(wav.size(), 44u);
    // The WAV is known to have its 44-byte header, so the unsigned subtraction cannot wrap. With
    // 40960 bytes played and 32768 bytes of samples recorded, extra is 8192: one buffer of 2048
    // frames of 4 bytes.
    size_t extra = played.size() > wav.size() - 44 ? played.size() - (wav.size() - 44) : 0;
    ASSERT_EQ(extra % (4 * 2048), 0u) << "only whole device buffers of SDL's own";
    ASSERT_TRUE(std::all_of(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(extra),
                            [](uint8_t byte) { return byte == 0; }));
    played.erase(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(extra));
    // The WAV may be longer than what reached the device file, but not shorter. For that reason
    // the comparison below runs over the played bytes only.
    ASSERT_GE(wav.size(), 44u + played.size());
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The size field of the data chunk, lowest byte first; it must cover everything after the
    // header.
    uint32_t data = static_cast<uint32_t>(wav[40] | wav[41] << 8 | wav[42] << 16 | wav[43] << 24);
    EXPECT_EQ(data, wav.size() - 44);
    // Every sample the device was given is in the WAV, in order.
    EXPECT_TRUE(std::equal(played.begin(), played.end(), wav.begin() + 44));
    bool sound = std::any_of(played.begin(), played.end(), [](uint8_t byte) { return byte != 0; });
    // Muting must silence the recording as well as the device. Without this check, two silent
    // files would pass at full volume.
    EXPECT_EQ(sound, !mute);
  }
}

TEST_F(WindowBackEndTest, TheRecordingGetsEveryFrameAndThePlayedSoundInStep) {
  std::string folder = MakeTempDirectory("window-record");
  std::string path = InstallCountingFfmpeg(folder);
  std::string device = folder + "/device.raw";
  PlayIntoDiskDevice(folder, device);
  if (HasFatalFailure()) return;
  HostOptions options;
  options.RecordFile = folder + "/show.mp4";
  ASSERT_TRUE(HostStartBackEnd(WindowHost, options));
  ASSERT_TRUE(Recording());
  // Seventy retraces in real time: present, then end the retrace, as the machine does.
  std::vector<uint8_t> screen(VgaBytes, 3);
  std::vector<uint8_t> dac(768, 20);
  const uint32_t frames = 70;
  uint64_t next = HostMachine().Now();
  for (uint32_t k = 1; k <= frames; ++k) {
    // Advances from the previous deadline instead of from Now(), so a late wake-up does not push
    // back the frames after it. Seventy steps make about one second.
    next += 1000000000ull / 70;
    HostMachine().SleepUntil(next);
    HostMachine().Present(screen.data(), dac.data());
    HostMachine().RetraceEnded(k);
  }
  // Ends the recording too; the frame count can still be read afterwards.
  HostMachine().Stop();
  EXPECT_FALSE(Recording());
  EXPECT_EQ(RecordedFrames(), frames);
  StopPlayer();
  DosSetDataDirectory("");
  RestorePath(path);
  EXPECT_EQ(FfmpegVideoBytes(options.RecordFile), uint64_t{frames} * (64000 + 1024));
  std::vector<int16_t> sound = FfmpegSound(options.RecordFile);
  // Two channels at 48000 Hz for 70 frames at 70 per second: 2 * 70 * 48000 / 70 = 96000 samples,
  // one second exactly.
  ASSERT_EQ(sound.size(), 2u * frames * 48000 / 70);
  // What the device played, from where the recording's sound begins: the recording
  // holds a stretch of it, in order, not silence.
  std::vector<uint8_t> bytes = ReadFileBytes(device);
  std::vector<int16_t> played(bytes.size() / 2);
  for (size_t i = 0; i < played.size(); ++i) played[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  // Counted in single samples: 2000 stereo frames, about 42 ms. The search takes samples 4000 to
  // 7999 of the recording and looks for that exact run in what the device played.
  size_t probe = 2 * 2000;
  ASSERT_GT(sound.size(), 2 * probe);
  auto found = std::search(played.begin(), played.end(), sound.begin() + static_cast<std::ptrdiff_t>(probe),
                           sound.begin() + static_cast<std::ptrdiff_t>(2 * probe));
  ASSERT_NE(found, played.end()) << "the recording's sound is not what was played";
  // A silent recording could match a silent stretch of the device's output, so some sample must
  // differ from zero.
  EXPECT_TRUE(std::any_of(sound.begin(), sound.end(), [](int16_t sample) { return sample != 0; }));
}

TEST_F(WindowBackEndTest, SleepsUntilTheTimeAndPumpsMeanwhile) {
  ASSERT_TRUE(WindowHost.Start(BackEndSettingsOf(Plain)));
  WindowHost.Machine->PumpEvents();
  uint64_t first = WindowHost.Machine->Now();
  uint64_t second = WindowHost.Machine->Now();
  EXPECT_GE(second, first);
  PushKey(SDLK_x, KMOD_NONE);
  // The machine's clock stands where it was last slept to, behind the wall clock by
  // what has run since (a slow start may take tens of milliseconds): far enough ahead,
  // the sleep still lasts a while.
  uint64_t until = WindowHost.Machine->Now() + 200000000;
  // 200 ms ahead by the machine's clock, with the key already queued: the sleep itself has to pump
  // events.
  WindowHost.Machine->SleepUntil(until);
  EXPECT_GE(WindowHost.Machine->Now(), until);
  // The key arrived during the sleep, with no pump of the test's own.
  EXPECT_TRUE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), 'x');
  // A time already past returns at once.
  WindowHost.Machine->SleepUntil(first);
}

// The rules the table pins down: dummy and offscreen count as showing a window only when the
// comma-separated request names them. Names match whole and in any letter case, so neither "dumm"
// nor "dummyx" asks for dummy, empty items are ignored, and no driver at all shows nothing.
TEST(VideoDriver, OnlyAskedForInvisibleDriversCount) {
  struct Case {
    const char* Driver;
    const char* Requested;
    bool Shows;
  };
  const Case cases[] = {
      {"x11", nullptr, true},          {"wayland", nullptr, true},
      {"kmsdrm", "", true},            {"offscreen", nullptr, false},
      {"dummy", nullptr, false},       {"offscreen", "", false},
      {"offscreen", "offscreen", true}, {"dummy", "x11,dummy", true},
      {"Dummy", "DUMMY", true},        {"offscreen", "x11,wayland", false},
      {"dummy", "dummyx", false},      {"dummy", "dumm", false},
      {"offscreen", ",offscreen,", true}, {nullptr, "x11", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VideoDriverShowsAWindow(c.Driver, c.Requested), c.Shows)
        << (c.Driver ? c.Driver : "null") << " / " << (c.Requested ? c.Requested : "null");
  }
}

using WindowDeathTest = WindowBackEndTest;

TEST_F(WindowDeathTest, TheCloseButtonEndsTheProgramWithCodeZero) {
  // This style runs the test again in a fresh process instead of only forking, so the child does
  // not inherit a process whose other threads have vanished.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // PumpEvents must not return here: the program has to end inside it. If it does return, exit
  // code 7 tells that failure apart from the expected 0.
  EXPECT_EXIT(
      {
        WindowHost.Start(BackEndSettingsOf(Plain));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        WindowHost.Machine->PumpEvents();
        std::fprintf(stderr, "still running\n");
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowDeathTest, NoDisplayIsOneClearLineAndCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The bad driver name is set inside the child process only, so the parent's environment stays as
  // it was. The .* in the pattern leaves room for the reason, whose wording is not fixed here.
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no-such-display", 1);
        WindowHost.Start(BackEndSettingsOf(Plain));
        std::exit(7);
      },
      ::testing::ExitedWithCode(1), "xmasdemo: cannot open a window: .*; try --headless");
}

}  // namespace
