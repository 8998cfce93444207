// linktool list and check on any file, through the program's own entry point.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

int LinkToolMain(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzFresh();
  FuzzWrite("LINK.DAT", data, size);
  for (const char* command : {"list", "check"}) {
    std::string program = "linktool", verb = command, file = FuzzPath("LINK.DAT");
    char* arguments[] = {program.data(), verb.data(), file.data(), nullptr};
    FuzzRun([&] { LinkToolMain(3, arguments); });
  }
  return 0;
}
