// Per-connection bookkeeping shared by every kind of server node: who the peer said it is, how much
// it may still send (a token bucket), and what it has cost us before it introduced itself.
#pragma once

#include <cstdint>
#include <string>

#include "net/transport/Transport.h"

namespace net {

class Room;

struct Session {
    PeerId peer = 0;
    std::string host;
    bool helloDone = false;
    bool dropped = false;
    bool flooded = false;  // dropped for going over its message rate
    bool pending = false;  // counted in the node's table of connections that have not said hello
    std::string appId;
    std::string appVersion;
    std::string nickname;
    std::string userId;

    double connectedAt = 0;
    double heardAt = 0;  // when its last packet arrived: a live client pings at least every 2 s

    // Flood control: tokens refill at the configured rate up to a burst of twice the rate.
    double tokens = 0;
    double tokensAt = 0;
    // Messages a second on top of the configured rate, for the objects this peer streams to the
    // others of its room (set by the game shard as objects, players and the host change).
    double streamAllowance = 0;
    // Before the hello we never answer with more bytes than the peer sent us.
    size_t bytesIn = 0;
    size_t bytesOutBeforeHello = 0;

    Room* room = nullptr;      // on a game shard: the room this peer is in
    int32_t playerNumber = 0;  // its number there

    bool inLobby = false;
    uint64_t lobbySeen = 0;  // directory version this lobby member has been sent
};

}  // namespace net
