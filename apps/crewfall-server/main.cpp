// crewfall-server: the room service as a process. A name server on --port and, per region, a master
// and its game servers; each runs on its own thread until SIGINT or SIGTERM.
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <thread>

#include "net/server/RegionList.h"
#include "net/server/Server.h"

namespace {

// Set by the signal handler; the only thing a handler may safely touch.
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) {
    stopRequested = 1;
}

}  // namespace

int main(int argc, char** argv) {
    net::ServerConfig config;
    config.host = "0.0.0.0";
    std::string regions = "local:5056";
    std::string logLevel = "info";
    size_t maxMessageBytes = config.limits.maxMessageBytes;
    int maxPlayers = config.maxPlayersPerRoom;

    CLI::App app{"Crewfall room server"};
    app.add_option("--host", config.host, "Address to bind")->capture_default_str();
    app.add_option("--public-host", config.publicHost, "Address handed to clients (default: the bound one)");
    app.add_option("--port", config.nameServerPort, "Name server port")->capture_default_str();
    app.add_option("--regions", regions, "Regions served, CODE:PORT,...")->capture_default_str();
    app.add_option("--shards", config.shardsPerRegion, "Game servers (threads) per region")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    app.add_option("--max-rooms", config.maxRooms, "Rooms per region")->capture_default_str();
    app.add_option("--record-dir", config.recordDir, "Folder for a recording of every room (see docs/replay.md)");
    app.add_option("--max-recording-bytes", config.maxRecordingBytes,
                   "Bytes of one room's recording; past it the recording stops with a last record saying so")
        ->check(CLI::Range(size_t{4096}, size_t{1} << 40))
        ->capture_default_str();
    app.add_option("--max-record-dir-bytes", config.maxRecordDirBytes,
                   "Bytes all recordings in --record-dir may hold, those already there included")
        ->check(CLI::Range(size_t{4096}, size_t{1} << 50))
        ->capture_default_str();
    app.add_option("--max-players", maxPlayers, "Players per room")
        ->check(CLI::Range(1, 255))
        ->capture_default_str();
    app.add_option("--max-message-bytes", maxMessageBytes, "Largest message a client may send")
        ->check(CLI::Range(size_t{256}, size_t{1024 * 1024}))
        ->capture_default_str();
    app.add_option("--max-messages-per-second", config.maxMessagesPerSecond, "Per peer, before it is dropped")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--stream-messages-per-second", config.streamMessagesPerSecond,
                   "Added to a peer's rate per object it owns and per other player of its room")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--max-hosts-per-node", config.maxHostsPerNode,
                   "ENet hosts of 4,095 peers one server thread opens as they fill, each on a port of its own")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    app.add_option("--max-peers-per-address", config.maxPeersPerAddress, "Connections from one IP address")
        ->capture_default_str();
    app.add_option("--max-room-bytes", config.maxRoomBytes,
                   "Bytes one room may hold: cached events, objects, buffered calls, properties")
        ->check(CLI::Range(size_t{16 * 1024}, size_t{1} << 30))
        ->capture_default_str();
    app.add_option("--max-total-room-bytes", config.maxTotalRoomBytes,
                   "Bytes all rooms together may hold; past it new rooms are refused")
        ->check(CLI::Range(size_t{64 * 1024}, size_t{1} << 40))
        ->capture_default_str();
    app.add_option("--max-peer-queue-bytes", config.maxPeerQueueBytes,
                   "Bytes waiting to go out to one peer before it is dropped as not reading")
        ->check(CLI::Range(size_t{64 * 1024}, size_t{1} << 30))
        ->capture_default_str();
    app.add_option("--max-queue-bytes", config.maxNodeQueueBytes,
                   "Bytes waiting to go out to all peers of one server node; past it the slowest are dropped")
        ->check(CLI::Range(size_t{1024 * 1024}, size_t{1} << 40))
        ->capture_default_str();
    app.add_option("--hello-timeout", config.helloTimeoutSeconds, "Seconds a new connection has to say hello")
        ->check(CLI::Range(0.1, 60.0))
        ->capture_default_str();
    app.add_option("--max-pending", config.maxPending, "Connections waiting for their hello, per server node")
        ->check(CLI::Range(size_t{1}, size_t{4095}))
        ->capture_default_str();
    app.add_option("--max-pending-per-address", config.maxPendingPerAddress,
                   "Connections waiting for their hello from one IP address")
        ->check(CLI::Range(size_t{1}, size_t{4095}))
        ->capture_default_str();
    app.add_option("--drop-timeout", config.dropTimeoutSeconds,
                   "Seconds of silence after which a connection counts as gone (its player's rejoin may "
                   "take the seat over; the transport drops it at twice this)")
        ->check(CLI::Range(1.0, 120.0))
        ->capture_default_str();
    app.add_option("--flood-cooldown", config.floodCooldownSeconds,
                   "Seconds an address is refused after its peer was dropped for flooding")
        ->check(CLI::Range(0.0, 3600.0))
        ->capture_default_str();
    app.add_option("--redis", config.redis,
                   "Redis server HOST:PORT holding the region's room directory, shared by every process "
                   "naming it (default: a directory of this process alone)");
    app.add_option("--process-id", config.processId,
                   "This process in the shared directory (default: public host, port and pid)");
    app.add_option("--directory-ttl", config.directoryTtlSeconds,
                   "Seconds a process's rooms stay listed after it stops renewing them")
        ->check(CLI::Range(1.0, 300.0))
        ->capture_default_str();
    app.add_option("--metrics-port", config.metricsPort,
                   "Local HTTP port of /metrics (Prometheus text) and /health; -1 off, 0 any free port")
        ->check(CLI::Range(-1, 65535))
        ->capture_default_str();
    app.add_option("--metrics-host", config.metricsHost, "Address the metrics port binds")->capture_default_str();
    app.add_option("--metrics-connections", config.metricsMaxConnections,
                   "HTTP connections the metrics port holds at once; a newcomer beyond closes the oldest")
        ->check(CLI::Range(size_t{1}, size_t{4096}))
        ->capture_default_str();
    app.add_option("--metrics-timeout", config.metricsRequestSeconds,
                   "Seconds an HTTP client of the metrics port has to send its request (and to take the answer)")
        ->check(CLI::Range(0.1, 60.0))
        ->capture_default_str();
    app.set_config("--config", "", "Read these options from a TOML or INI file (e.g. redis = \"127.0.0.1:6379\")");
    app.add_option("--log-level", logLevel, "info, warning or error")
        ->check(CLI::IsMember({"trace", "debug", "info", "warning", "warn", "error"}))
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    std::string error;
    auto parsed = net::ParseRegions(regions, error);
    if (!parsed) {
        fmt::print(stderr, "crewfall-server: --regions: {}\n", error);
        return 2;
    }
    config.regions = *parsed;
    config.maxPlayersPerRoom = static_cast<uint8_t>(maxPlayers);
    config.limits.maxMessageBytes = maxMessageBytes;
    config.limits.maxPacketBytes = std::max(config.limits.maxPacketBytes, maxMessageBytes + 16);
    // The window handed to the transport ahead of acknowledgements is a slice of the peer's budget.
    config.peerSendWindowBytes = std::min(config.peerSendWindowBytes, config.maxPeerQueueBytes / 2);
    // Renewed several times within the time to live, so one slow round does not drop the rooms.
    config.directorySyncSeconds = std::min(0.5, config.directoryTtlSeconds / 4);

    auto log = net::MakeServerLogger("crewfall-server");
    log->set_level(spdlog::level::from_str(logLevel == "warning" ? "warn" : logLevel));
    net::Server server(config, net::EnetListener(config), net::EnetListener(config, config.maxLobbyPeers), log);
    if (!server.Start()) {
        fmt::print(stderr, "crewfall-server: could not start (see the error above)\n");
        return 1;
    }

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    server.StartThreads();
    log->info("serving; stop with Ctrl+C");
    while (!stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log->info("stopping");
    server.Stop();
    log->info("stopped");
    return 0;
}
