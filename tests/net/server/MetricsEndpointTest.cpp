// The metrics endpoint of a server running on real ENet: its figures follow what clients did (a
// room with two players, events relayed, a refused join counted by its code), and /health says ok.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <regex>
#include <thread>

#include "net/client/RoomClient.h"
#include "net/server/Server.h"
#include "net/server/StatusHistory.h"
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

    // The status page and its data, on the same port.
    auto page = http.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->body.find("http"), page->body.find("http://www.w3.org/2000/svg"))
        << "the page names no address but the SVG namespace: nothing is fetched from elsewhere";
    auto status = http.Get("/status.json");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->get_header_value("Content-Type"), "application/json");
    EXPECT_TRUE(std::regex_search(status->body, std::regex(R"("rooms":\[\{"name":"M","region":"local","players":2,)")))
        << status->body;
    EXPECT_TRUE(std::regex_search(status->body, std::regex(R"("latency":\{"p50":[0-9])"))) << status->body;
}

// Percentiles read from the relay histogram's buckets, as the status page charts them.
TEST(MetricsEndpoint, StatusPercentilesComeFromTheHistogramBuckets) {
    using Buckets = std::array<uint64_t, LatencyHistogram::kBoundsMs.size() + 1>;
    struct Case {
        const char* what;
        Buckets buckets;
        double fraction;
        std::optional<double> ms;
    };
    Buckets none{};
    Buckets allUnderATenth{};
    allUnderATenth[0] = 10;  // 0 .. 0.1 ms
    Buckets split{};
    split[3] = 50;  // 0.5 .. 1 ms
    split[6] = 50;  // 5 .. 10 ms
    Buckets slow{};
    slow.back() = 4;  // past the last bound (100 ms)
    const Case cases[] = {
        {"nothing relayed", none, 0.5, std::nullopt},
        {"the middle of the first bucket", allUnderATenth, 0.5, 0.05},
        {"the median at the top of the lower half", split, 0.5, 1.0},
        {"p90 within the upper bucket", split, 0.9, 9.0},
        {"past the last bound", slow, 0.99, 199.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<double> got = PercentileMs(c.buckets, c.fraction);
        ASSERT_EQ(got.has_value(), c.ms.has_value());
        if (got) { EXPECT_NEAR(*got, *c.ms, 1e-9); }
    }
}

}  // namespace
}  // namespace net
