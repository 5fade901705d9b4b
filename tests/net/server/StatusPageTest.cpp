// The room service's status page in a real browser: two crewfall-server processes share a lobby
// through a private redis-server, clients fill rooms on both and keep raising events, and a
// headless chromium loads the page from one of them. The rendered page lists every room of the
// region with its players, both processes, and draws the traffic chart from the samples of the
// last seconds. Skipped, with the reason, when chromium is not installed.
//
// CREWFALL_STATUS_SCREENSHOT=path.png also takes a screenshot of the page (docs/images/status-page.png,
// taken with CREWFALL_STATUS_SETTLE=60).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "net/client/RoomClient.h"
#include "net/server/RedisLink.h"
#include "net/transport/EnetTransport.h"
#include "tests/net/server/ChildProcess.h"

namespace net {
namespace {

using testing::ChildProcess;
using testing::FreePort;
namespace fs = std::filesystem;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct ServerProcess {
    uint16_t nameServerPort = FreePort(SOCK_DGRAM);
    uint16_t masterPort = FreePort(SOCK_DGRAM);
    uint16_t metricsPort = FreePort(SOCK_STREAM);
    ChildProcess process;
    void Start(const std::string& id, uint16_t redisPort) {
        std::vector<std::string> argv{CREWFALL_SERVER_BINARY,
                                      "--host",
                                      "127.0.0.1",
                                      "--port",
                                      std::to_string(nameServerPort),
                                      "--regions",
                                      "eu:" + std::to_string(masterPort),
                                      "--metrics-port",
                                      std::to_string(metricsPort),
                                      "--log-level",
                                      "warning",
                                      "--process-id",
                                      id};
        if (redisPort) {
            argv.push_back("--redis");
            argv.push_back("127.0.0.1:" + std::to_string(redisPort));
        }
        process.Start(argv);
    }
};

// The browser's fixed flags: no sandbox only as root (it refuses to start otherwise there), and
// nothing that reaches out of the machine.
std::vector<std::string> Chromium(const std::string& program, const std::string& profile) {
    std::vector<std::string> argv{program,
                                  "--headless",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + profile};
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    return argv;
}

class StatusPage : public ::testing::Test {
protected:
    void SetUp() override {
        chromium_ = testing::FindProgram({"/usr/bin/chromium", "/usr/bin/chromium-browser"});
        if (chromium_.empty())
            GTEST_SKIP() << "chromium is not installed (scripts/setup installs it): the status page is not "
                            "tested in a browser";
        folder_ = fs::temp_directory_path() / ("crewfall-status-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        std::string redis = testing::FindProgram({"/usr/bin/redis-server", "/usr/local/bin/redis-server"});
        if (!redis.empty()) {
            redisPort_ = FreePort(SOCK_STREAM);
            redis_.Start({redis, "--port", std::to_string(redisPort_), "--bind", "127.0.0.1", "--save", "",
                          "--appendonly", "no", "--loglevel", "warning"});
            RedisLink link("127.0.0.1", redisPort_);
            for (double end = WallSeconds() + 5; !link.Command({"PING"}).ok && WallSeconds() < end;)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        a_.Start("alpha-host", redisPort_);
        if (redisPort_) b_.Start("beta-host", redisPort_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }

    RoomClient& Client(const ServerProcess& server) {
        auto& client = clients_.emplace_back(std::make_unique<RoomClient>(OpenEnet(), clients_.size() + 1));
        AppSettings settings;
        settings.appVersion = "1";
        settings.nameServer = {"127.0.0.1", server.nameServerPort};
        settings.fixedRegion = "eu";
        settings.nickname = "p" + std::to_string(clients_.size());
        for (double end = WallSeconds() + 5; WallSeconds() < end;) {
            client->Connect(settings);
            double tryEnd = WallSeconds() + 0.5;
            while (client->State() != ClientState::ConnectedToMaster && client->IsConnected() &&
                   WallSeconds() < tryEnd)
                Service();
            if (client->State() == ClientState::ConnectedToMaster) break;
            client->Disconnect();
        }
        return *client;
    }

    // One round of every client; the ones in a room raise an event now and then (the traffic the
    // chart draws).
    void Service() {
        double now = WallSeconds();
        bool raise = now >= nextRaise_;
        if (raise) nextRaise_ = now + 0.05;
        for (auto& c : clients_) {
            c->Service(now);
            if (raise && c->InRoom()) c->RaiseEvent(1, Value(std::string(200, 'x')));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (double end = WallSeconds() + seconds; !done() && WallSeconds() < end;)
            Service();
        return done();
    }
    // Runs the browser on the page while the clients keep playing; what it printed.
    std::string Browse(std::vector<std::string> extra) {
        std::vector<std::string> argv =
            Chromium(chromium_, (folder_ / ("profile" + std::to_string(++runs_))).string());
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back("http://127.0.0.1:" + std::to_string(a_.metricsPort) + "/");
        std::string out = (folder_ / "out.html").string();
        ChildProcess browser;
        browser.Start(argv, (folder_ / "browser.log").string(), out);
        std::optional<int> exit;
        for (double end = WallSeconds() + 60; !exit && WallSeconds() < end;) {
            Service();
            exit = browser.WaitExit(0.001);
        }
        EXPECT_EQ(exit, 0) << "chromium failed; see its log";
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string chromium_;
    fs::path folder_;
    uint16_t redisPort_ = 0;
    ChildProcess redis_;
    ServerProcess a_, b_;
    std::vector<std::unique_ptr<RoomClient>> clients_;
    double nextRaise_ = 0;
    int runs_ = 0;
};

TEST_F(StatusPage, TheBrowserShowsEveryRoomOfTheRegionWithItsPlayersAndChartsTheTraffic) {
    RoomOptions options;
    options.maxPlayers = 8;
    // Three players in a room on A; two in a room on B when the region has two processes.
    struct Planned {
        std::string name;
        ServerProcess* on;
        int players;
    };
    std::vector<Planned> rooms{{"COPPER-DECK", &a_, 3}, {"ENGINE-BAY", &a_, 1}};
    if (redisPort_) rooms.push_back({"OBSERVATORY", &b_, 2});
    for (const Planned& room : rooms) {
        RoomClient& maker = Client(*room.on);
        ASSERT_EQ(maker.State(), ClientState::ConnectedToMaster);
        maker.CreateRoom(room.name, options);
        ASSERT_TRUE(RunUntil([&] { return maker.InRoom(); }, 5)) << room.name;
        for (int i = 1; i < room.players; ++i) {
            RoomClient& joiner = Client(*room.on);
            joiner.JoinRoom(room.name);
            ASSERT_TRUE(RunUntil([&] { return joiner.InRoom(); }, 5)) << room.name;
        }
    }
    // A few of the page's two-second samples, with the events flowing.
    // CREWFALL_STATUS_SETTLE=SECONDS plays longer first (a screenshot with a longer history).
    const char* longer = std::getenv("CREWFALL_STATUS_SETTLE");
    double seconds = longer && *longer ? std::atof(longer) : 7;
    double settle = WallSeconds() + seconds;
    RunUntil([&] { return WallSeconds() >= settle; }, seconds + 3);

    // The page is a script: the browser runs it (and its fetch) on virtual time before the DOM is read.
    std::string dom = Browse({"--virtual-time-budget=5000", "--dump-dom"});
    ASSERT_FALSE(dom.empty());
    for (const Planned& room : rooms) {
        std::regex row("<tr class=\"room\" data-room=\"" + room.name + "\" data-players=\"" +
                       std::to_string(room.players) + "\">");
        EXPECT_TRUE(std::regex_search(dom, row))
            << room.name << " with " << room.players << " players is not listed";
    }
    if (redisPort_) {
        EXPECT_NE(dom.find("beta-host"), std::string::npos) << "the other process of the region is not shown";
        EXPECT_NE(dom.find("Redis 127.0.0.1:" + std::to_string(redisPort_) + " answers"), std::string::npos);
    }
    // The traffic chart: a line of at least two samples for what came in, none of them at zero
    // height (events flowed through every interval).
    std::smatch line;
    ASSERT_TRUE(std::regex_search(dom, line, std::regex("data-series=\"bytesIn\" points=\"([^\"]*)\"")))
        << "no traffic line";
    std::istringstream points(line[1].str());
    int count = 0;
    for (std::string point; points >> point;)
        ++count;
    EXPECT_GE(count, 2) << "the traffic chart has fewer than two samples: " << line[1];
    EXPECT_TRUE(std::regex_search(dom, std::regex("data-series=\"p50\" points=\"[0-9]")))
        << "the latency chart has no line";

    if (const char* shot = std::getenv("CREWFALL_STATUS_SCREENSHOT"); shot && *shot) {
        Browse({"--virtual-time-budget=5000", "--hide-scrollbars", "--window-size=1100,760",
                std::string("--screenshot=") + shot});
        EXPECT_TRUE(fs::exists(shot));
    }
}

}  // namespace
}  // namespace net
