// Bot matches on one core: the host world's step during a match with every free seat a bot
// beside the same step with no bot at all, and how many matches one core simulates faster than
// real time (room-clock seconds per second of the thread's CPU time, the whole room counted:
// its room server, host and clients). Last, how long the headless game takes from its start to
// its exit for one frame (`crewfall --headless --frames 1`, the median of several runs): what a
// dedicated host or a simulator pays for each machine it starts.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/crewfall-sim/SimRoom.h"

namespace {

using crewfall::sim::MatchRecord;
using crewfall::sim::RoomPlan;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

struct Played {
    MatchRecord record;
    std::vector<double> hostFrameMs;
    double cpuSeconds = 0;
    double roomSeconds = 0;
};

Played Play(const std::string& name, int crewmates, int impostors, int clients, int index) {
    Played out;
    RoomPlan plan;
    plan.index = index;
    plan.seed = 100 + static_cast<std::uint32_t>(index);
    plan.timeLimitMinutes = 1;
    plan.crewmates = crewmates;
    plan.impostors = impostors;
    plan.clients = clients;
    plan.hostFrameMs = &out.hostFrameMs;
    plan.folder = (std::filesystem::temp_directory_path() / ("crewfall-bench-sim-" + std::to_string(getpid()) + "-" + name))
                      .string();
    const double cpu = ThreadCpuSeconds();
    out.record = crewfall::sim::PlayRoom(plan);
    out.cpuSeconds = ThreadCpuSeconds() - cpu;
    out.roomSeconds = crewfall::sim::LastRoomSeconds();
    if (!out.record.failure.empty()) std::fprintf(stderr, "bench_sim: %s: %s\n", name.c_str(), out.record.failure.c_str());
    return out;
}

void Report(const std::string& name, const Played& p, int bots) {
    std::printf("RESULT %s_bots %d\n", name.c_str(), bots);
    std::printf("RESULT %s_host_step_mean_ms %.3f\n", name.c_str(), Mean(p.hostFrameMs));
    std::printf("RESULT %s_host_step_p99_ms %.3f\n", name.c_str(), Percentile(p.hostFrameMs, 0.99));
    const double speed = p.cpuSeconds > 0 ? p.roomSeconds / p.cpuSeconds : 0;
    std::printf("RESULT %s_room_seconds_per_cpu_second %.1f\n", name.c_str(), speed);
    // Each match needs one second of room time per second to keep up with real time.
    std::printf("RESULT %s_matches_per_core_faster_than_real_time %d\n", name.c_str(), static_cast<int>(speed));
}

// Wall milliseconds from starting the headless game for one frame to reaping it, each run; -1
// for a run that could not start or did not exit cleanly.
std::vector<double> HeadlessStartToExitMs(int runs) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("crewfall-bench-start-" + std::to_string(getpid()));
    const std::string data = (folder / "data").string(), config = (folder / "config").string();
    std::vector<std::string> argv = {CREWFALL_GAME_BINARY, "--headless",  "--frames",   "1",
                                     "--data-dir",         data,          "--config-dir", config};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<double> out;
    for (int i = 0; i <= runs; ++i) {  // the first run warms the file cache and is not counted
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = -1;
        int status = 0;
        const bool ok = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), environ) == 0 &&
                        waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (i > 0) out.push_back(ok ? ms : -1.0);
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return out;
}

}  // namespace

int main() {
    // Every seat a bot but the host's own player: 9 crewmates and 3 impostors.
    const Played full = Play("full", 9, 3, 0, 0);
    // No bot: one crewmate and one impostor seat, taken by the host and one client machine
    // (the client's world is left out of the host's step, counted in the room's speed).
    const Played none = Play("none", 1, 1, 1, 1);
    // The room settings' own seats (3 crewmates, 1 impostor): what `crewfall-sim` plays by default.
    const Played standard = Play("default", 0, 0, 0, 2);
    // Eight bots beside the host's own player (7 crewmates and 2 impostors).
    const Played eight = Play("eight", 7, 2, 0, 3);
    Report("full", full, 11);
    Report("none", none, 0);
    Report("default", standard, 3);
    Report("eight", eight, 8);
    const double noneStep = Mean(none.hostFrameMs);
    std::printf("RESULT full_to_none_host_step_ratio %.2f x\n", noneStep > 0 ? Mean(full.hostFrameMs) / noneStep : 0.0);

    const std::vector<double> starts = HeadlessStartToExitMs(9);
    const bool started = std::none_of(starts.begin(), starts.end(), [](double ms) { return ms < 0; });
    std::printf("RESULT headless_start_to_exit_median_ms %.1f ms\n", started ? Percentile(starts, 0.5) : -1.0);
    std::printf("RESULT headless_start_to_exit_max_ms %.1f ms\n", started ? Percentile(starts, 1.0) : -1.0);
    const bool ok = full.record.failure.empty() && none.record.failure.empty() && standard.record.failure.empty() &&
                    eight.record.failure.empty() && started;
    return ok ? 0 : 1;
}
