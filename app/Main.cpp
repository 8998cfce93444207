// The composition root: the host parses the command line and installs the back end it
// chose (the window unless --headless; in a web page, the browser), then the show runs
// as the DOS program did and ends through the machine's one exit.
#include "demo/Driver.h"
#include "platform/Pc.h"
#include "host/Host.h"

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  HostStartup(argc, argv, BrowserHost);
#else
  HostStartup(argc, argv, WindowHost);
#endif
  DemoDriver();
  Halt(0);
}
