/*
 * Steers SDL through environment variables, which it reads when its video or audio starts, so
 * SetUp and PlayIntoDiskDevice must run before the window opens.
 */
#include "support/DummyWindowTest.h"

#include <cstdlib>

#include "host/Host.h"
#include "platform/BackEnd.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "platform/Player.h"
#include "platform/backends/BackEnds.h"
#include "support/Files.h"
#include "support/ModuleFixture.h"

void DummyWindowTest::SetUp() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_RENDER_DRIVER");
  KeyboardReset();
}

void DummyWindowTest::TearDown() {
  HostMachine().Stop();   // the host's files too, when a test started the window through it
  WindowHost.Machine->Stop();
  InstallBackEnd(NullBackEnd);
  KeyboardReset();
}

// A failed ASSERT leaves only this function, so the caller carries on with the dummy audio driver;
// after success the disk driver stays chosen until the next SetUp.
void DummyWindowTest::PlayIntoDiskDevice(const std::string& folder, const std::string& device) {
  ASSERT_TRUE(WriteFileBytes(folder + "/SONG.MOD", WriteModule(SmallModule())));
  DosSetDataDirectory(folder);
  uint16_t result = 0xFFFF;
  PlayModule(result, 7, 10000, 0, 4, "SONG.MOD");
  ASSERT_EQ(result, PlayerOk);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
}
