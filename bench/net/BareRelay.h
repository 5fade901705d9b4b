// The baseline of the relay benchmark: a bare ENet relay on the same transport layer as the room
// server, batching its output the same way, that forwards each movement frame to the player it
// names with no room logic at all (no decoding, validation, stamping or receiver groups).
#pragma once

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "net/transport/Transport.h"

namespace bench {

class BareRelay : public net::TransportHandler {
public:
    explicit BareRelay(std::unique_ptr<net::Transport> transport) : transport_(std::move(transport)) {}
    void Step(double now, int waitMs);
    net::Address LocalAddress() const { return transport_->LocalAddress(); }
    // Datagrams sent so far (readable from any thread).
    uint64_t Datagrams() const { return datagrams_.load(std::memory_order_relaxed); }

    void OnConnected(net::PeerId) override {}
    void OnDisconnected(net::PeerId) override {}
    void OnReceive(net::PeerId peer, net::Channel channel, std::span<const uint8_t> data) override;

private:
    struct Member {
        int room = -1;
    };
    std::unique_ptr<net::Transport> transport_;
    std::unordered_map<net::PeerId, Member> members_;
    std::unordered_map<int, std::vector<net::PeerId>> rooms_;
    std::unordered_map<net::PeerId, std::vector<uint8_t>> outbox_[2];
    std::atomic<uint64_t> datagrams_{0};
};

}  // namespace bench
