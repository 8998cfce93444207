// The PCX loader on any datafile: as a plain file, and through a link file, where the
// palette is sought from the link file's size and the entry's offset.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "linkfile/LinkFile.h"
#include "screen/Pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  const std::vector<uint8_t> bytes(data, data + size);
  FuzzFresh();
  FuzzWrite("PLAIN.PCX", data, size);
  FuzzRun([] {
    Picture picture = nullptr;
    LoadPCX(picture, "plain.pcx");
    FreePicture(picture);
  });
  FuzzFresh();
  const std::vector<uint8_t> link = FuzzLinkFile({'M', '.', 'K', '.'}, {{"ANIM1.PCX", bytes}});
  FuzzWrite("BRIMWEL.DAT", link.data(), link.size());
  LinkFileName = "BRIMWEL.DAT";
  FuzzRun([] {
    Picture picture = nullptr;
    LoadPCX(picture, "anim1.pcx");
    FreePicture(picture);
  });
  return 0;
}
