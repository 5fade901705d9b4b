// The in-memory network: endpoints with "host:port" addresses exchanging packets through queues,
// delivered when the receiver's Service() clock passes their arrival time. Lag, jitter and loss are
// drawn from one seeded generator, so a test replays exactly. Single-threaded: every endpoint of one
// network must be serviced from the same thread.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/transport/LinkSimulator.h"
#include "net/transport/Transport.h"

namespace net {

class MemoryEndpoint;

class MemoryNetwork {
public:
    explicit MemoryNetwork(uint64_t seed = 1, LinkConditions conditions = {});
    ~MemoryNetwork();
    MemoryNetwork(const MemoryNetwork&) = delete;
    MemoryNetwork& operator=(const MemoryNetwork&) = delete;

    // An endpoint that accepts connections at `address` (port 0: a free port is chosen);
    // null when the address is taken.
    std::unique_ptr<Transport> Listen(const Address& address);
    // An endpoint for outgoing connections only, on its own host name ("client-N").
    std::unique_ptr<Transport> Open();
    void SetConditions(const LinkConditions& conditions) { link_.SetConditions(conditions); }
    // Pulls the cable of every endpoint on `host` (a phone that suspends, a dropped link): its
    // open connections end as lost on both sides, and no connection to or from it opens until
    // Restore.
    void Cut(const std::string& host);
    void Restore(const std::string& host) { cut_.erase(host); }
    bool IsCut(const std::string& host) const { return cut_.count(host) > 0; }

    // Internal: used by the endpoints.
    struct Packet {
        double deliverAt;
        uint64_t order;
        PeerId toPeer;
        enum Kind : uint8_t { Connect, Accept, Data, Close } kind;
        Channel channel;
        uint32_t sequence;
        std::vector<uint8_t> bytes;
    };
    MemoryEndpoint* Find(const Address& address);
    void Detach(MemoryEndpoint* endpoint);
    LinkSimulator& Link() { return link_; }
    uint64_t NextOrder() { return ++order_; }

private:
    LinkSimulator link_;
    std::set<std::string> cut_;
    std::vector<MemoryEndpoint*> endpoints_;
    uint64_t order_ = 0;
    uint16_t nextPort_ = 40000;
    int nextClient_ = 0;
};

}  // namespace net
