// The room service over real ENet on loopback: the embedded server, two clients in a room, an event
// and an RPC each way, and the shared clock agreeing within a few milliseconds. Real sockets have
// no virtual clock, so this one test polls on the wall clock, briefly.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "net/embedded/EmbeddedServer.h"
#include "net/client/RoomClient.h"
#include "net/transport/EnetTransport.h"

namespace net {
namespace {

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST(EnetLoopback, TwoClientsPlayThroughTheEmbeddedServer) {
    EmbeddedServer server;
    ASSERT_TRUE(server.Start());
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
    settings.nickname = "ann";
    a.Connect(settings);
    settings.nickname = "bob";
    b.Connect(settings);
    ASSERT_TRUE(runUntil([&] {
        return a.State() == ClientState::ConnectedToMaster && b.State() == ClientState::ConnectedToMaster;
    }));
    a.CreateRoom("LOOP", {});
    ASSERT_TRUE(runUntil([&] { return a.InRoom(); }));
    b.JoinRoom("LOOP");
    ASSERT_TRUE(runUntil([&] { return b.InRoom(); }));

    std::optional<ReceivedEvent> event;
    std::optional<ReceivedRpc> rpc;
    b.Callbacks().onEvent = [&](const ReceivedEvent& e) { event = e; };
    a.Callbacks().onRpc = [&](const ReceivedRpc& r) { rpc = r; };
    a.RaiseEvent(5, Value(ObjectArray{Value(uint8_t{1}), Value(uint8_t{2})}));
    a.Flush();
    b.Rpc(3, "RequestOpenTaskServer", RpcTarget::MasterClient, {Value(int32_t{42})});
    b.Flush();
    ASSERT_TRUE(runUntil([&] { return event && rpc; }));
    EXPECT_EQ(event->sender, 1);
    EXPECT_EQ(rpc->sender, 2);
    EXPECT_EQ(rpc->args, (ObjectArray{Value(int32_t{42})}));

    // Let the clock settle, then compare both clients with the server's own clock.
    double settle = WallSeconds() + 1.2;
    runUntil([&] { return WallSeconds() > settle; });
    double serverNow = server.GetServer()->Now();
    a.Service(WallSeconds());
    b.Service(WallSeconds());
    EXPECT_NEAR(a.ServerTime(), serverNow, 0.010);  // loose enough for a loaded machine
    EXPECT_NEAR(b.ServerTime(), serverNow, 0.010);
    EXPECT_NEAR(a.ServerTime(), b.ServerTime(), 0.010);
    EXPECT_LT(a.RoundTripTimeMs(), 50);
}

struct Counting : TransportHandler {
    int connected = 0;
    int closed = 0;
    void OnConnected(PeerId) override { ++connected; }
    void OnDisconnected(PeerId) override { ++closed; }
    void OnReceive(PeerId, Channel, std::span<const uint8_t>) override {}
};

// A game client's host talks only to the servers it called: strangers who find its port get no
// slot, so they cannot keep it from connecting. A server host still accepts everybody.
TEST(EnetLoopback, AClientHostRefusesIncomingConnections) {
    auto server = ListenEnet({"127.0.0.1", 0});
    auto client = OpenEnet();
    ASSERT_TRUE(server && client);
    Counting atServer, atClient;
    auto serviceAll = [&](const std::function<void()>& also, double seconds) {
        double end = WallSeconds() + seconds;
        while (WallSeconds() < end) {
            server->Service(0, atServer);
            client->Service(0, atClient);
            also();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    ASSERT_TRUE(client->Connect(server->LocalAddress()));
    serviceAll([] {}, 0.3);
    ASSERT_EQ(atClient.connected, 1);
    uint16_t port = client->LocalAddress().port;
    ASSERT_NE(port, 0) << "the client's socket is bound by its first send";

    // Twenty strangers, more than the client host's sixteen slots, call the client's port.
    std::vector<std::unique_ptr<Transport>> strangers;
    Counting atStrangers;
    for (int i = 0; i < 20; ++i) {
        strangers.push_back(ListenEnet({"127.0.0.1", 0}));
        ASSERT_TRUE(strangers.back()->Connect({"127.0.0.1", port}));
    }
    serviceAll(
        [&] {
            for (auto& s : strangers)
                s->Service(0, atStrangers);
        },
        0.5);
    EXPECT_EQ(atStrangers.connected, 0);
    EXPECT_EQ(atClient.connected, 1) << "no stranger became a peer of the client";

    // Every slot but the first is still free for the client's own calls.
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(client->Connect(server->LocalAddress())) << i;
    serviceAll([] {}, 0.5);
    EXPECT_EQ(atClient.connected, 16);
    EXPECT_EQ(atServer.connected, 16);
}


struct Echo : TransportHandler {
    Transport* transport = nullptr;
    int connected = 0;
    void OnConnected(PeerId) override { ++connected; }
    void OnDisconnected(PeerId) override {}
    void OnReceive(PeerId peer, Channel channel, std::span<const uint8_t> data) override {
        transport->Send(peer, channel, data);
    }
};

// A server host that fills opens a further one on a port of its own and sends newcomers there, up
// to its limit of hosts; peers on every host are served by the one Service call.
TEST(EnetLoopback, AFullServerHostOpensAnotherUpToItsLimit) {
    EnetOptions options;
    options.maxPeers = 8;
    options.maxHosts = 3;
    auto server = ListenEnet({"127.0.0.1", 0}, options);
    ASSERT_TRUE(server);
    Echo atServer;
    atServer.transport = server.get();
    std::vector<std::unique_ptr<Transport>> clients;
    std::vector<int> echoes(30, 0);  // by client
    struct Receiver : Counting {
        int* echoes = nullptr;
        void OnReceive(PeerId, Channel, std::span<const uint8_t>) override { ++*echoes; }
    };
    std::vector<Receiver> handlers(30);
    std::set<uint16_t> ports;
    auto serviceAll = [&](double seconds) {
        double end = WallSeconds() + seconds;
        while (WallSeconds() < end) {
            server->Service(0, atServer);
            for (size_t i = 0; i < clients.size(); ++i)
                clients[i]->Service(0, handlers[i]);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    auto connectOne = [&] {
        handlers[clients.size()].echoes = &echoes[clients.size()];
        Address door = server->LocalAddress();
        ports.insert(door.port);
        clients.push_back(OpenEnet());
        ASSERT_TRUE(clients.back()->Connect(door));
        serviceAll(0.05);
    };
    // The door moves on while a quarter of a host's slots (2 of 8) are free, for handshakes already
    // on their way; the last host allowed fills up: 6 + 6 + 8 newcomers.
    for (int i = 0; i < 20; ++i)
        connectOne();
    serviceAll(0.2);
    EXPECT_EQ(atServer.connected, 20);
    EXPECT_EQ(ports.size(), 3u);
    EXPECT_EQ(server->AddressChanges(), 2u);

    std::vector<uint8_t> hello{1, 2, 3};
    for (auto& c : clients)
        c->Send(1, Channel::Reliable, hello);  // each client's only peer: the server
    serviceAll(0.3);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(echoes[i], 1) << "client " << i;

    // Full everywhere, and no fourth host: newcomers get no slot.
    for (int i = 0; i < 4; ++i)
        connectOne();
    serviceAll(0.3);
    EXPECT_EQ(atServer.connected, 20);
    EXPECT_EQ(ports.size(), 3u);
}

// A listening host walks only the part of its peer table in use (and some free slots): a wave of
// more newcomers than that still gets in, and peers left in the highest slots after the lower ones
// went are still heard and answered, while the freed slots take new peers.
TEST(EnetLoopback, AServerHostServesItsHighestSlotsAfterTheLowerOnesLeave) {
    EnetOptions options;
    options.maxPeers = 1000;
    options.maxPeersPerAddress = 1000;
    options.maxHalfOpen = options.maxHalfOpenPerAddress = 1000;  // the whole wave is one address
    auto server = ListenEnet({"127.0.0.1", 0}, options);
    EnetOptions many = ClientEnetOptions();
    many.maxPeers = 1000;
    many.maxPeersPerAddress = 1000;
    auto client = OpenEnet(many);
    ASSERT_TRUE(server && client);
    struct : Echo {
        int closed = 0;
        void OnDisconnected(PeerId) override { ++closed; }
    } atServer;
    atServer.transport = server.get();
    struct Receiver : Counting {
        std::set<PeerId> echoed;
        void OnReceive(PeerId peer, Channel, std::span<const uint8_t>) override { echoed.insert(peer); }
    } atClient;
    auto serviceUntil = [&](const std::function<bool()>& done) {
        for (double end = WallSeconds() + 8; !done() && WallSeconds() < end;) {
            server->Service(0, atServer);
            client->Service(0, atClient);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    std::vector<PeerId> peers;
    auto connect = [&](int n) {
        for (int i = 0; i < n; ++i)
            peers.push_back(*client->Connect(server->LocalAddress()));
    };
    connect(500);  // in one wave, more than the free slots walked at first
    serviceUntil([&] { return atClient.connected == 500 && atServer.connected == 500; });
    ASSERT_EQ(atServer.connected, 500);

    // The first 400 leave: the last 100 came late in the wave and hold the highest slots.
    for (int i = 0; i < 400; ++i)
        client->Disconnect(peers[i]);
    serviceUntil([&] { return atServer.closed == 400; });
    ASSERT_EQ(atServer.closed, 400);
    std::vector<uint8_t> hello{1, 2, 3};
    for (int i = 400; i < 500; ++i)
        client->Send(peers[i], Channel::Reliable, hello);
    serviceUntil([&] { return atClient.echoed.size() == 100; });
    EXPECT_EQ(atClient.echoed.size(), 100u);

    connect(400);
    serviceUntil([&] { return atClient.connected == 900 && atServer.connected == 900; });
    EXPECT_EQ(atServer.connected, 900);
}

// A server port whose peers are spread over several ENet hosts sharing it (the kernel picks one by
// the peer's address): every peer connects through the one port, is echoed on both channels, and
// still is after a quiet second in which only ENet's own timers asked for a service.
TEST(EnetLoopback, PeersSpreadOverHostsSharingAPortAreAllServed) {
    EnetOptions options;
    options.maxPeers = 256;
    options.peersPerSocket = 16;  // sixteen hosts on one port
    options.maxPeersPerAddress = 256;
    options.maxHalfOpen = options.maxHalfOpenPerAddress = 256;
    auto server = ListenEnet({"127.0.0.1", 0}, options);
    ASSERT_TRUE(server);
    Echo atServer;
    atServer.transport = server.get();
    constexpr int kClients = 64;
    struct Receiver : Counting {
        int echoes = 0;
        void OnReceive(PeerId, Channel, std::span<const uint8_t>) override { ++echoes; }
    };
    std::vector<std::unique_ptr<Transport>> clients;
    std::vector<Receiver> handlers(kClients);
    const Address door = server->LocalAddress();
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(OpenEnet());
        ASSERT_TRUE(clients.back()->Connect(door));
    }
    auto serviceUntil = [&](const std::function<bool()>& done, double seconds = 5) {
        for (double end = WallSeconds() + seconds; !done() && WallSeconds() < end;) {
            server->Service(0, atServer);
            for (int i = 0; i < kClients; ++i)
                clients[i]->Service(0, handlers[i]);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    auto echoedBy = [&](int n) {
        return [&, n] {
            return std::all_of(handlers.begin(), handlers.end(), [n](const Receiver& r) { return r.echoes >= n; });
        };
    };
    serviceUntil([&] { return atServer.connected == kClients; });
    ASSERT_EQ(atServer.connected, kClients);
    const std::vector<uint8_t> hello{1, 2, 3};
    for (auto& c : clients) {
        c->Send(1, Channel::Reliable, hello);
        c->Send(1, Channel::Unreliable, hello);
    }
    serviceUntil(echoedBy(2));
    EXPECT_TRUE(echoedBy(2)());
    serviceUntil([] { return false; }, 1.0);  // quiet
    for (auto& c : clients)
        c->Send(1, Channel::Reliable, hello);
    serviceUntil(echoedBy(3));
    EXPECT_TRUE(echoedBy(3)());
    EXPECT_EQ(server->LocalAddress(), door);
    EXPECT_EQ(server->AddressChanges(), 0u);
    EXPECT_GE(server->DatagramsSent(), static_cast<uint64_t>(3 * kClients));
}

struct Closing : Counting {
    std::vector<CloseReason> reasons;
    void OnClosed(PeerId, CloseReason reason) override { reasons.push_back(reason); }
};

// A game that quits says goodbye and ends at once, its last reliable data still unacknowledged:
// the server hears the goodbye instead of waiting ten seconds for the silence.
TEST(EnetLoopback, AGoodbyeWithDataInFlightIsHeardWhenTheHostEnds) {
    auto server = ListenEnet({"127.0.0.1", 0});
    auto client = OpenEnet();
    ASSERT_TRUE(server && client);
    Closing atServer;
    Counting atClient;
    auto serve = [&](double seconds, bool withClient) {
        for (double end = WallSeconds() + seconds; WallSeconds() < end;) {
            server->Service(0, atServer);
            if (withClient) client->Service(0, atClient);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    auto peer = client->Connect(server->LocalAddress());
    ASSERT_TRUE(peer);
    serve(0.3, true);
    ASSERT_EQ(atClient.connected, 1);
    const std::vector<uint8_t> last(64, 7);
    ASSERT_TRUE(client->Send(*peer, Channel::Reliable, last));
    client->Disconnect(*peer);
    client.reset();
    serve(0.5, false);
    ASSERT_EQ(atServer.reasons.size(), 1u) << "the server never heard the client go";
    EXPECT_EQ(atServer.reasons[0], CloseReason::Closed);
}

// A UDP port on loopback: bound and kept (a server that never answers), or bound and let go
// (nothing listens there).
uint16_t UdpPort(bool keep, int& fd) {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    if (!keep) {
        close(fd);
        fd = -1;
    }
    return ntohs(a.sin_port);
}

// A connect that finds nothing listening, or a listener that never answers, is left to the
// transport's time-out: the game reports an unreachable server by that silence, with its address.
TEST(EnetLoopback, AConnectToAPortNobodyAnswersIsLeftToTheTimeOut) {
    struct Case {
        const char* what;
        bool listening;  // a process holds the port (and never answers)
    };
    for (const Case& c : {Case{"nothing listens", false}, Case{"a silent listener", true}}) {
        SCOPED_TRACE(c.what);
        int fd = -1;
        uint16_t port = UdpPort(c.listening, fd);
        auto client = OpenEnet();
        ASSERT_TRUE(client);
        Closing atClient;
        ASSERT_TRUE(client->Connect({"127.0.0.1", port}));
        for (double end = WallSeconds() + 1.0; WallSeconds() < end && atClient.reasons.empty();) {
            client->Service(0, atClient);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(atClient.reasons.empty()) << "closed before its time-out";
        if (fd >= 0) close(fd);
    }
}

// A server process killed mid-connection (no goodbye): its machine answers the client's next
// datagram with "port unreachable", so the client hears it within a ping or two, not after the
// ten-second time-out (a silent link, above, still waits for it).
TEST(EnetLoopback, AServerProcessKilledMidConnectionIsHeardWithinASecond) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto server = ListenEnet({"127.0.0.1", 0});
        uint16_t port = server ? server->LocalAddress().port : 0;
        [[maybe_unused]] ssize_t n = write(ready[1], &port, sizeof port);
        Counting atServer;
        for (;;) server->Service(0, atServer, 5);
    }
    uint16_t port = 0;
    ASSERT_EQ(read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(ready[0]);
    close(ready[1]);
    ASSERT_NE(port, 0);
    auto client = OpenEnet();
    Closing atClient;
    ASSERT_TRUE(client->Connect({"127.0.0.1", port}));
    auto serveUntil = [&](double seconds, const std::function<bool()>& done) {
        for (double end = WallSeconds() + seconds; WallSeconds() < end && !done();) {
            client->Service(0, atClient);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    serveUntil(2, [&] { return atClient.connected == 1; });
    ASSERT_EQ(atClient.connected, 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    double killed = WallSeconds();
    serveUntil(3, [&] { return !atClient.reasons.empty(); });
    ASSERT_EQ(atClient.reasons.size(), 1u);
    EXPECT_EQ(atClient.reasons[0], CloseReason::Refused);
    EXPECT_LT(WallSeconds() - killed, 1.5);
}

}  // namespace
}  // namespace net
