// A virtual X server (Xvfb) of a test's own, for what must be drawn on or read back
// from a real X display. The server picks a free display number itself and says which,
// so test programs that run side by side each get a server of their own.
#pragma once

#include <sys/types.h>

#include <string>

struct VirtualDisplay {
  pid_t Server = 0;   // 0: no server (no Xvfb here, or it did not start)
  std::string Name;   // ":N", for DISPLAY
};

// Starts Xvfb with one screen of the given size ("1280x1024x24") and returns once it
// takes connections.
VirtualDisplay StartVirtualDisplay(const std::string& screen);
// Ends the server, if any, and waits for it.
void StopVirtualDisplay(VirtualDisplay& display);
