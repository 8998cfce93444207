// The composition root: the host parses the command line and installs the back end it
// chose (the window unless --headless), then the show runs as the DOS program did and
// ends through the machine's one exit.
#include "demo/Driver.h"
#include "platform/Pc.h"
#include "platform/host/Host.h"

int main(int argc, char** argv) {
  HostStartup(argc, argv, WindowHost);
  DemoDriver();
  Halt(0);
}
