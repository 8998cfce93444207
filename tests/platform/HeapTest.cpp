// The program's heap: a fixed arena, first fit, freed blocks merged and reused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/MachineReset.h"
#include "platform/Pc.h"

namespace {

class Heap : public ::testing::Test {
 protected:
  // Every test starts with the whole arena free, which the exact counts and the placements below
  // rely on.
  void SetUp() override { ResetMachine(); }
};

TEST_F(Heap, RefusesZeroBytesAndMoreThanTheArena) {
  // The last size has only zeros in its low 32 bits, so a heap that narrowed it would mistake it
  // for 0 bytes.
  for (size_t bytes : {size_t{0}, HeapArenaBytes + 1, size_t{1} << 40}) {
    EXPECT_EQ(HeapAlloc(bytes), nullptr) << bytes << " bytes";
  }
  EXPECT_EQ(HeapBytesFree(), HeapArenaBytes);
}

// The free count reaches exactly 0, so bookkeeping takes nothing out of the arena's bytes.
TEST_F(Heap, TheWholeArenaCanBeHadOnce) {
  void* all = HeapAlloc(HeapArenaBytes);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(HeapBytesFree(), 0u);
  EXPECT_EQ(HeapAlloc(1), nullptr);
  HeapFree(all);
  EXPECT_EQ(HeapBytesFree(), HeapArenaBytes);
}

TEST_F(Heap, FailsWhenWhatIsLeftIsTooSmall) {
  // Two pictures of 64,768 bytes and a 100,000-byte block fill it; a third picture fails.
  void* a = HeapAlloc(64768);
  void* b = HeapAlloc(64768);
  void* c = HeapAlloc(100000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(HeapAlloc(64768), nullptr);
  // The total left is itself below one picture, so the refusal comes from lack of space and not
  // from free space being split up.
  EXPECT_LT(HeapBytesFree(), 64768u);
}

TEST_F(Heap, FreedBlockIsReusedFirstFit) {
  void* a = HeapAlloc(1000);
  void* b = HeapAlloc(1000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  HeapFree(a);
  // The hole at the front is large enough for 800 bytes and comes before the space behind b, so
  // first fit has to return a's address.
  EXPECT_EQ(HeapAlloc(800), a);
}

TEST_F(Heap, NeighboursMergeWhenFreed) {
  void* a = HeapAlloc(50000);
  void* b = HeapAlloc(50000);
  void* c = HeapAlloc(50000);
  void* d = HeapAlloc(50000);
  ASSERT_NE(d, nullptr);
  // Four blocks take 200,000 bytes, and what remains behind d is too small for this request. The
  // later success can therefore only come from the merged hole.
  EXPECT_EQ(HeapAlloc(100000), nullptr);
  HeapFree(b);
  HeapFree(c);   // b and c together now hold 100,000
  EXPECT_EQ(HeapAlloc(100000), b);
  HeapFree(a);
  // This frees the 100,000-byte block that now starts at b; c lies inside it and must not be freed
  // separately.
  HeapFree(b);
  HeapFree(d);
  EXPECT_EQ(HeapBytesFree(), HeapArenaBytes);
  EXPECT_NE(HeapAlloc(HeapArenaBytes), nullptr);
}

TEST_F(Heap, FreeOfNothingOrTwiceChangesNothing) {
  void* a = HeapAlloc(4000);
  HeapFree(nullptr);
  HeapFree(a);
  HeapFree(a);
  int outside = 0;
  // An address outside the arena is ignored just like null and the second free of a.
  HeapFree(&outside);
  EXPECT_EQ(HeapBytesFree(), HeapArenaBytes);
}

TEST_F(Heap, BlocksNeverOverlap) {
  // Blocks of many sizes, each filled with its own byte, all intact afterwards.
  std::vector<std::pair<uint8_t*, size_t>> blocks;
  size_t bytes = 1;
  for (int i = 0; i < 200; ++i) {
    // The sizes are repeatable and stay within 1 to 3000: 1 gives 48 + 1 = 49, then 49 gives 1824
    // + 1 = 1825.
    bytes = (bytes * 37 + 11) % 3000 + 1;
    auto* block = static_cast<uint8_t*>(HeapAlloc(bytes));
    if (!block) break;
    std::memset(block, i & 0xFF, bytes);
    blocks.emplace_back(block, bytes);
    // Freeing the oldest block every third round opens holes among live blocks, so later requests
    // are placed between neighbours they could damage.
    if (i % 3 == 0) {
      HeapFree(blocks.front().first);
      blocks.erase(blocks.begin());
    }
  }
  // A refused request ends the loop early; this makes sure enough blocks survived for the check to
  // mean something.
  ASSERT_GT(blocks.size(), 50u);
  for (const auto& [block, size] : blocks) {
    // The fill values stay below 200 and so differ from block to block; an overlap would leave two
    // values within one of them.
    uint8_t value = block[0];
    for (size_t j = 0; j < size; ++j) ASSERT_EQ(block[j], value);
    auto address = reinterpret_cast<uintptr_t>(block);
    EXPECT_EQ(address % 16, 0u);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Byte 100 is the first past the request and lies short of the next multiple of 16, so the heap
// must mark the end at the size asked for, not at a rounded one. The volatile pointer keeps the
// compiler from dropping the write.
TEST(HeapDeathTest, OverrunOfABlockIsCaught) {
  EXPECT_DEATH(
      {
        ResetMachine();
        auto* block = static_cast<volatile uint8_t*>(HeapAlloc(100));
        block[100] = 1;
      },
      "AddressSanitizer");
}

// The arena's memory stays mapped after a free, so this write is caught only if HeapFree marks the
// block as unusable.
TEST(HeapDeathTest, UseOfAFreedBlockIsCaught) {
  EXPECT_DEATH(
      {
        ResetMachine();
        auto* block = static_cast<volatile uint8_t*>(HeapAlloc(100));
        block[0] = 1;
        HeapFree(const_cast<uint8_t*>(block));
        block[0] = 2;
      },
      "AddressSanitizer");
}
#endif

}  // namespace
