// RoomClient's measurement of regions: a short connection to each region's master, a hello and a
// few pings, the lowest round trip kept; then the best region is reported.
#include <algorithm>

#include "net/client/RoomClient.h"

namespace net {

namespace {
constexpr double kRegionPingTimeout = 3.0;
}  // namespace

bool RoomClient::PingRegions() {
    if (regions_.empty()) return false;
    pings_.clear();
    for (size_t i = 0; i < regions_.size(); ++i) {
        RegionPing p;
        p.region = i;
        p.startedAt = lastNow_;
        std::optional<PeerId> peer = transport_->Connect(regions_[i].address);
        // A failed connect still gets an entry, already done, so it neither delays the round nor
        // reaches Disconnect without a peer.
        if (peer)
            p.peer = *peer;
        else
            p.done = true;
        pings_.push_back(p);
    }
    return true;
}

void RoomClient::ServicePings() {
    if (pings_.empty()) return;
    bool all = true;
    for (RegionPing& p : pings_) {
        if (p.done) continue;
        if (lastNow_ - p.startedAt > kRegionPingTimeout) {
            transport_->Disconnect(p.peer);
            p.done = true;
            continue;
        }
        all = false;
    }
    // Runs once per round: FinishPings empties pings_, and an empty list ends this method early.
    if (all) FinishPings();
}

void RoomClient::FinishPings() {
    std::string best;
    int bestMs = 0;
    for (const RegionPing& p : pings_) {
        RegionInfo& r = regions_[p.region];
        r.pinged = p.bestMs < 1e9;
        // Rounds to the nearest millisecond: 41.6 becomes 42, 41.4 becomes 41.
        r.pingMs = r.pinged ? static_cast<int>(p.bestMs + 0.5) : 0;
        // Strictly lower, so on a tie the region listed first wins.
        if (r.pinged && (best.empty() || r.pingMs < bestMs)) {
            best = r.code;
            bestMs = r.pingMs;
        }
    }
    // Cleared before the callback, so a round that the callback starts with PingRegions is not
    // wiped.
    pings_.clear();
    regionsPinged_ = true;
    if (callbacks_.onRegionsPinged) callbacks_.onRegionsPinged(best);
    if (connectAfterPing_) {
        connectAfterPing_ = false;
        // With no region measured there is nowhere to go, so the waiting connect ends as a
        // failure.
        if (best.empty())
            LostMain(DisconnectCause::ExceptionOnConnect);
        else
            ConnectToRegion(best);
    }
}

}  // namespace net
