// The metrics endpoint of a server running on real ENet: its figures follow what clients did (a
// room with two players, events relayed, a refused join counted by its code), and /health says ok.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <regex>
#include <thread>

#include "net/client/RoomClient.h"
#include "net/server/Server.h"
#include "net/transport/EnetTransport.h"

namespace net {
namespace {

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The value of one sample line ("name{labels} value"), or -1 when it is missing.
double Sample(const std::string& text, const std::string& series) {
    size_t at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    return std::stod(text.substr(at + series.size() + 2));
}

TEST(MetricsEndpoint, FiguresFollowTheRoomsAndTheirTraffic) {
    ServerConfig config;
    config.nameServerPort = 0;
    config.regions = {{"local", 0}};
    config.metricsPort = 0;
    Server server(config, EnetListener(config), MakeServerLogger("metrics-test"));
    ASSERT_TRUE(server.Start());
    server.StartThreads();
    ASSERT_GT(server.MetricsPort(), 0);

    RoomClient a(OpenEnet()), b(OpenEnet());
    AppSettings settings;
    settings.appVersion = "1";
    settings.nameServer = server.NameServerAddress();
    settings.fixedRegion = "local";
    auto runUntil = [&](const std::function<bool()>& done) {
        double end = WallSeconds() + 3;
        while (!done() && WallSeconds() < end) {
            a.Service(WallSeconds());
            b.Service(WallSeconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    a.Connect(settings);
    b.Connect(settings);
    ASSERT_TRUE(runUntil([&] {
        return a.State() == ClientState::ConnectedToMaster && b.State() == ClientState::ConnectedToMaster;
    }));
    bool refused = false;
    b.Callbacks().onJoinRoomFailed = [&](ErrorCode, const std::string&) { refused = true; };
    b.JoinRoom("NOWHERE");
    ASSERT_TRUE(runUntil([&] { return refused; }));
    a.CreateRoom("M", {});
    ASSERT_TRUE(runUntil([&] { return a.InRoom(); }));
    b.JoinRoom("M");
    ASSERT_TRUE(runUntil([&] { return b.InRoom(); }));
    int received = 0;
    b.Callbacks().onEvent = [&](const ReceivedEvent&) { ++received; };
    for (int i = 0; i < 20; ++i) {
        a.RaiseEvent(7, Value(int32_t{i}), {});
        a.Flush();
    }
    ASSERT_TRUE(runUntil([&] { return received == 20; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the shard's room walk updates its gauges

    httplib::Client http("127.0.0.1", server.MetricsPort());
    auto metrics = http.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);
    const std::string& text = metrics->body;
    const std::string shard = "node=\"game\",region=\"local\",shard=\"0\"";
    EXPECT_EQ(Sample(text, "crewfall_rooms{" + shard + "}"), 1) << text;
    EXPECT_EQ(Sample(text, "crewfall_players{" + shard + "}"), 2) << text;
    EXPECT_EQ(Sample(text, "crewfall_requests_refused_total{node=\"master\",region=\"local\",code=\"RoomNotFound\"}"),
              1)
        << text;
    // The shard received at least the hellos, the create, the join and the 20 events, and relayed
    // each event once; every received message took its place in the latency histogram.
    double in = Sample(text, "crewfall_messages_in_total{" + shard + "}");
    EXPECT_GE(in, 24) << text;
    EXPECT_GE(Sample(text, "crewfall_messages_out_total{" + shard + "}"), 20) << text;
    EXPECT_EQ(Sample(text, "crewfall_relay_latency_seconds_count{" + shard + "}"), in) << text;
    EXPECT_EQ(Sample(text, "crewfall_relay_latency_seconds_bucket{" + shard + ",le=\"+Inf\"}"), in) << text;
    EXPECT_GT(Sample(text, "crewfall_bytes_out_total{" + shard + "}"), 0) << text;

    auto health = http.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
    EXPECT_EQ(http.Get("/nothing")->status, 404);
}

}  // namespace
}  // namespace net
