// Bot matches on one core: the host world's step during a match with every free seat a bot
// beside the same step with no bot at all, and how many matches one core simulates faster than
// real time (room-clock seconds per second of the thread's CPU time, the whole room counted:
// its room server, host and clients).
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

}  // namespace

int main() {
    // Every seat a bot but the host's own player: 9 crewmates and 3 impostors.
    const Played full = Play("full", 9, 3, 0, 0);
    // No bot: one crewmate and one impostor seat, taken by the host and one client machine
    // (the client's world is left out of the host's step, counted in the room's speed).
    const Played none = Play("none", 1, 1, 1, 1);
    // The room settings' own seats (3 crewmates, 1 impostor): what `crewfall-sim` plays by default.
    const Played standard = Play("default", 0, 0, 0, 2);
    Report("full", full, 11);
    Report("none", none, 0);
    Report("default", standard, 3);
    const bool ok = full.record.failure.empty() && none.record.failure.empty() && standard.record.failure.empty();
    return ok ? 0 : 1;
}
