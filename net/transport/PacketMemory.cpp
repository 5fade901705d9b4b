/*
 * Hands out packet blocks from per-thread free lists, with malloc behind them. Allocation rounds
 * header plus payload up to a size class and takes the head of that list, or a fresh block when it
 * is empty; freeing steps back from the payload to the header to learn which list the block
 * belongs on. The lists are thread local, so they need no lock, and each block is its own malloc,
 * so whichever thread frees it may keep it or pass it to free.
 */
#include "net/transport/PacketMemory.h"

#include <cstdint>
#include <cstdlib>

namespace net {

namespace {

// Size classes of 64 bytes to 2 KiB, doubling; a block starts with a header naming its class.
constexpr int kClasses = 6;
constexpr size_t kSmallest = 64;
constexpr size_t kLargest = kSmallest << (kClasses - 1);
constexpr uint32_t kUnpooled = 0xffffffff;
// What one thread's lists may hold per class, in bytes of blocks.
constexpr size_t kKeptBytesPerClass = 1 << 20;

struct alignas(16) Header {
    uint32_t sizeClass;
};

struct FreeBlock {
    FreeBlock* next;
};

int ClassOf(size_t bytes) {
    int c = 0;
    for (size_t size = kSmallest; size < bytes; size <<= 1)
        ++c;
    return c;
}

size_t ClassBytes(int c) {
    return kSmallest << c;
}

thread_local bool tListsGone = false;  // after the thread's lists went: plain malloc and free

struct Lists {
    FreeBlock* head[kClasses] = {};
    size_t count[kClasses] = {};
    ~Lists() {
        tListsGone = true;
        for (FreeBlock*& h : head)
            while (h) {
                FreeBlock* next = h->next;
                std::free(h);
                h = next;
            }
    }
};

Lists& ThreadLists() {
    thread_local Lists lists;
    return lists;
}

}  // namespace

void* PacketMemoryAllocate(size_t bytes) {
    // The header counts against the class: 48 bytes fit class 0 (64), 49 need class 1 (128), and
    // 2032 is the largest pooled request.
    if (bytes <= kLargest - sizeof(Header) && !tListsGone) {
        int c = ClassOf(bytes + sizeof(Header));
        Lists& lists = ThreadLists();
        void* raw = lists.head[c];
        if (raw) {
            lists.head[c] = lists.head[c]->next;
            --lists.count[c];
        } else {
            raw = std::malloc(ClassBytes(c));
            if (!raw) return nullptr;
        }
        auto* h = static_cast<Header*>(raw);
        // Set on reuse as well, because the list link overwrote the header while the block was
        // free.
        h->sizeClass = static_cast<uint32_t>(c);
        return h + 1;
    }
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
    if (!h) return nullptr;
    h->sizeClass = kUnpooled;
    return h + 1;
}

void PacketMemoryFree(void* block) {
    if (!block) return;
    Header* h = static_cast<Header*>(block) - 1;
    uint32_t c = h->sizeClass;
    if (c == kUnpooled || tListsGone) return std::free(h);
    Lists& lists = ThreadLists();
    // The limit is in bytes, so a list stops at 16384 blocks of 64 bytes but at 512 of 2 KiB.
    if (lists.count[c] * ClassBytes(c) >= kKeptBytesPerClass) return std::free(h);
    auto* f = reinterpret_cast<FreeBlock*>(h);
    f->next = lists.head[c];
    lists.head[c] = f;
    ++lists.count[c];
}

}  // namespace net
