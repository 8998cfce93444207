// The font loader on any font file, then text drawn with what it loaded: every code, at
// the screen's corners and edges, opaque and not.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "screen/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzFresh();
  FuzzWrite("THEFONT.ZGF", data, size);
  FuzzRun([] {
    Font font{};
    LoadFont(font, "THEFONT.ZGF");
    std::string every;
    for (int code = 1; code < 256; ++code) every.push_back(static_cast<char>(code));
    const int16_t places[][2] = {{0, 0}, {304, 0}, {310, 100}, {0, 184}, {319, 199}, {-20, -20}, {32767, 32767}};
    for (const auto& place : places) {
      DrawText(place[0], place[1], every, font, true, 200);
      DrawText(place[0], place[1], every, font, false, 7);
    }
    FreeFont(font);
  });
  return 0;
}
