// crewfall-server: the room service as a process. A name server on --port and, per region, a master
// and its game servers; each runs on its own thread until SIGINT or SIGTERM.
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <thread>

#include "apps/crewfall-server/HealthCheck.h"
#include "apps/crewfall-server/StartChecks.h"
#include "apps/crewfall-server/SystemdNotify.h"
#include "engine/core/Version.h"
#include "net/server/RegionList.h"
#include "net/server/Server.h"

namespace {

// Set by the signal handler; the only thing a handler may safely touch.
volatile std::sig_atomic_t stopRequested = 0;
// The main loop looks at the flag between sleeps and does the stopping itself, because logging and
// joining threads are not allowed inside a signal handler.
void RequestStop(int) {
    stopRequested = 1;
}

// Every usage error leaves with status 2, whatever the command-line library's own code for it.
int UsageError(const std::string& text) {
    fmt::print(stderr, "crewfall-server: {}\nRun with --help for more information.\n", text);
    return 2;
}

}  // namespace

// Goes from parsing to refusing bad settings, then to deriving the dependent limits, and only then
// builds the server, which gets the finished config. Leaves with 0 after a clean stop, --help,
// --version or a healthy check, 1 when the server cannot start or is not healthy, and 2 for a
// usage error.
int main(int argc, char** argv) {
    // Most options write straight into this struct, so its initial values are the defaults: a flag
    // left out keeps them, and --help shows them where capture_default_str is called.
    net::ServerConfig config;
    std::string regions = "local:5056";
    std::string logLevel = "info";
    size_t maxMessageBytes = config.limits.maxMessageBytes;
    // An int while parsing; it goes back into the config's uint8_t after the range check of 1 to
    // 255, which makes that cast lossless.
    int maxPlayers = config.maxPlayersPerRoom;

    bool checkHealth = false;
    double checkWait = 0;

    CLI::App app{"Crewfall room server", "crewfall-server"};
    app.set_version_flag("--version", std::string("crewfall-server ") + engine::kProjectVersion,
                         "Print the version and stop");
    app.add_option("--host", config.host,
                   "Address to bind; 0.0.0.0 (every address) needs --public-host")
        ->capture_default_str();
    app.add_option("--public-host", config.publicHost,
                   "Address handed to clients, the one other machines reach this one at (default: the bound one)");
    app.add_option("--port", config.nameServerPort, "Name server port")->capture_default_str();
    // Kept as text here and split after the parse, so a malformed list is reported with the reason
    // ParseRegions gives.
    app.add_option("--regions", regions, "Regions served, CODE:PORT,...")->capture_default_str();
    app.add_option("--shards", config.shardsPerRegion, "Game servers (threads) per region")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    app.add_option("--max-rooms", config.maxRooms, "Rooms per region")
        ->check(CLI::Range(size_t{1}, size_t{1000000}))
        ->capture_default_str();
    app.add_option("--record-dir", config.recordDir,
                   "Folder for a recording of every room (see docs/replay.md); made at start if missing");
    // The limits are built from size_t because 1 << 40 would overflow an int; the top here is 1
    // TiB.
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
    // Unlike the base rate above, this may be 0, which adds nothing for objects or other players.
    app.add_option("--stream-messages-per-second", config.streamMessagesPerSecond,
                   "Added to a peer's rate per object it owns and per other player of its room")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    // At the upper end, 64 hosts of 4,095 peers make 262,080 peers for one server thread.
    app.add_option("--max-hosts-per-node", config.maxHostsPerNode,
                   "ENet hosts of 4,095 peers one server thread opens as they fill, each on a port of its own")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    app.add_option("--max-peers-per-address", config.maxPeersPerAddress, "Connections from one IP address")
        ->check(CLI::Range(size_t{1}, size_t{65535}))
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
    // The values -1 and 0 are fine for serving, but --check-health refuses both, since neither
    // names a port to ask.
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
    // The empty default means no file is read unless --config is given.
    app.set_config("--config", "",
                   "Read options from a TOML or INI file, one `name = value` a line named like the flags "
                   "without the dashes (e.g. redis = \"127.0.0.1:6379\"); an unknown name is refused; "
                   "the command line wins over the file");
    // Unknown arguments and keys are collected rather than thrown one by one, so the refusal names
    // them all, and says which came from the file.
    app.allow_extras();
    // Captured keys come back from app.remaining() together with the unknown arguments;
    // LeftOverProblem tells the two apart again.
    app.allow_config_extras(CLI::config_extras_mode::capture);
    app.add_option("--log-level", logLevel, "trace, debug, info, warning (or warn), error or off")
        ->check(CLI::IsMember({"trace", "debug", "info", "warning", "warn", "error", "off"}))
        ->capture_default_str();
    app.add_flag("--check-health", checkHealth,
                 "Start no server: ask the one on --metrics-host and --metrics-port (as the same command "
                 "line or --config file gives them) for /health; exit 0 when healthy, 1 when not");
    // With the default of 0 the server is asked exactly once.
    app.add_option("--check-wait", checkWait, "With --check-health, seconds to keep asking a server still starting")
        ->check(CLI::Range(0.0, 600.0))
        ->capture_default_str();
    // The library reports --help and --version as exceptions too. Both derive from ParseError, so
    // they have to be caught before it, or asking for help would end as a usage error with status
    // 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        fmt::print("{}", app.help());
        return 0;
    } catch (const CLI::CallForVersion& e) {
        fmt::print("{}\n", e.what());
        return 0;
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }
    // Since extras are allowed, parse itself succeeds with a misspelled flag; without this test
    // the server would run on the default in its place. It comes before the health check, so that
    // mode refuses unknown names as well.
    if (auto problem = crewfall::server::LeftOverProblem(app.remaining(), argc, argv,
                                                         app.get_config_ptr()->as<std::string>());
        !problem.empty())
        return UsageError(problem);
    // Placed before the checks of host, folder and regions: asking a running server binds nothing
    // and must not create the recording folder, even when the shared config file names one.
    if (checkHealth) {
        // Port 0 let the server pick any free port, and this process has no way to know which.
        if (config.metricsPort <= 0) return UsageError("--check-health needs the server's --metrics-port");
        std::string report;
        const int status = crewfall::server::CheckHealth(config.metricsHost, config.metricsPort, checkWait, report);
        // A failed check goes to stderr, so a script can drop the output of good ones and still
        // see what went wrong.
        fmt::print(status == 0 ? stdout : stderr, "crewfall-server: {}\n", report);
        return status;
    }
    if (auto problem = crewfall::server::PublicHostProblem(config.host, config.publicHost); !problem.empty())
        return UsageError(problem);
    // The logger is made further down, so the note waits here until it can be logged.
    std::string boundNote;
    // A wildcard host has a public host by now, as the check above refused it otherwise. A public
    // host given by name, or one that belongs to a NAT in front of this machine, is not local, and
    // the server goes on listening on every address.
    if (crewfall::server::IsWildcardHost(config.host) && crewfall::server::IsAddressOfThisMachine(config.publicHost)) {
        boundNote = fmt::format("--public-host {0} is an address of this machine: listening on {0} alone rather "
                                "than on every address, so answers leave from the address clients write to",
                                config.publicHost);
        config.host = config.publicHost;
    }
    // This also makes the folder when it is missing. It runs after the address checks, so a
    // command line they refuse leaves nothing on disk.
    if (!config.recordDir.empty())
        if (auto problem = crewfall::server::WritableFolderProblem(config.recordDir); !problem.empty())
            return UsageError("--record-dir " + config.recordDir + " " + problem);

    std::string error;
    auto parsed = net::ParseRegions(regions, error);
    if (!parsed) return UsageError("--regions: " + error);
    config.regions = *parsed;
    config.maxPlayersPerRoom = static_cast<uint8_t>(maxPlayers);
    config.limits.maxMessageBytes = maxMessageBytes;
    // Only ever raises the packet limit, so the largest allowed message still fits with 16 bytes
    // to spare: --max-message-bytes 1048576 needs at least 1048592.
    config.limits.maxPacketBytes = std::max(config.limits.maxPacketBytes, maxMessageBytes + 16);
    // The window handed to the transport ahead of acknowledgements is a slice of the peer's budget.
    config.peerSendWindowBytes = std::min(config.peerSendWindowBytes, config.maxPeerQueueBytes / 2);
    // Renewed several times within the time to live, so one slow round does not drop the rooms.
    config.directorySyncSeconds = std::min(0.5, config.directoryTtlSeconds / 4);

    auto log = net::MakeServerLogger("crewfall-server");
    // spdlog turns a name it does not know into "off", which would silence the server without a
    // word; the IsMember check on --log-level keeps such names from getting here.
    log->set_level(spdlog::level::from_str(logLevel == "warning" ? "warn" : logLevel));
    log->info("crewfall-server {}", engine::kProjectVersion);
    if (!boundNote.empty()) log->info("{}", boundNote);
    // Everything derived above must be in `config` by now, since both listeners and the server are
    // built from it.
    net::Server server(config, net::EnetListener(config), net::EnetListener(config, config.maxLobbyPeers), log);
    if (!server.Start()) {
        fmt::print(stderr, "crewfall-server: could not start (see the error above)\n");
        return 1;
    }

    // Installed before the threads start, so a signal arriving while they come up is kept in the
    // flag and the loop below ends on its first test. Up to here SIGINT and SIGTERM have their
    // default effect and end the process.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    server.StartThreads();
    log->info("serving; stop with Ctrl+C");
    // Sent only after Start has succeeded and the threads run. The result is ignored because
    // running without a service manager is normal.
    crewfall::server::NotifyServiceManager("READY=1");
    const double watchdogSeconds = crewfall::server::WatchdogPingSeconds();
    // Due at once, so the first ping goes out on the first pass and not half an interval later.
    auto nextPing = std::chrono::steady_clock::now();
    while (!stopRequested) {
        if (watchdogSeconds > 0 && std::chrono::steady_clock::now() >= nextPing) {
            crewfall::server::NotifyServiceManager("WATCHDOG=1");
            // Counted from the planned time and not from now, so the up to 50 ms lost in the sleep
            // do not add up. With a watchdog interval of 30 s the pings are planned at 0, 15, 30 s
            // and so on, each leaving a little after its mark.
            nextPing += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(watchdogSeconds));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Told before Stop, so the service manager knows the silence that follows is a shutdown: no
    // watchdog pings are sent once the loop has ended.
    crewfall::server::NotifyServiceManager("STOPPING=1");
    log->info("stopping");
    server.Stop();
    log->info("stopped");
    return 0;
}
