// The real program on a virtual X display (Xvfb, started here): as a screen saver it
// paints a window the test made with the village and leaves keys and mouse alone; in
// its own window a click passes the title card.
#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/Options.h"
#include "platform/backends/ScreenView.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/TraceFile.h"
#include "support/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const char* const XdotoolPath = "/usr/bin/xdotool";

// The window's picture: colour index and palette of a --snapshot PNG.
struct Picture {
  std::vector<uint8_t> Pixels;   // 320 x 200
  std::vector<uint8_t> Palette;  // 256 x RGB
};

uint32_t Big32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

bool ReadSnapshot(const std::string& path, Picture& picture) {
  std::vector<uint8_t> bytes = ReadFileBytes(path, IfMissing::Empty);
  std::vector<uint8_t> packed;
  for (size_t at = 8; at + 12 <= bytes.size();) {
    uint32_t length = Big32(bytes, at);
    if (at + 12 + length > bytes.size()) return false;
    std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const uint8_t* data = bytes.data() + at + 8;
    if (type == "PLTE") picture.Palette.assign(data, data + length);
    if (type == "IDAT") packed.insert(packed.end(), data, data + length);
    at += 12 + length;
  }
  std::vector<uint8_t> rows(200 * 321);
  uLongf size = rows.size();
  if (picture.Palette.size() != 768 || uncompress(rows.data(), &size, packed.data(), packed.size()) != Z_OK ||
      size != rows.size()) {
    return false;
  }
  picture.Pixels.clear();
  for (size_t y = 0; y < 200; ++y) picture.Pixels.insert(picture.Pixels.end(), &rows[y * 321 + 1], &rows[y * 321 + 321]);
  return true;
}

class VirtualXTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { X = StartVirtualDisplay("1024x768x24"); }
  static void TearDownTestSuite() { StopVirtualDisplay(X); }
  void SetUp() override {
    if (X.Server == 0) GTEST_SKIP() << "no Xvfb here (the xvfb package)";
    display = XOpenDisplay(X.Name.c_str());
    ASSERT_NE(display, nullptr);
    folder = MakeTempDirectory("virtual-x");
    launch.Environment = {"DISPLAY=" + X.Name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    launch.ErrorFile = folder + "/errors";
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      WaitProgram(pid, 5000);
    }
    if (window != 0) XDestroyWindow(display, window);
    if (display != nullptr) XCloseDisplay(display);
  }

  // A window of the test's own, magenta, as a screen-saver daemon would make one.
  void MakeWindow(unsigned width, unsigned height) {
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0xFF00FF);
    XMapWindow(display, window);
    XSync(display, False);
  }
  std::string WindowId() const {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
    return text;
  }

  std::vector<TraceLine> Trace() const { return ParseTrace(ReadFileText(folder + "/trace", IfMissing::Empty)); }
  // Waits (up to 30 s) until the trace has reached the frame; false when it did not.
  bool WaitForFrame(uint32_t frame) const {
    for (int i = 0; i < 600; ++i) {
      std::vector<TraceLine> trace = Trace();
      if (!trace.empty() && trace.back().Frame >= frame) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  static std::vector<uint32_t> FramesOf(const std::vector<TraceLine>& trace, const std::string& event) {
    std::vector<uint32_t> frames;
    for (const TraceLine& line : trace) {
      if (line.Event == event) frames.push_back(line.Frame);
    }
    return frames;
  }

  // What the X server shows of the window, 0x00RRGGBB.
  std::vector<uint32_t> Shown(unsigned width, unsigned height) {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (unsigned y = 0; y < height; ++y) {
      for (unsigned x = 0; x < width; ++x) {
        pixels.push_back(static_cast<uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y))) & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  static VirtualDisplay X;
  Display* display = nullptr;
  ::Window window = 0;
  std::string folder;
  ProgramLaunch launch;
  int pid = -1;
};

VirtualDisplay VirtualXTest::X;

TEST_F(VirtualXTest, TheScreenSaverPaintsTheGivenWindowWithTheVillage) {
  const unsigned width = 640, height = 400;
  MakeWindow(width, height);
  // The village is in from frame 633 + 80; the snapshot is of what the window shows then.
  const uint32_t village = 760;
  pid = StartProgram(XMASDEMO_BINARY,
                     {"--window-id", WindowId(), "--seed", "5", "--trace", "trace", "--snapshot",
                      std::to_string(village) + ":village.png"},
                     folder, launch);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForFrame(village + 1)) << ReadFileText(launch.ErrorFile, IfMissing::Empty);
  // The picture held still at that frame apart from the scrollers, the sprites and Santa.
  std::vector<uint32_t> shown = Shown(width, height);
  ASSERT_EQ(shown.size(), size_t{width} * height);
  Picture picture;
  ASSERT_TRUE(ReadSnapshot(folder + "/village.png", picture));
  ViewRect box = PictureRect(static_cast<int>(width), static_cast<int>(height), PixelMode::Sharp, Aspect::FourByThree);
  int same = 0, inside = 0, magenta = 0;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      uint32_t colour = shown[size_t{y} * width + x];
      magenta += colour == 0xFF00FF;
      int px = static_cast<int>(x) - box.X, py = static_cast<int>(y) - box.Y;
      if (px < 0 || py < 0 || px >= box.Width || py >= box.Height) {
        EXPECT_EQ(colour, 0u) << "the border is black: " << x << "," << y;
        continue;
      }
      ++inside;
      uint8_t index = picture.Pixels[static_cast<size_t>(py * 200 / box.Height) * 320 + static_cast<size_t>(px * 320 / box.Width)];
      uint32_t expected = uint32_t(picture.Palette[index * 3]) << 16 | uint32_t(picture.Palette[index * 3 + 1]) << 8 |
                          picture.Palette[index * 3 + 2];
      same += colour == expected;
    }
  }
  EXPECT_EQ(magenta, 0);
  EXPECT_GT(same, inside * 8 / 10) << same << " of " << inside;

  // The title card passed by itself, and no sound card answered: the saver is silent.
  std::vector<TraceLine> trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0].Event, "probe 0 0");
  EXPECT_EQ(FramesOf(trace, "key"), std::vector<uint32_t>{TitleCardRetraces});
  ASSERT_EQ(FramesOf(trace, "scene main").size(), 1u);

  // Keys and clicks sent to the window are the daemon's: the village plays on.
  if (access(XdotoolPath, X_OK) == 0) {
    std::string id = WindowId();
    ASSERT_EQ(RunProgram(XdotoolPath, {"mousemove", "--window", id, "30", "30", "click", "1"}, "", launch).ExitCode, 0);
    ASSERT_EQ(RunProgram(XdotoolPath, {"key", "--window", id, "space", "Escape"}, "", launch).ExitCode, 0);
    uint32_t now = Trace().back().Frame;
    ASSERT_TRUE(WaitForFrame(now + 70));
    EXPECT_EQ(FramesOf(Trace(), "key").size(), 1u);
  }
  // The daemon may resize its window (a preview does): the whole picture is drawn
  // again at the new size, nothing of the window's own background left.
  XResizeWindow(display, window, 500, 300);
  XSync(display, False);
  std::vector<uint32_t> resized;
  int left = -1;
  for (int i = 0; i < 40 && left != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    resized = Shown(500, 300);
    left = 0;
    for (uint32_t colour : resized) left += colour == 0xFF00FF;
  }
  EXPECT_EQ(left, 0) << "pixels of the window's background after the resize";
  ViewRect after = PictureRect(500, 300, PixelMode::Sharp, Aspect::FourByThree);
  ASSERT_EQ(resized.size(), 500u * 300u);
  EXPECT_EQ(resized[static_cast<size_t>(150 * 500 + after.X / 2)], 0u) << "the border beside it is black";
  EXPECT_NE(resized[static_cast<size_t>((after.Y + after.Height / 2) * 500 + after.X + after.Width / 2)], 0u);

  // The daemon ends it with a signal; its window stays.
  kill(pid, SIGTERM);
  ProgramResult result = WaitProgram(pid, 10000);
  pid = -1;
  EXPECT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 143);
  XWindowAttributes attributes;
  EXPECT_NE(XGetWindowAttributes(display, window, &attributes), 0);
}

TEST_F(VirtualXTest, TheDaemonsVariableNamesTheWindowAndVolumeTurnsTheSoundOn) {
  MakeWindow(320, 240);
  launch.Environment.push_back("XSCREENSAVER_WINDOW=" + WindowId());
  pid = StartProgram(XMASDEMO_BINARY, {"--volume", "30", "--seed", "5", "--trace", "trace"}, folder, launch);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForFrame(TitleCardRetraces + 10)) << ReadFileText(launch.ErrorFile, IfMissing::Empty);
  std::vector<TraceLine> trace = Trace();
  EXPECT_EQ(trace[0].Event, "probe 220 5");
  EXPECT_EQ(FramesOf(trace, "key"), std::vector<uint32_t>{TitleCardRetraces});
  // Drawn into: nothing of the window's own magenta is left.
  std::vector<uint32_t> shown = Shown(320, 240);
  int magenta = 0;
  for (uint32_t colour : shown) magenta += colour == 0xFF00FF;
  EXPECT_EQ(magenta, 0);
}

TEST_F(VirtualXTest, AWindowThatIsNotThereIsOneClearLineAndCodeOne) {
  MakeWindow(100, 100);
  char missing[32];
  std::snprintf(missing, sizeof missing, "0x%lx", static_cast<unsigned long>(window + 0x1000));
  ProgramResult result = RunProgram(XMASDEMO_BINARY, {"--window-id", missing}, folder, launch);
  EXPECT_TRUE(result.Exited);
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Errors, "xmasdemo: cannot draw into the window " + std::string(missing) +
                               ": there is no such window on the display " + X.Name + "\n");
}

TEST_F(VirtualXTest, AClickInTheWindowPassesTheTitleCardAndAMovementDoesNot) {
  if (access(XdotoolPath, X_OK) != 0) GTEST_SKIP() << "no xdotool here (the xdotool package)";
  pid = StartProgram(XMASDEMO_BINARY, {"--scale", "1", "--seed", "5", "--no-sound-card", "--trace", "trace"}, folder,
                     launch);
  ASSERT_GT(pid, 0);
  // Past the fade-in, the title card waits for a key.
  ASSERT_TRUE(WaitForFrame(60)) << ReadFileText(launch.ErrorFile, IfMissing::Empty);
  ProgramResult search = RunProgram(XdotoolPath, {"search", "--sync", "--name", "^xmasdemo$"}, "", launch);
  ASSERT_EQ(search.ExitCode, 0) << search.Errors;
  std::string id = search.Output.substr(0, search.Output.find('\n'));
  ASSERT_EQ(RunProgram(XdotoolPath, {"mousemove", "--window", id, "40", "40", "mousemove", "--window", id, "200", "150"},
                       "", launch)
                .ExitCode,
            0);
  uint32_t moved = Trace().back().Frame;
  ASSERT_TRUE(WaitForFrame(moved + 35));
  EXPECT_TRUE(FramesOf(Trace(), "key").empty()) << "a movement is no key";
  ASSERT_EQ(RunProgram(XdotoolPath, {"click", "1"}, "", launch).ExitCode, 0);
  uint32_t clicked = Trace().back().Frame;
  ASSERT_TRUE(WaitForFrame(clicked + 200));
  std::vector<TraceLine> trace = Trace();
  std::vector<uint32_t> keys = FramesOf(trace, "key");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_LE(keys[0], clicked + 70);   // within a second, however busy the machine
  EXPECT_EQ(FramesOf(trace, "scene logo").size(), 1u);
}

}  // namespace
