/*
 * Turns the command line into SimOptions and plays the matches those options ask for on a pool of
 * threads. ParseSimOptions either fills the options or hands back an exit code, and RunMatches
 * relies on the ranges and combinations it has checked. RunMatches settles which server to play
 * on, then its workers draw match numbers from one shared counter and pass a RoomPlan for each to
 * PlayRoom. Each result goes into the record slot of its match number, so records are in match
 * order although log lines come in finishing order. The log is shared by the workers under a
 * mutex.
 */
#include "apps/crewfall-sim/SimRun.h"

#include "apps/crewfall-sim/ServerProcess.h"
#include "engine/core/Paths.h"
#include "engine/core/Version.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

namespace crewfall::sim {

namespace fs = std::filesystem;

// An empty return means carry on. The options bind straight to the fields of `out`, so the
// defaults printed in the help are whatever `out` held on entry, and after an exit code `out` may
// be partly filled.
std::optional<int> ParseSimOptions(int argc, const char* const* argv, SimOptions& out, std::string& message) {
    CLI::App app{"Crewfall match simulator: headless bot matches on the room server", "crewfall-sim"};
    std::string fault = "none";
    app.set_version_flag("--version", std::string("crewfall-sim ") + engine::kProjectVersion, "Print the version and stop");
    app.add_option("--matches", out.matches, "Matches to play")->check(CLI::Range(1, 1000000))->capture_default_str();
    app.add_option("--rooms", out.rooms, "Rooms played at once (threads)")->check(CLI::Range(1, 512))->capture_default_str();
    app.add_option("--server", out.server, "Room service HOST:PORT to play on (wall clock)");
    app.add_option("--region", out.region, "Region to play in on --server")->capture_default_str();
    app.add_flag("--spawn-server", out.spawnServer, "Start crewfall-server on loopback and play on it (wall clock)");
    app.add_option("--server-binary", out.serverBinary, "The crewfall-server --spawn-server starts");
    app.add_option("--seed", out.seed, "Seed of the first room (room i plays seed + i)")->capture_default_str();
    app.add_option("--clients", out.clients, "Headless client machines per room besides the host")
        ->check(CLI::Range(0, 9))
        ->capture_default_str();
    app.add_option("--fault", fault,
                   "none; loss (20% and 200+-100 ms on every machine); host-quits; host-killed (silent, wall "
                   "clock); server-killed (each room its own crewfall-server process, killed mid-match)")
        ->check(CLI::IsMember({"none", "loss", "host-quits", "host-killed", "server-killed"}))
        ->capture_default_str();
    app.add_flag("--meetings", out.meetings, "Rooms play with meetings: bots report bodies and vote");
    app.add_option("--time-limit", out.timeLimitMinutes, "Match time limit in minutes (0: the room settings')")
        ->check(CLI::Range(0, 30))
        ->capture_default_str();
    app.add_option("--machine-log-level", out.machineLogLevel, "The machines' logs on stderr: info, warning, error, off")
        ->check(CLI::IsMember({"info", "warning", "error", "off"}))
        ->capture_default_str();
    app.add_option("--crewmates", out.crewmates, "Crewmate seats (0: the room settings')")
        ->check(CLI::Range(0, 12))
        ->capture_default_str();
    app.add_option("--impostors", out.impostors, "Impostor seats (0: the room settings')")
        ->check(CLI::Range(0, 3))
        ->capture_default_str();
    app.add_option("--content-dir", out.contentDir, "The game's content folder (default: CREWFALL_CONTENT_DIR, else the installed content)");
    try {
        // CLI11 also throws for --help and --version, with exit code 0, so the handler below
        // serves both normal stops and bad arguments.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // For --help what() is not the help text, so that is fetched from the app; for --version
        // what() is the version line itself.
        message = e.get_name() == "CallForHelp" ? app.help() : std::string(e.what());
        if (e.get_exit_code() != 0) message += "\nRun with --help for more information.";
        // CLI11 has many error codes of its own; they are folded into 2, the same code the checks
        // below return.
        return e.get_exit_code() == 0 ? 0 : 2;
    }
    if (!out.server.empty() && out.spawnServer) {
        message = "--server and --spawn-server both name the room service; give one";
        return 2;
    }
    // This only checks the form; the text stays in `out` and RunMatches parses it again, relying
    // on this check.
    if (!out.server.empty() && !net::Address::Parse(out.server)) {
        message = "--server " + out.server + ": expected HOST:PORT";
        return 2;
    }
    // IsMember has already refused unknown names, so if none of these four match, the fault is
    // "none" and out.fault keeps its value.
    if (fault == "loss") out.fault = Fault::Loss;
    if (fault == "host-quits") out.fault = Fault::HostQuits;
    if (fault == "host-killed") out.fault = Fault::HostKilled;
    if (fault == "server-killed") out.fault = Fault::ServerKilled;
    // Somebody has to take over, or to be told the server is gone.
    if (out.fault == Fault::HostQuits || out.fault == Fault::HostKilled || out.fault == Fault::ServerKilled)
        if (out.clients == 0) out.clients = 2;
    if (out.fault == Fault::HostKilled && out.server.empty() && !out.spawnServer) {
        message = "--fault host-killed needs the wall clock (a silent peer is noticed by the transport's "
                  "timeout): add --spawn-server or --server";
        return 2;
    }
    if (out.fault == Fault::ServerKilled && (!out.server.empty() || out.spawnServer)) {
        message = "--fault server-killed starts a crewfall-server of its own for each room; drop --server "
                  "and --spawn-server";
        return 2;
    }
    // The option wins over the environment, and a variable that is set but empty counts as not
    // set.
    if (out.contentDir.empty()) {
        const char* env = std::getenv("CREWFALL_CONTENT_DIR");
        out.contentDir = env && *env ? std::string(env) : engine::DefaultContentFolder();
    }
    return std::nullopt;
}

RunOutcome RunMatches(const SimOptions& options, std::ostream& log) {
    RunOutcome out;
    const auto started = std::chrono::steady_clock::now();
    std::optional<net::Address> server;
    ServerProcess process;
    if (options.spawnServer) {
        const std::string binary =
            options.serverBinary.empty() ? ServerProcess::BesideThisProgram() : options.serverBinary;
        // A port of its own per run, so two runs on one machine do not meet.
        const int port = ServerProcess::PortForThisProcess();
        // A failed start returns before any thread exists, with `error` set and `records` still
        // empty.
        if (!process.Start(binary, port, {"--log-level", "warning"}, log)) {
            out.error = "the room server could not start";
            return out;
        }
        server = net::Address{"127.0.0.1", static_cast<std::uint16_t>(port)};
    } else if (!options.server.empty()) {
        server = net::Address::Parse(options.server);
    }

    // The process id keeps the folders of runs going on at the same time apart, and the whole tree
    // is removed at the end.
    const fs::path root = fs::temp_directory_path() / ("crewfall-sim-" + std::to_string(getpid()));
    const std::string tag = "sim" + std::to_string(getpid()) + "-" + std::to_string(options.seed);
    std::atomic<int> next{0};
    std::mutex mutex;
    // Sized before the threads start, so each worker writes to its own element and the vector
    // never reallocates under them.
    out.records.resize(static_cast<std::size_t>(options.matches));
    // One sum per thread, so adding to it needs no lock.
    std::vector<double> simulated(static_cast<std::size_t>(options.rooms), 0.0);
    auto worker = [&](int thread) {
        // Each number is handed out once. With 3 matches and 2 threads the counter gives 0, 1 and
        // 2, then 3 and 4, which end the two workers. A slow room therefore holds up only its own
        // thread.
        for (int i = next++; i < options.matches; i = next++) {
            RoomPlan plan;
            plan.index = i;
            // Depends on the match number, not the thread, so seed 10 gives match 3 seed 13
            // however many rooms run at once. The unsigned sum wraps past the 32-bit maximum.
            plan.seed = options.seed + static_cast<std::uint32_t>(i);
            plan.clients = options.clients;
            plan.fault = options.fault;
            plan.timeLimitMinutes = options.timeLimitMinutes;
            plan.meetings = options.meetings;
            plan.crewmates = options.crewmates;
            plan.impostors = options.impostors;
            plan.server = server;
            plan.region = options.region;
            plan.folder = (root / ("room-" + std::to_string(i))).string();
            plan.contentDir = options.contentDir;
            plan.runTag = tag;
            plan.logLevel = options.machineLogLevel;
            // A server to kill: each room its own process, on a port of its thread.
            ServerProcess own;
            if (options.fault == Fault::ServerKilled) {
                const std::string binary =
                    options.serverBinary.empty() ? ServerProcess::BesideThisProgram() : options.serverBinary;
                // Threads pass different offsets (thread 0 passes 1), as their servers run at the
                // same time.
                const int port = ServerProcess::PortForThisProcess(1 + thread);
                std::ostringstream why;
                if (!own.Start(binary, port, {"--log-level", "error"}, why)) {
                    std::lock_guard lock(mutex);
                    log << "match " << i << ": " << why.str();
                    // The other fields keep their defaults, and the worker goes on to the next
                    // match.
                    out.records[static_cast<std::size_t>(i)].failure = "its room server could not start";
                    continue;
                }
                plan.server = net::Address{"127.0.0.1", static_cast<std::uint16_t>(port)};
                // Holds a reference to `own`, which is declared outside the if so that it outlives
                // the PlayRoom call.
                plan.killServer = [&own] { own.Kill(); };
            }
            MatchRecord r = PlayRoom(plan);
            // LastRoomSeconds answers for the calling thread's last room, so it must be read here,
            // before this worker plays another.
            simulated[static_cast<std::size_t>(thread)] += LastRoomSeconds();
            // Taken only after the match is played, so rooms run in parallel and just the
            // reporting is serialized.
            std::lock_guard lock(mutex);
            log << "match " << i << ": "
                << (r.winner == Winner::Crew ? "crew" : r.winner == Winner::Impostors ? "impostors" : "no winners")
                << " after " << static_cast<int>(r.seconds) << " s, " << r.kills << " kills, " << r.tasksDone
                << " tasks"
                << (options.fault == Fault::ServerKilled
                        ? ", connection lost shown " + std::to_string(r.lostSceneSeconds) + " s after the kill"
                        : std::string())
                << (r.failure.empty() ? "" : " -- " + r.failure) << '\n';
            log.flush();
            // Moved last, because the log line above still reads `r`.
            out.records[static_cast<std::size_t>(i)] = std::move(r);
        }
    };
    std::vector<std::thread> threads;
    // No more threads than matches: 8 rooms for 5 matches start 5 threads.
    const int count = std::min(options.rooms, options.matches);
    for (int t = 0; t < count; ++t) threads.emplace_back(worker, t);
    // The workers use this function's locals by reference, so all must finish before the sums are
    // read or anything goes out of scope.
    for (auto& t : threads) t.join();
    std::error_code ec;
    // With the error code overload a folder that cannot be removed does not throw, and the run's
    // results are still returned.
    fs::remove_all(root, ec);
    // Adds up rooms that ran side by side, so the total can exceed the wall time even on the wall
    // clock.
    for (double s : simulated) out.simulatedSeconds += s;
    out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return out;
}

}  // namespace crewfall::sim
