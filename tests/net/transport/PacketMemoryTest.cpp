// ENet's blocks come from per-thread free lists: whatever the size, a block holds what was written
// to it until freed, whichever thread frees it, and a freed block is handed out again.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "net/transport/PacketMemory.h"

namespace net {
namespace {

struct Block {
    uint8_t* data;
    size_t size;
    uint8_t fill;
};

Block Make(size_t size, uint8_t fill) {
    auto* data = static_cast<uint8_t*>(PacketMemoryAllocate(size));
    std::memset(data, fill, size);
    return {data, size, fill};
}

bool Intact(const Block& b) {
    for (size_t i = 0; i < b.size; ++i)
        if (b.data[i] != b.fill) return false;
    return true;
}

TEST(PacketMemory, BlocksOfEverySizeKeepTheirBytesAcrossThreads) {
    // Around each size class's edges, and past the largest pooled one.
    const std::vector<size_t> sizes{0, 1, 47, 48, 49, 63, 64, 65, 200, 1008, 1009, 2031, 2032, 2033, 70000};
    std::vector<Block> made;
    for (int round = 0; round < 3; ++round)
        for (size_t size : sizes)
            made.push_back(Make(size, static_cast<uint8_t>(made.size() * 37 + 1)));
    for (const Block& b : made)
        EXPECT_TRUE(Intact(b)) << b.size << " bytes";

    // Another thread frees half of them and takes new blocks from its own lists meanwhile.
    std::vector<Block> theirs;
    std::thread other([&] {
        for (size_t i = 0; i < made.size(); i += 2)
            PacketMemoryFree(made[i].data);
        for (size_t size : sizes)
            theirs.push_back(Make(size, 0xAB));
    });
    other.join();  // its lists are gone with it; the blocks it handed out live on
    for (size_t i = 1; i < made.size(); i += 2)
        EXPECT_TRUE(Intact(made[i])) << made[i].size << " bytes";
    for (const Block& b : theirs) {
        EXPECT_TRUE(Intact(b)) << b.size << " bytes";
        PacketMemoryFree(b.data);
    }
    for (size_t i = 1; i < made.size(); i += 2)
        PacketMemoryFree(made[i].data);
    PacketMemoryFree(nullptr);

    // A block freed here is the next one of its size handed out here.
    void* first = PacketMemoryAllocate(100);
    PacketMemoryFree(first);
    void* again = PacketMemoryAllocate(90);
    EXPECT_EQ(again, first);
    PacketMemoryFree(again);
}

}  // namespace
}  // namespace net
