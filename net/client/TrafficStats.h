// Traffic statistics of a room client, as the debug window shows them: totals of messages and
// bytes, the worst gaps between sends and dispatches, and the slowest callbacks.
#pragma once

#include <cstdint>
#include <string>

namespace net {

struct TrafficCounters {
    uint64_t packets = 0;
    uint64_t messages = 0;
    uint64_t bytes = 0;
    std::string ToString() const;  // "packets: 12 messages: 30 bytes: 1500"
};

struct TrafficStats {
    bool enabled = false;
    double startedAt = 0;
    TrafficCounters incoming, outgoing;
    double longestSendGapMs = 0;
    double longestDispatchGapMs = 0;
    double longestEventCallbackMs = 0;
    uint8_t longestEventCallbackCode = 0;
    double longestOpResponseCallbackMs = 0;
    uint8_t longestOpResponseCallbackOp = 0;
    uint64_t TotalMessages() const { return incoming.messages + outgoing.messages; }
};

}  // namespace net
