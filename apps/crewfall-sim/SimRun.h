// A run of the match simulator: its command line, the room server it plays on (its rooms' own
// on the virtual clock, a crewfall-server process it starts, or one named) and the threads
// that play the rooms, each room one match.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/crewfall-sim/SimRoom.h"
#include "apps/crewfall-sim/SimStats.h"

namespace crewfall::sim {

struct SimOptions {
    int matches = 100;
    int rooms = 4;  // rooms played at once, one thread each
    std::string server;  // HOST:PORT of a room service to play on (wall clock)
    std::string region = "local";  // the region played in there
    bool spawnServer = false;  // start crewfall-server on loopback and play on it (wall clock)
    std::string serverBinary;  // the crewfall-server to start; default beside this program
    std::uint32_t seed = 1;
    int clients = 0;  // headless client machines per room besides the host
    Fault fault = Fault::None;
    int timeLimitMinutes = 0;
    bool meetings = false;
    int crewmates = 0;
    int impostors = 0;
    std::string contentDir;
    std::string machineLogLevel = "error";
};

// Parses argv. Returns an exit code when the program should stop at once (0 for --help, 2 for
// a bad argument, with the message in `message`).
std::optional<int> ParseSimOptions(int argc, const char* const* argv, SimOptions& out, std::string& message);

struct RunOutcome {
    std::vector<MatchRecord> records;
    double wallSeconds = 0;
    double simulatedSeconds = 0;
    std::string error;  // the run could not be made (no server)
};

// Plays options.matches matches over options.rooms threads.
RunOutcome RunMatches(const SimOptions& options, std::ostream& log);

}  // namespace crewfall::sim
