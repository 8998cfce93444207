// The window drawn through memory shared with a real X server (a virtual one, Xvfb,
// started here): what the server shows is what we drew, after a whole frame, after a
// frame that changed a little, and after the window changed its size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/Pc.h"
#include "host/Host.h"
#include "platform/backends/Window.h"
#include "support/VirtualDisplay.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class SharedFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { X = StartVirtualDisplay("1280x1024x24"); }
  static void TearDownTestSuite() { StopVirtualDisplay(X); }
  void SetUp() override {
    if (X.Server == 0) GTEST_SKIP() << "no Xvfb here (the xvfb package)";
    setenv("DISPLAY", X.Name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("SDL_RENDER_DRIVER");
    options.NoSoundCard = true;
    options.Scale = 2;
    ASSERT_TRUE(!WindowHost.Start(BackEndSettingsOf(options)));   // no sound card: Start says no sound
    ASSERT_NE(WindowHandle(), nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(WindowHandle(), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    display = info.info.x11.display;
    window = info.info.x11.window;
  }
  void TearDown() override {
    if (X.Server != 0) WindowHost.Machine->Stop();
  }

  // What the server shows of the window, as 0x00RRGGBB, against what we drew.
  void ExpectServerShowsOurFrame(const char* when) {
    int width = 0, height = 0;
    std::vector<uint32_t> ours;
    ASSERT_TRUE(WindowReadOutput(ours, width, height));
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr) << when;
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint32_t shown = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        uint32_t drawn = ours[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFFu;
        wrong += shown != drawn;
      }
    }
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0) << when << ": of " << width << " x " << height;
  }

  static VirtualDisplay X;
  HostOptions options;
  Display* display = nullptr;
  ::Window window = 0;
};

VirtualDisplay SharedFrameTest::X;

TEST_F(SharedFrameTest, TheServerShowsWhatWeDrewWholeChangedAndResized) {
  ASSERT_TRUE(SharedFrameInUse());
  ASSERT_TRUE(WindowSoftwarePath());
  // Every colour index somewhere, in a table of distinct colours.
  std::vector<uint8_t> screen(VgaBytes);
  for (int i = 0; i < VgaBytes; ++i) screen[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 7) % 256);
  std::vector<uint8_t> dac(768);
  for (int i = 0; i < 256; ++i) {
    dac[static_cast<size_t>(i) * 3] = static_cast<uint8_t>(i % 64);
    dac[static_cast<size_t>(i) * 3 + 1] = static_cast<uint8_t>((i / 4) % 64);
    dac[static_cast<size_t>(i) * 3 + 2] = static_cast<uint8_t>(63 - i % 64);
  }
  WindowHost.Machine->Present(screen.data(), dac.data());
  ExpectServerShowsOurFrame("the first frame");

  // A few pixels change: only they are put, and the server has all of the frame.
  for (int x = 100; x < 140; ++x) screen[static_cast<size_t>(150 * VgaWidth + x)] = 3;
  uint64_t drawn = WindowFramesDrawn();
  WindowHost.Machine->Present(screen.data(), dac.data());
  EXPECT_EQ(WindowFramesDrawn(), drawn + 1);
  ExpectServerShowsOurFrame("a frame that changed a little");

  // Another size: the shared memory is made anew and the whole drawn into it.
  SDL_SetWindowSize(WindowHandle(), 700, 500);
  for (int i = 0; i < 100; ++i) {   // up to 2 s for the server to say so
    WindowHost.Machine->PumpEvents();
    int width = 0, height = 0;
    SDL_GetWindowSize(WindowHandle(), &width, &height);
    if (width == 700 && height == 500) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  screen[0] = 200;
  WindowHost.Machine->Present(screen.data(), dac.data());
  int width = 0, height = 0;
  std::vector<uint32_t> ours;
  ASSERT_TRUE(WindowReadOutput(ours, width, height));
  EXPECT_EQ(width, 700);
  EXPECT_EQ(height, 500);
  ExpectServerShowsOurFrame("after a resize");
}

}  // namespace
