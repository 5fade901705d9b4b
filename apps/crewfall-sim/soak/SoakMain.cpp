// crewfall-soak: a crewfall-server under the load of many clients for a given time. Light clients
// (the game's room client, many to a thread) fill most rooms and count every reliable event end
// to end; the other rooms play real bot matches with headless game machines on the wall clock.
// The server's memory is read at minute 5 (half the run when it is shorter) and at the end.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "apps/crewfall-sim/ServerProcess.h"
#include "apps/crewfall-sim/SimRoom.h"
#include "apps/crewfall-sim/soak/SoakClients.h"
#include "engine/core/Version.h"

namespace {

using namespace crewfall::sim;
using Clock = std::chrono::steady_clock;

// Seconds on the steady clock, so a change of the system's time during a long run does not bend
// the measurements.
double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

// Runs in phases: check the options, start the server, let the light clients join, put them and
// the game rooms under load while this thread watches the server's memory, then wind down, print
// and judge. Returns 0 for a pass, 1 for a failed run or a server that did not start, 2 for bad
// options.
int main(int argc, char** argv) {
    double minutes = 30;
    int clients = 1000;
    int rooms = 100;
    int gameRooms = 10;
    int threads = 8;
    int gameTimeLimit = 1;
    std::string serverBinary;
    std::string serverLog = "warning";
    CLI::App app{"Crewfall soak: many clients on a crewfall-server for a given time", "crewfall-soak"};
    app.set_version_flag("--version", std::string("crewfall-soak ") + engine::kProjectVersion, "Print the version and stop");
    app.add_option("--minutes", minutes, "How long the load runs")->check(CLI::Range(0.2, 1440.0))->capture_default_str();
    app.add_option("--clients", clients, "Simulated clients in all (game machines included)")
        ->check(CLI::Range(2, 4000))
        ->capture_default_str();
    app.add_option("--rooms", rooms, "Rooms in all")->check(CLI::Range(1, 1000))->capture_default_str();
    app.add_option("--game-rooms", gameRooms, "Of them, rooms of bot matches: a headless host and two clients each")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
    app.add_option("--threads", threads, "Threads serving the light clients")->check(CLI::Range(1, 64))->capture_default_str();
    app.add_option("--game-time-limit", gameTimeLimit, "Minutes of each bot match")->check(CLI::Range(1, 15))->capture_default_str();
    app.add_option("--server-binary", serverBinary, "The crewfall-server to start (default: beside this program)");
    app.add_option("--server-log-level", serverLog, "The server's log: info, warning or error")
        ->check(CLI::IsMember({"info", "warning", "error"}))
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and the version are successes; every usage error is status 2, like the other programs'.
        if (e.get_exit_code() == 0) {
            std::cout << (e.get_name() == "CallForHelp" ? app.help() : std::string(e.what()) + "\n");
            return 0;
        }
        std::cerr << "crewfall-soak: " << e.what() << "\nRun with --help for more information.\n";
        return 2;
    }
    // With the defaults, 10 game rooms take 30 machines, which leaves 970 light clients for 90
    // rooms.
    const int gameMachines = gameRooms * 3;
    const int lightClients = clients - gameMachines;
    const int lightRooms = rooms - gameRooms;
    // A light room needs two clients, since a client alone has nobody to relay to. The defaults
    // need 2 x 90 = 180 and have 970. The check also catches more game rooms than rooms, where
    // lightRooms falls below 1.
    if (lightRooms < 1 || lightClients < 2 * lightRooms) {
        std::cerr << "crewfall-soak: " << clients << " clients do not fill " << lightRooms
                  << " rooms of at least two beside " << gameRooms << " rooms of three game machines\n";
        return 2;
    }

    ServerProcess server;
    const int port = ServerProcess::PortForThisProcess(1);
    // The process id keeps the logs of soaks running at the same time apart; the room tag and the
    // match folders use it for the same reason.
    const std::string logFile = (std::filesystem::temp_directory_path() / ("crewfall-soak-server-" + std::to_string(getpid()) + ".log")).string();
    // Every simulated client comes from 127.0.0.1: the per-address bounds are opened for this one
    // address; every other bound keeps its default.
    if (!server.Start(serverBinary.empty() ? ServerProcess::BesideThisProgram() : serverBinary, port,
                      {"--max-peers-per-address", "4095", "--max-pending-per-address", "256", "--log-level", serverLog},
                      std::cerr, logFile)) {
        std::cerr << "crewfall-soak: the room server could not start\n";
        return 1;
    }
    const net::Address nameServer{"127.0.0.1", static_cast<std::uint16_t>(port)};
    const auto started = Clock::now();
    const std::string tag = "soak" + std::to_string(getpid());

    SoakClients light(nameServer, tag, lightRooms, lightClients, threads);
    light.Start();
    while (!light.Ready() && Since(started) < 180) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The wait ends after 180 s even if some clients are not ready. The load then runs anyway, and
    // the Ready() test at the end decides whether the run can pass.
    const double joinSeconds = Since(started);
    std::cerr << "crewfall-soak: " << light.Joined() << " of " << lightClients << " light clients in their rooms after "
              << static_cast<int>(joinSeconds) << " s\n";
    light.StartSending();
    // The load has its own clock, started after the joining, so slow joins do not shorten the
    // minutes asked for.
    const auto loadStarted = Clock::now();
    const double runSeconds = minutes * 60;

    // Bot matches, one after another in each game room, while at least a match's time is left.
    std::atomic<int> matches{0}, matchFailures{0};
    std::mutex logMutex;
    std::vector<std::thread> games;
    for (int g = 0; g < gameRooms; ++g) {
        // The threads take g by value because the loop changes it, and the rest by reference, so
        // they have to be joined before those locals go away.
        games.emplace_back([&, g] {
            // Another match starts only if its full time plus 20 s still fits: in a 30 minute run
            // of one minute matches, none starts after 1720 s. Round 0 is exempt, so each game
            // room plays at least one match however short the run.
            for (int round = 0; Since(loadStarted) + gameTimeLimit * 60 + 20 < runSeconds || round == 0; ++round) {
                RoomPlan plan;
                // Room 3's third match gets index 3002 and seed 3003. Indexes stay distinct while
                // no room reaches 1000 rounds, and the folder name below relies on that.
                plan.index = g * 1000 + round;
                plan.seed = static_cast<std::uint32_t>(1 + g * 1000 + round);
                plan.clients = 2;
                plan.timeLimitMinutes = gameTimeLimit;
                plan.server = nameServer;
                plan.runTag = tag + "-game";
                plan.folder = (std::filesystem::temp_directory_path() /
                               ("crewfall-soak-" + std::to_string(getpid()) + "-" + std::to_string(plan.index)))
                                  .string();
                const MatchRecord r = PlayRoom(plan);
                ++matches;
                // A match also counts as failed when its machines announced different winners,
                // even with no failure text.
                if (!r.failure.empty() || !r.agreed) {
                    ++matchFailures;
                    // Several game rooms can fail at once; the lock keeps their lines whole.
                    std::lock_guard lock(logMutex);
                    std::cerr << "crewfall-soak: game room " << g << ": " << r.failure << '\n';
                }
            }
        });
    }

    // The server's memory: at minute 5 of the load (half the run when shorter), its peak, the end.
    const double baselineAt = std::min(300.0, runSeconds / 2);
    // A baseline of 0 means not read yet, so the first reading at or after baselineAt is kept and
    // later ones leave it alone. A 30 minute run reads it at 300 s, a 6 minute run at 180 s.
    std::size_t baseline = 0, peak = 0;
    while (Since(loadStarted) < runSeconds) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::size_t rss = server.ResidentBytes();
        peak = std::max(peak, rss);
        if (baseline == 0 && Since(loadStarted) >= baselineAt) baseline = rss;
        // Once the server is gone there is nothing left to load, so the watch stops early instead
        // of sitting out the remaining minutes.
        if (!server.Running() || rss == 0) break;
    }
    // Read before the light clients leave, so that it compares with the baseline under the same
    // load.
    const std::size_t atEnd = server.ResidentBytes();
    light.Finish(3.0);
    // The last matches still need the server, so it is stopped only after every game thread has
    // ended.
    for (auto& t : games) t.join();
    // Has to be asked before Stop(), after which a server that survived the load could not be told
    // from one that died under it. No resident memory counts as dead.
    const bool serverAlive = server.ResidentBytes() > 0;
    const SoakCounts c = light.Counts();
    server.Stop();

    auto mb = [](std::size_t b) { return static_cast<double>(b) / (1024.0 * 1024.0); };
    // From 200 MB to 208 MB is 4 percent, within the 5 allowed below. Without a baseline the
    // growth is 0, and a shrinking server gives a negative figure.
    const double growth = baseline > 0 ? 100.0 * (static_cast<double>(atEnd) - static_cast<double>(baseline)) /
                                             static_cast<double>(baseline)
                                       : 0;
    std::printf("RESULT soak_minutes %.1f\n", Since(loadStarted) / 60);
    std::printf("RESULT soak_clients %d\n", lightClients + gameMachines);
    std::printf("RESULT soak_rooms %d\n", rooms);
    std::printf("RESULT soak_game_machines %d\n", gameMachines);
    std::printf("RESULT soak_join_seconds %.1f\n", joinSeconds);
    std::printf("RESULT reliable_events_sent %llu\n", static_cast<unsigned long long>(c.reliableSent));
    std::printf("RESULT reliable_deliveries_owed %llu\n", static_cast<unsigned long long>(c.reliableOwed));
    std::printf("RESULT reliable_deliveries_received %llu\n", static_cast<unsigned long long>(c.reliableReceived));
    std::printf("RESULT light_clients_present_at_end %llu\n", static_cast<unsigned long long>(c.presentAtEnd));
    std::printf("RESULT reliable_lost %llu\n", static_cast<unsigned long long>(c.missing));
    std::printf("RESULT reliable_duplicates %llu\n", static_cast<unsigned long long>(c.duplicates));
    std::printf("RESULT reliable_out_of_order %llu\n", static_cast<unsigned long long>(c.outOfOrder));
    std::printf("RESULT unreliable_sent %llu\n", static_cast<unsigned long long>(c.unreliableSent));
    std::printf("RESULT unreliable_received %llu\n", static_cast<unsigned long long>(c.unreliableReceived));
    std::printf("RESULT client_disconnects %llu\n", static_cast<unsigned long long>(c.disconnects));
    for (const auto& [cause, n] : c.disconnectCauses)
        std::printf("RESULT client_disconnects_%s %llu\n", cause.c_str(), static_cast<unsigned long long>(n));
    // The plain relay figures come from the unreliable traffic; the reliable events have their own
    // line, because resends can lengthen their times.
    std::printf("RESULT relay_p50_ms %.1f\n", c.unreliableLatency.Percentile(0.5));
    std::printf("RESULT relay_p99_ms %.1f\n", c.unreliableLatency.Percentile(0.99));
    std::printf("RESULT reliable_relay_p99_ms %.1f\n", c.reliableLatency.Percentile(0.99));
    std::printf("RESULT server_rss_mb_baseline %.1f\n", mb(baseline));
    std::printf("RESULT server_rss_mb_peak %.1f\n", mb(peak));
    std::printf("RESULT server_rss_mb_end %.1f\n", mb(atEnd));
    std::printf("RESULT server_memory_growth_percent %.2f\n", growth);
    std::printf("RESULT server_alive %d\n", serverAlive ? 1 : 0);
    std::printf("RESULT game_matches %d\n", matches.load());
    std::printf("RESULT game_match_failures %d\n", matchFailures.load());
    std::fflush(stdout);
    // Reliable delivery must be perfect and no light client may drop, but lost unreliable messages
    // do not fail the run: they are only printed.
    const bool ok = serverAlive && c.missing == 0 && c.duplicates == 0 && c.outOfOrder == 0 && c.disconnects == 0 &&
                    light.Ready() && growth < 5.0 && matchFailures.load() == 0;
    // The server's log is kept, and its path printed, only when the run failed; a pass removes it.
    if (!ok) std::cerr << "crewfall-soak: FAILED (server log: " << logFile << ")\n";
    else std::filesystem::remove(logFile);
    return ok ? 0 : 1;
}
