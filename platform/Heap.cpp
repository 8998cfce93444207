// The program's heap: one fixed arena, first fit, neighbours merged when freed. The
// bookkeeping lives outside the arena so that, under AddressSanitizer, every byte of
// the arena that no block owns can stay poisoned and an overrun is caught.
#include <cstring>

#include "platform/Pc.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define XMAS_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define XMAS_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define XMAS_POISON(address, size) ((void)(address), (void)(size))
#define XMAS_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr size_t Granule = 16;
constexpr size_t MaxBlocks = HeapArenaBytes / Granule + 2;

struct HeapBlock {
  uint32_t Offset;
  uint32_t Size;   // a multiple of Granule, except a tail of the arena
  bool Free;
};

alignas(16) uint8_t Arena[HeapArenaBytes];
HeapBlock Blocks[MaxBlocks];   // in address order, covering the arena
size_t BlockCount = 0;
bool Ready = false;

void Prepare() {
  if (Ready) return;
  Ready = true;
  Blocks[0] = HeapBlock{0, static_cast<uint32_t>(HeapArenaBytes), true};
  BlockCount = 1;
  XMAS_POISON(Arena, HeapArenaBytes);
}

void RemoveBlock(size_t index) {
  std::memmove(&Blocks[index], &Blocks[index + 1], (BlockCount - index - 1) * sizeof(HeapBlock));
  --BlockCount;
}

}  // namespace

void* HeapAlloc(size_t bytes) {
  Prepare();
  if (bytes == 0 || bytes > HeapArenaBytes) return nullptr;
  size_t rounded = (bytes + Granule - 1) / Granule * Granule;
  for (size_t i = 0; i < BlockCount; ++i) {
    HeapBlock& block = Blocks[i];
    if (!block.Free || block.Size < bytes) continue;
    if (block.Size > rounded && BlockCount < MaxBlocks) {
      // Split: the rest stays free right after the new block.
      std::memmove(&Blocks[i + 2], &Blocks[i + 1], (BlockCount - i - 1) * sizeof(HeapBlock));
      ++BlockCount;
      Blocks[i + 1] = HeapBlock{static_cast<uint32_t>(block.Offset + rounded),
                                static_cast<uint32_t>(block.Size - rounded), true};
      block.Size = static_cast<uint32_t>(rounded);
    }
    block.Free = false;
    uint8_t* address = Arena + block.Offset;
    XMAS_UNPOISON(address, bytes);
    return address;
  }
  return nullptr;
}

void HeapFree(void* pointer) {
  if (!pointer) return;
  Prepare();
  uint8_t* address = static_cast<uint8_t*>(pointer);
  if (address < Arena || address >= Arena + HeapArenaBytes) return;
  auto offset = static_cast<uint32_t>(address - Arena);
  for (size_t i = 0; i < BlockCount; ++i) {
    if (Blocks[i].Offset != offset) continue;
    if (Blocks[i].Free) return;   // freed twice: nothing to do
    Blocks[i].Free = true;
    XMAS_POISON(Arena + Blocks[i].Offset, Blocks[i].Size);
    if (i + 1 < BlockCount && Blocks[i + 1].Free) {
      Blocks[i].Size += Blocks[i + 1].Size;
      RemoveBlock(i + 1);
    }
    if (i > 0 && Blocks[i - 1].Free) {
      Blocks[i - 1].Size += Blocks[i].Size;
      RemoveBlock(i);
    }
    return;
  }
}

size_t HeapBytesFree() {
  Prepare();
  size_t largest = 0;
  for (size_t i = 0; i < BlockCount; ++i) {
    if (Blocks[i].Free && Blocks[i].Size > largest) largest = Blocks[i].Size;
  }
  return largest;
}

void HeapReset() {
  Ready = false;
  Prepare();
}
