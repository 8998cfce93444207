// The scroll text loader on any text, then the scroller stepped over it in the font the
// show's scrollers are built for (16 x 16, codes 32 to 90), at the speed and band the
// input's first two bytes choose within the scroller's limits.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "screen/Font.h"
#include "screen/Scroller.h"

namespace {

std::vector<uint8_t> Glyphs() {
  std::vector<uint8_t> glyphs((90 - 32 + 1) * 16 * 16);
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i % 23);
  return glyphs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzFresh();
  static std::vector<uint8_t> glyphs = Glyphs();
  const uint8_t speed = size > 0 ? static_cast<uint8_t>(1 + data[0] % 16) : 2;
  const int16_t band = size > 1 ? static_cast<int16_t>(data[1] % 184) : 0;
  FuzzWrite("SCROLL1.TXT", data, size);
  FuzzRun([&] {
    ScrollText text = nullptr;
    LoadScrollText(text, "SCROLL1.TXT");
    const Font font{32, 90, 16, 16, glyphs.data()};
    Scroller scroller{};
    InitScroller(scroller, font, band, text, speed, 100);
    for (int step = 0; step < 600; ++step) ScrollStep(scroller);
  });
  return 0;
}
