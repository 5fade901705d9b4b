// Relay throughput as crewfall-server processes are added on this machine: 1, 2 and 4 processes,
// each with one game server thread and 100 rooms of 10 players ticking 60 times a second (or the Hz
// given first), driven
// from this process. Prints the total relayed messages per second and checks the processes' own
// metrics endpoints against the bench's count. Ends with RESULT lines; about half a minute.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "BenchClients.h"
#include "net/client/RoomClient.h"
#include "net/transport/EnetTransport.h"
#include "tests/net/server/ChildProcess.h"

namespace bench {
namespace {

using net::testing::ChildProcess;
using net::testing::FreePort;

struct Process {
    uint16_t nameServerPort = FreePort(SOCK_DGRAM);
    uint16_t masterPort = FreePort(SOCK_DGRAM);
    uint16_t metricsPort = FreePort(SOCK_STREAM);
    ChildProcess child;
    net::Address shard;
};

// The game server's address, learnt the way a client learns it: create a room through the master.
bool FindShard(Process& p) {
    net::RoomClient probe(net::OpenEnet());
    net::AppSettings settings;
    settings.appVersion = "bench";
    settings.nameServer = {"127.0.0.1", p.nameServerPort};
    settings.fixedRegion = "bench";
    double end = WallSeconds() + 10;
    bool asked = false;
    while (WallSeconds() < end) {
        probe.Service(WallSeconds());
        if (!probe.IsConnected()) probe.Connect(settings);
        if (probe.State() == net::ClientState::ConnectedToMaster && !asked) asked = probe.CreateRoom("probe", {});
        if (probe.InRoom()) {
            std::string address = probe.ServerAddress();
            size_t colon = address.rfind(':');
            p.shard = {address.substr(0, colon), static_cast<uint16_t>(std::stoi(address.substr(colon + 1)))};
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Messages the processes' game servers queued for their peers, summed from their metrics.
double ScrapeMessagesOut(std::vector<std::unique_ptr<Process>>& processes) {
    double total = 0;
    for (auto& p : processes) {
        httplib::Client http("127.0.0.1", p->metricsPort);
        auto res = http.Get("/metrics");
        if (!res || res->status != 200) return -1;
        const std::string key = "\ncrewfall_messages_out_total{node=\"game\"";
        for (size_t at = res->body.find(key); at != std::string::npos; at = res->body.find(key, at + 1)) {
            size_t space = res->body.find("} ", at);
            total += std::stod(res->body.substr(space + 2));
        }
    }
    return total;
}

std::string scrapeFile;  // where the one-process run leaves its scrape, if anywhere

struct Outcome {
    double delivered = 0;  // messages per second received by the drivers
    double metricsRatio = 0;
};

Outcome Run(int count, double hz) {
    Outcome o;
    std::vector<std::unique_ptr<Process>> processes;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<Process>();
        p->child.Start({CREWFALL_SERVER_BINARY, "--host", "127.0.0.1", "--port", std::to_string(p->nameServerPort),
                        "--regions", "bench:" + std::to_string(p->masterPort), "--metrics-port",
                        std::to_string(p->metricsPort), "--max-rooms", "100000", "--max-peers-per-address", "100000",
                        "--max-messages-per-second", "1000000", "--max-pending", "4095",
                        "--max-pending-per-address", "4095", "--log-level", "error"});
        processes.push_back(std::move(p));
    }
    std::vector<net::Address> shards;
    for (auto& p : processes) {
        if (!FindShard(*p)) {
            std::fprintf(stderr, "a crewfall-server process did not answer\n");
            return o;
        }
        shards.push_back(p->shard);
    }
    const int roomsEach = 100;
    std::vector<std::unique_ptr<ClientDriver>> drivers;
    int driverCount = 2 * count;
    int rooms = roomsEach * count;
    int per = rooms / driverCount;
    for (int d = 0; d < driverCount; ++d)
        drivers.push_back(std::make_unique<ClientDriver>(Mode::Room, shards, d * per, per, 10));
    for (auto& d : drivers)
        d->Start();
    double deadline = WallSeconds() + 60;
    auto joined = [&] {
        for (auto& d : drivers)
            if (!d->AllJoined()) return false;
        return true;
    };
    while (!joined() && WallSeconds() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!joined()) {
        std::fprintf(stderr, "not every player joined\n");
        return o;
    }
    for (auto& d : drivers) {
        d->SetTickHz(hz);
        d->StartSending();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    uint64_t before = 0;
    for (auto& d : drivers) {
        before += d->Delivered();
        d->SetMeasuring(true);  // the drivers count what they receive only while measuring
    }
    double metricsBefore = ScrapeMessagesOut(processes);
    double t0 = WallSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    uint64_t after = 0;
    for (auto& d : drivers)
        after += d->Delivered();
    double metricsAfter = ScrapeMessagesOut(processes);
    double elapsed = WallSeconds() - t0;
    if (count == 1 && !scrapeFile.empty()) {
        httplib::Client http("127.0.0.1", processes[0]->metricsPort);
        if (auto res = http.Get("/metrics"); res && res->status == 200)
            if (FILE* f = std::fopen(scrapeFile.c_str(), "w")) {
                std::fwrite(res->body.data(), 1, res->body.size(), f);
                std::fclose(f);
            }
    }
    for (auto& d : drivers)
        d->Stop();
    o.delivered = (after - before) / elapsed;
    if (metricsBefore >= 0 && metricsAfter >= 0 && after > before)
        o.metricsRatio = (metricsAfter - metricsBefore) / static_cast<double>(after - before);
    return o;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    // Ticks a second per player. At 60 every process relays all it is offered; at 150 each runs
    // saturated. A second argument names a file for the single process's /metrics at the end.
    double hz = argc > 1 ? std::atof(argv[1]) : 60;
    scrapeFile = argc > 2 ? argv[2] : "";
    std::printf("== relay throughput by crewfall-server processes (one game server thread each, 100 rooms "
                "of 10 at %.0f Hz per process, %.0f msgs/s offered each) ==\n",
                hz, 100 * 10 * 9 * hz);
    double one = 0;
    std::vector<std::pair<int, Outcome>> results;
    for (int count : {1, 2, 4}) {
        Outcome o = Run(count, hz);
        if (count == 1) one = o.delivered;
        std::printf("%d process(es): %10.0f msgs/s (%.2f of linear); the servers' metrics counted %.3f of what "
                    "the drivers received\n",
                    count, o.delivered, one > 0 ? o.delivered / (one * count) : 0, o.metricsRatio);
        results.emplace_back(count, o);
    }
    for (const auto& [count, o] : results)
        std::printf("RESULT processes_%d_msgs_per_second %.0f msgs/s\n", count, o.delivered);
    for (const auto& [count, o] : results)
        std::printf("RESULT processes_%d_metrics_ratio %.3f x\n", count, o.metricsRatio);
    return 0;
}
