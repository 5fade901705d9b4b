// RoomClient's traffic statistics and network simulation switches (the debug window's controls).
#include "net/client/RoomClient.h"

namespace net {

void RoomClient::SetTrafficStatsEnabled(bool enabled) {
    if (enabled && !stats_.enabled) stats_.startedAt = lastNow_;
    stats_.enabled = enabled;
}

void RoomClient::ResetTrafficStats() {
    bool enabled = stats_.enabled;
    stats_ = TrafficStats{};
    stats_.enabled = enabled;
    stats_.startedAt = lastNow_;
    lastSendAt_ = lastDispatchAt_ = -1;
}

double RoomClient::TrafficStatsElapsedMs() const {
    return (lastNow_ - stats_.startedAt) * 1000;
}

uint64_t RoomClient::ResentReliable() const {
    return main_ ? transport_->Stats(main_).resentReliable : 0;
}

void RoomClient::SetNetworkSimulation(bool enabled) {
    simulate_ = enabled;
    if (!enabled) {
        // Whatever was held back goes now, in order.
        for (Delayed& d : delayedOut_)
            if (main_) transport_->Send(main_, d.channel, d.bytes);
        delayedOut_.clear();
        std::vector<Delayed> in;
        in.swap(delayedIn_);
        for (Delayed& d : in)
            Receive(d.bytes);
    }
}

}  // namespace net
