/*
 * Starts the host, plays the show through, then ends in Halt.
 */
#include "demo/Driver.h"
#include "platform/Pc.h"
#include "platform/host/Host.h"

int main(int argc, char** argv) {
  HostStartup(argc, argv);
  DemoDriver();
  Halt(0);
}
