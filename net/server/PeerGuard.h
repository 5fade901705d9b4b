// What a server node remembers about addresses rather than connections: the message budget an
// address has left when its session ends (so reconnecting does not buy a fresh burst) and the
// cool-down of an address whose peer was dropped for flooding. The rate rule lives here, once.
#pragma once

#include <string>
#include <unordered_map>

#include "net/server/ServerConfig.h"
#include "net/server/Session.h"

namespace net {

class PeerGuard {
public:
    explicit PeerGuard(const ServerConfig& config) : config_(config) {}

    // The rate rule: messages a second a session may send, and the most it may save up. A session
    // streaming objects to its room gets their allowance on top (Session::streamAllowance).
    struct Rate {
        double perSecond;
        double burst;
    };
    Rate RateFor(const Session& session) const;

    // A new session's bucket: what its address had left (refilled since), or a full burst.
    void StartBucket(Session& session, double now);
    // Takes one message's token; false when the session is over its rate.
    bool TakeToken(Session& session, double now);
    // Remembers the session's bucket for its address; a flooder's address is cooled down.
    void EndSession(const Session& session, double now);
    bool CoolingDown(const std::string& host, double now) const;
    // Forgets addresses that have nothing left to remember.
    void Expire(double now);
    size_t Remembered() const { return records_.size(); }

private:
    struct Record {
        double tokens = 0;
        double at = 0;
        double coolUntil = 0;
        double fullAt = 0;  // when the bucket is whole again and the record says nothing more
    };
    const ServerConfig& config_;
    std::unordered_map<std::string, Record> records_;
};

}  // namespace net
