// Hard limits of the room-service protocol. Every decoder checks them so that a hostile or broken
// peer can only ever cost a bounded amount of memory and time; the server may tighten them by flag.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

struct Limits {
    size_t maxMessageBytes = 16 * 1024;  // one framed message (client to server)
    size_t maxPacketBytes = 64 * 1024;   // one transport packet of frames
    int maxDepth = 8;                    // nesting of arrays, dictionaries and tables
    size_t maxStringBytes = 4 * 1024;
    size_t maxArrayLength = 8 * 1024;  // elements of any array, dictionary or table
    size_t maxCustomBytes = 256;
    size_t maxTargets = 256;  // player numbers in one event's target list
};

// What a client accepts from the server: the server sends whole rooms (players, properties) in one
// message, so the client allows more than the server does.
inline Limits ClientReceiveLimits() {
    Limits l;
    l.maxMessageBytes = 1024 * 1024;
    l.maxPacketBytes = 4 * 1024 * 1024;
    l.maxArrayLength = 64 * 1024;
    return l;
}

}  // namespace net
