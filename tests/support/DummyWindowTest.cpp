#include "support/DummyWindowTest.h"

#include <cstdlib>

#include "host/Host.h"
#include "platform/BackEnd.h"
#include "platform/Pc.h"
#include "platform/backends/BackEnds.h"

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
