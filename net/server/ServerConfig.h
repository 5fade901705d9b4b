// What a room-service process serves: its regions and their ports, and the limits that keep one
// peer or one room from taking more than its share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol/Limits.h"

namespace net {

struct RegionConfig {
    std::string code;   // "eu", "us", "local"
    uint16_t port = 0;  // the region's master server; 0 picks a free port
};

struct ServerConfig {
    std::string host = "127.0.0.1";  // address to bind
    std::string publicHost;          // address handed to clients (default: host, or 127.0.0.1 for 0.0.0.0)
    uint16_t nameServerPort = 5055;  // 0 picks a free port
    std::vector<RegionConfig> regions{{"local", 5056}};
    int shardsPerRegion = 1;  // game servers per region, each its own host and thread

    size_t maxRooms = 1000;  // per region
    uint8_t maxPlayersPerRoom = 16;
    size_t maxPeers = 4095;             // per game server host (ENet walks the slots in use on each service)
    size_t maxLobbyPeers = 4095;        // per name server and master host (clients pass through briefly)
    // A node whose host fills opens a further one on a port of its own, up to this many hosts: one
    // relay thread may hold more than one host's peers.
    int maxHostsPerNode = 4;
    // A host's peers may be spread over ENet hosts of about this many that share its port, so a
    // service walks only those with work (EnetOptions::peersPerSocket); 0: one ENet host a port.
    // Off: with a used peer table cut to its used part, the walk is about 5% of a relay thread at
    // 6,000 players, and a step that services many hosts keeps the first one's messages until the
    // last is done (bench_net_relay with CREWFALL_BENCH_PEERS_PER_SOCKET=256 measures it).
    size_t peersPerSocket = 0;
    int socketBufferBytes = 4 * 1024 * 1024;  // each server socket's kernel receive and send buffers
    int serviceWaitMs = 10;  // a node thread's longest wait for traffic (its timers' granularity)
    // How long a room's unreliable copies to a receiver may wait for the rest of the room's
    // movement tick (TickGather), so they leave in one datagram; 0 sends each with its step.
    double relayHoldSeconds = 0.002;
    size_t maxPeersPerAddress = 32;     // connections from one IP address, per host
    double maxMessagesPerSecond = 200;  // per peer, with a burst of twice that
    // A peer that streams objects (a host moving its bots) sends one movement message per object
    // to each other player: on a game shard its rate grows by this much per object it owns (up to
    // maxPlayersPerRoom objects) and per other player of its room.
    double streamMessagesPerSecond = 20;
    Limits limits;                      // decoding limits for everything a client sends
    size_t maxPropertiesPerTable = 256;
    size_t maxCachedEntriesPerRoom = 4096;  // cached events, buffered RPCs and live objects
    double reservationSeconds = 15;         // a room name held for a creator on its way to the shard

    // Memory, in bytes, everywhere a peer can make us hold data.
    size_t maxRoomBytes = 256 * 1024;  // one room's replay log (cached events, objects, buffered
                                       // calls) and its room and player properties
    size_t maxTotalRoomBytes = 64 * 1024 * 1024;  // every room of the process; new rooms are refused
    size_t maxPeerQueueBytes = 1024 * 1024;       // waiting to go out to one peer; past it, it is dropped
    size_t peerSendWindowBytes = 128 * 1024;      // of that, handed to the transport ahead of acks
    size_t maxNodeQueueBytes = 256 * 1024 * 1024;  // waiting for all peers of one node together

    // Connections that have not said hello yet.
    double helloTimeoutSeconds = 2;  // a connection that never introduces itself is closed
    size_t maxPendingPerAddress = 8;
    size_t maxPending = 256;  // per node, well below maxPeers

    // A connection that has sent nothing for this long counts as gone: the transport starts giving
    // up on it then (and drops it for good at twice this), and its player's rejoin may take the
    // seat over. A live client pings every 2 s, so a seat whose connection is heard is never
    // taken, whoever shows its ticket.
    double dropTimeoutSeconds = 5;

    double floodCooldownSeconds = 10;  // an address whose peer flooded is refused this long

    // The region's room directory shared with other processes: "HOST:PORT" of a Redis server, or
    // empty for a directory of this process alone.
    std::string redis;
    std::string processId;             // this process in the shared directory (default: host, port, pid)
    double directoryTtlSeconds = 3;    // a dead process's rooms leave the lobby within this
    double directorySyncSeconds = 0.5;  // own rooms published, the others' read this often

    // A folder where every room records its message stream (docs/replay.md), one file a room;
    // empty: no recordings.
    std::string recordDir;
    // A room's recording stops (with a last record saying why, and a log line) past this many
    // bytes, and every recording does once the folder's recordings, those already there at start
    // included, hold the second figure. New rooms are then not recorded.
    size_t maxRecordingBytes = 128ull * 1024 * 1024;
    size_t maxRecordDirBytes = 2ull * 1024 * 1024 * 1024;

    // The local HTTP port of /metrics and /health: -1 off, 0 any free port.
    int metricsPort = -1;
    std::string metricsHost = "127.0.0.1";
    // Connections it holds at once (a newcomer beyond closes the oldest), and the seconds a client
    // has to send its whole request and again to take the answer.
    size_t metricsMaxConnections = 64;
    double metricsRequestSeconds = 2;
};

}  // namespace net
