// A bare endpoint that speaks raw bytes to the room server, for tests that play the attacker.
#pragma once

#include <map>

#include "Harness.h"
#include "net/protocol/MessageCodec.h"

namespace net::test {

// Collects connection state and byte counts from a transport of its own, with no client logic in
// between. Nothing arrives until Service runs: Connect and DroppedWithin call it on every poll,
// and other waits must do so themselves.
struct RawPeer : TransportHandler {
    std::unique_ptr<Transport> transport;
    // Looking up an unknown peer adds it as false, so DroppedWithin succeeds at once for one that
    // never connected.
    std::map<PeerId, bool> open;
    size_t bytesIn = 0;
    int connects = 0;
    int disconnects = 0;
    explicit RawPeer(MemoryNetwork& n) : transport(n.Open()) {}
    void OnConnected(PeerId p) override {
        open[p] = true;
        ++connects;
    }
    void OnDisconnected(PeerId p) override {
        open[p] = false;
        ++disconnects;
    }
    void OnReceive(PeerId, Channel, std::span<const uint8_t> d) override { bytesIn += d.size(); }
    void Service(Harness& h) { transport->Service(h.Now(), *this); }
    PeerId Connect(Harness& h, uint16_t port = 5056) {
        PeerId p = *transport->Connect({"server", port});
        EXPECT_TRUE(h.RunUntil([&] {
            Service(h);
            return open[p];
        }));
        return p;
    }
    // Bytes go out exactly as given, so a well-formed message has to pass through Framed first.
    void Send(PeerId p, std::vector<uint8_t> bytes) { transport->Send(p, Channel::Reliable, bytes); }
    bool DroppedWithin(Harness& h, PeerId p, double seconds = 5) {
        return h.RunUntil(
            [&] {
                Service(h);
                return !open[p];
            },
            seconds);
    }
};

inline std::vector<uint8_t> Framed(const ClientMessage& m) {
    std::vector<uint8_t> msg, packet;
    EncodeMessage(msg, m);
    AppendFrame(packet, msg);
    return packet;
}

inline std::vector<uint8_t> Hello() {
    return Framed(HelloMsg{kProtocolVersion, "crewfall", "1", "raw", ""});
}

}  // namespace net::test
