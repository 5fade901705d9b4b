// Starting the room service: a port another process holds is named as such, and a region that
// asks for the name server's own port (as the public-hosting example does) moves to a free one.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "net/server/Server.h"
#include "net/transport/MemoryTransport.h"

namespace net {
namespace {

// Builds a Server whose logger writes to an in-memory ring buffer, so a test can check both what
// Start returns and what it logged. The port-moving test listens on a MemoryNetwork, so its fixed
// port numbers never touch the machine's own; the port-in-use test needs real ENet sockets to get
// a genuine conflict.
struct LoggedServer {
    // Holds the last 64 messages; older ones are overwritten.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    std::unique_ptr<Server> server;
    LoggedServer(ServerConfig config, ListenFunction listen) {
        server = std::make_unique<Server>(std::move(config), std::move(listen),
                                          std::make_shared<spdlog::logger>("start", sink));
    }
    std::string Log() const {
        std::string all;
        for (const std::string& line : sink->last_formatted())
            all += line;
        return all;
    }
};

TEST(ServerStart, ARegionOnTheNameServersPortMovesToTheNextFreeOne) {
    MemoryNetwork network;
    ServerConfig config;
    config.host = "server";
    config.nameServerPort = 27015;
    // eu collides with the name server on 27015, and 27016 is claimed by us, so eu must skip to
    // 27017 while us keeps its port.
    config.regions = {{"eu", 27015}, {"us", 27016}};
    LoggedServer s(config, [&](const Address& a) { return network.Listen(a); });
    ASSERT_TRUE(s.server->Start()) << s.Log();
    std::vector<RegionEntry> regions = s.server->Regions();
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].port, 27017) << "27016 is the next region's";
    EXPECT_EQ(regions[1].port, 27016);
    EXPECT_NE(s.Log().find("region eu asked for port 27015, the name server's; it listens on 27017 instead"),
              std::string::npos)
        << s.Log();
}

TEST(ServerStart, APortInUseIsNamedAsSuch) {
    ServerConfig config;
    config.host = "127.0.0.1";
    config.nameServerPort = 0;
    config.regions = {{"eu", 0}};
    // Port 0 lets the system pick a free port; holder stays in scope through Start, which keeps
    // that port taken.
    auto holder = ListenEnet({"127.0.0.1", 0});
    ASSERT_TRUE(holder);
    config.nameServerPort = holder->LocalAddress().port;
    LoggedServer s(config, EnetListener(config));
    EXPECT_FALSE(s.server->Start());
    EXPECT_NE(s.Log().find(fmt::format("cannot listen on 127.0.0.1:{} for the name server: address already in use",
                                       config.nameServerPort)),
              std::string::npos)
        << s.Log();
}

}  // namespace
}  // namespace net
