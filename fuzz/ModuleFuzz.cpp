// The module player's reader on any file: its header, pattern and sample sizes, the pool,
// and the link file directory it looks at behind a module; what it accepts is played for
// a moment and stopped.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzFresh();
  FuzzWrite("INTRO.DAT", data, size);
  uint16_t result = 0;
  PlayModule(result, PlayerSoundBlaster, 10000, 0, PlayerEndRepeat, "intro.dat");
  if (result == PlayerOk) {
    static std::vector<int16_t> stereo(2 * 2048);
    PlayerRender(stereo.data(), 2048);
  }
  StopPlayer();
  return 0;
}
