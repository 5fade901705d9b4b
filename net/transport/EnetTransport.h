// ENet over UDP. Channel 0 is reliable and ordered, channel 1 unreliable and sequenced. The limits
// replace ENet's generous defaults (32 MiB packets and waiting data) with sizes fit for the game.
#pragma once

#include <memory>

#include "net/transport/Transport.h"

namespace net {

struct EnetOptions {
    size_t maxPeers = 4095;               // ENet's own ceiling per host
    size_t maxPacketBytes = 64 * 1024;    // larger packets are refused by ENet on receipt
    size_t maxWaitingData = 1024 * 1024;  // per peer, not yet handed to us
    size_t maxPeersPerAddress = 32;       // connections from one IP address
    uint32_t timeoutMs = 10000;           // a silent peer is dropped after this long
};

// A host that accepts connections on `address` (port 0: an ephemeral port, see LocalAddress());
// null when the address cannot be bound.
std::unique_ptr<Transport> ListenEnet(const Address& address, const EnetOptions& options = {});
// A game client needs a connection or two (and one per region while measuring them). ENet walks
// every peer slot of a host on each service, so a client host keeps few.
inline EnetOptions ClientEnetOptions() {
    EnetOptions o;
    o.maxPeers = 16;
    return o;
}

// A host for outgoing connections.
std::unique_ptr<Transport> OpenEnet(const EnetOptions& options = ClientEnetOptions());

}  // namespace net
