// The composition root: the host parses the command line and installs the back end it
// chose (the window unless --headless; in a web page, the browser), then the show runs
// as the DOS program did (again, for --loop) and ends through the machine's one exit.
#include "demo/Driver.h"
#include "platform/Pc.h"
#include "host/Host.h"
#include "host/Signals.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
namespace {

// The very first code of the program: the dynamic loader calls it before any library
// sets itself up, so that a signal that comes from then on is noted instead of ending
// the process without its end. The loader's own milliseconds before it are covered by
// the launcher (Launcher.cpp), which holds the signals back across its exec into this
// program; they are let through here, once the handlers are in.
void CatchSignalsFirst(int, char**, char**) { HostCatchSignals(); }
[[gnu::section(".preinit_array"), gnu::used]] void (*const EarliestStart)(int, char**, char**) = CatchSignalsFirst;

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  HostStartup(argc, argv, BrowserHost);
#else
  HostStartup(argc, argv, WindowHost);
#endif
  do {
    DemoDriver();
  } while (HostShowAgain());
  Halt(0);
}
