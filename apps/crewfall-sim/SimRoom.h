// One room of the match simulator: a headless host machine (the game as `crewfall --auto
// --headless` runs it, bots in the free seats) and optional headless client machines, playing
// one match from the lobby to the winners. On the virtual clock the room owns a room server of
// its own (the same server the crewfall-server process runs, in-process on the in-memory
// network) and steps server and machines by fixed frames without sleeping; on the wall clock it
// plays against a room service at an address, one frame every 1/60 s.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/crewfall-sim/SimStats.h"
#include "net/transport/Transport.h"

namespace crewfall::sim {

enum class Fault {
    None,
    Loss,       // 20% loss and 200 ms +- 100 ms each way on every machine's room client
    HostQuits,  // the host leaves (an orderly quit) halfway through the match
    // Wall clock only (the silence is noticed by the transport's timeout):
    HostKilled,    // the host goes silent halfway, no goodbye, as a killed process would
    ServerKilled,  // the room server's process is killed halfway (RoomPlan::killServer)
};

struct RoomPlan {
    int index = 0;       // the room's number in the run (its name, its folders)
    std::uint32_t seed = 1;
    int clients = 0;     // headless client machines besides the host
    Fault fault = Fault::None;
    int timeLimitMinutes = 0;  // 0: the room settings' own
    bool meetings = false;     // the rooms play with meetings (--meetings)
    int crewmates = 0;         // crewmate seats, 0: the room settings' own
    int impostors = 0;         // impostor seats, 0: the room settings' own
    // Empty: the room's own server on the virtual clock. Otherwise the name server to play on,
    // on the wall clock.
    std::optional<net::Address> server;
    std::string region = "local";  // the region the machines play in on that server
    std::string folder;      // machines' data and preferences folders go under it
    std::string contentDir;  // empty: CREWFALL_CONTENT_DIR
    std::string runTag = "sim";  // makes room names unique on a shared server
    std::string logLevel = "error";  // the machines' own logs (on stderr)
    // Benchmarks: filled with the host world's frame times (ms of the thread's CPU time) from the
    // match's start to its winners.
    std::vector<double>* hostFrameMs = nullptr;
    // Fault::ServerKilled: kills this room's own server process.
    std::function<void()> killServer;
};

// Plays the room's match to its end (or its time-out) and returns what happened.
MatchRecord PlayRoom(const RoomPlan& plan);

// Room-clock seconds the last PlayRoom on this thread simulated (lobby included).
double LastRoomSeconds();

}  // namespace crewfall::sim
