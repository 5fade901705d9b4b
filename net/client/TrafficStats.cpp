/*
 * Formats the packet, message and byte totals as one text line.
 */
#include "net/client/TrafficStats.h"

#include <fmt/format.h>

namespace net {

std::string TrafficCounters::ToString() const {
    return fmt::format("packets: {} messages: {} bytes: {}", packets, messages, bytes);
}

}  // namespace net
