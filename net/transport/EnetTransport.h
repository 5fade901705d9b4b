// ENet over UDP. Channel 0 is reliable and ordered, channel 1 unreliable and sequenced. The limits
// replace ENet's generous defaults (32 MiB packets and waiting data) with sizes fit for the game.
#pragma once

#include <memory>

#include "net/transport/Transport.h"

namespace net {

struct EnetOptions {
    size_t maxPeers = 4095;               // ENet's own ceiling per host
    // A listening host's peers are spread over several ENet hosts that share its port (the
    // kernel picks one by the peer's address and port), about this many peers each: ENet walks
    // every peer of a host on each service, so a service that only walks the hosts with work
    // (traffic in, packets to send, or ENet's own timers due) costs in proportion to the peers
    // with work rather than to all of them. 0: one ENet host per port.
    size_t peersPerSocket = 0;
    // A listening transport whose host fills opens a further host (a port of its own, the same
    // bind address) and sends newcomers there (LocalAddress); at most this many ports.
    size_t maxHosts = 1;
    size_t maxPacketBytes = 64 * 1024;    // larger packets are refused by ENet on receipt
    size_t maxWaitingData = 1024 * 1024;  // per peer, not yet handed to us
    size_t maxPeersPerAddress = 32;       // connections from one IP address
    uint32_t timeoutMs = 10000;           // a silent peer is dropped after this long
    // Whether strangers may connect to this host. A client host only talks to the servers it
    // called: every datagram from any other address is dropped before ENet looks at it, so nobody
    // can fill its few peer slots.
    bool acceptIncoming = true;
    // Half-open handshakes (a connect request whose verification was never acknowledged) hold a
    // slot before we ever hear of the peer; they are reset after this long, and beyond these counts
    // the newest are reset at once.
    uint32_t halfOpenTimeoutMs = 2000;
    size_t maxHalfOpen = 256;
    size_t maxHalfOpenPerAddress = 16;
    // The UDP socket's kernel buffers (ENet's default is 256 KiB): a server's receive buffer
    // overflows under a wave of joins long before its thread is busy. 0 keeps ENet's. The kernel
    // caps these at net.core.rmem_max / wmem_max.
    int socketReceiveBytes = 0;
    int socketSendBytes = 0;
};

// A host that accepts connections on `address` (port 0: an ephemeral port, see LocalAddress());
// null when the address cannot be bound.
std::unique_ptr<Transport> ListenEnet(const Address& address, const EnetOptions& options = {});
// A game client needs a connection or two (and one per region while measuring them). ENet walks
// every peer slot of a host on each service, so a client host keeps few.
inline EnetOptions ClientEnetOptions() {
    EnetOptions o;
    o.maxPeers = 16;
    o.acceptIncoming = false;
    return o;
}

// A host for outgoing connections (by default it accepts no incoming one).
std::unique_ptr<Transport> OpenEnet(const EnetOptions& options = ClientEnetOptions());

}  // namespace net
