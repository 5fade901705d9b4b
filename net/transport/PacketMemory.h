// The memory ENet allocates for us: every packet, queued command and acknowledgement is a small
// block that lives for one service or two. Blocks of up to 2 KiB come from free lists kept per
// thread (a thread that frees a block another one allocated simply keeps it), so a busy host does
// not go to malloc several times for each relayed message; larger ones go to malloc. Each thread's
// lists hold a bounded number of blocks and give them back when the thread ends.
#pragma once

#include <cstddef>

namespace net {

void* PacketMemoryAllocate(size_t bytes);
void PacketMemoryFree(void* block);  // null is ignored

}  // namespace net
