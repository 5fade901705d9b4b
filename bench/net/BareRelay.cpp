/*
 * Collects incoming forward frames into one outgoing packet per receiver and channel, then sends
 * those packets. OnReceive fills the outboxes while Step runs the transport, and Step empties them
 * straight afterwards. A peer must register its room and seat before its frames go anywhere.
 */
#include "BareRelay.h"

#include "net/protocol/MessageCodec.h"

namespace bench {

void BareRelay::Step(double now, int waitMs) {
    transport_->Service(now, *this, waitMs);
    datagrams_.store(transport_->DatagramsSent(), std::memory_order_relaxed);
    for (int c = 0; c < 2; ++c)
        for (auto& [peer, packet] : outbox_[c]) {
            if (packet.empty()) continue;
            transport_->Send(peer, static_cast<net::Channel>(c), packet);
            packet.clear();
        }
}

void BareRelay::OnReceive(net::PeerId peer, net::Channel channel, std::span<const uint8_t> data) {
    net::ForEachFrame(data, 64 * 1024, [&](std::span<const uint8_t> frame) {
        if (frame[0] == 1 && frame.size() >= 5) {
            int room = frame[1] | frame[2] << 8 | frame[3] << 16;
            members_[peer].room = room;
            auto& seats = rooms_[room];
            // Growing fills the gap with 0, which the forward branch takes as an empty seat.
            if (seats.size() <= frame[4]) seats.resize(frame[4] + 1, 0);
            seats[frame[4]] = peer;
        } else if (frame[0] == 2 && frame.size() >= 2) {
            auto m = members_.find(peer);
            if (m == members_.end()) return true;
            auto& seats = rooms_[m->second.room];
            if (frame[1] >= seats.size() || !seats[frame[1]]) return true;
            // The same packing rule as the room server: unreliable packets stay under one MTU.
            std::vector<uint8_t>& packet = outbox_[static_cast<int>(channel)][seats[frame[1]]];
            // With 1130 bytes waiting, a 66-byte frame makes 1130 + 66 + 5 = 1201, so the waiting
            // packet leaves first.
            if (!packet.empty() && packet.size() + frame.size() + 5 > 1200) {
                transport_->Send(seats[frame[1]], channel, packet);
                packet.clear();
            }
            net::AppendFrame(packet, frame);
        }
        return true;
    });
}

}  // namespace bench
