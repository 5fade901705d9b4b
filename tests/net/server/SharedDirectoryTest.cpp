// Two crewfall-server processes sharing one lobby through a private redis-server: a room made on
// one is listed and joined through the other, join-random fills rooms on both, and when a process
// is killed its rooms leave the lobby within the time to live while joins go to the survivor; when
// Redis itself goes, new rooms are refused with the reason and the health check says why.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include <httplib.h>

#include "net/client/RoomClient.h"
#include "net/server/RedisLink.h"
#include "net/transport/EnetTransport.h"
#include "tests/net/server/ChildProcess.h"

namespace net {
namespace {

using testing::ChildProcess;
using testing::FreePort;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kTtl = 2;  // the servers' --directory-ttl

struct ServerProcess {
    uint16_t nameServerPort = FreePort(SOCK_DGRAM);
    uint16_t masterPort = FreePort(SOCK_DGRAM);
    uint16_t metricsPort = FreePort(SOCK_STREAM);
    ChildProcess process;
    void Start(uint16_t redisPort) {
        process.Start({CREWFALL_SERVER_BINARY, "--host", "127.0.0.1", "--port", std::to_string(nameServerPort),
                       "--regions", "local:" + std::to_string(masterPort), "--redis",
                       "127.0.0.1:" + std::to_string(redisPort), "--directory-ttl", std::to_string(kTtl),
                       "--metrics-port", std::to_string(metricsPort), "--log-level", "warning"});
    }
};

class SharedDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        std::string redis = testing::FindProgram({"/usr/bin/redis-server", "/usr/local/bin/redis-server"});
        if (redis.empty())
            GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it): the shared room "
                            "directory is not tested";
        redisPort_ = FreePort(SOCK_STREAM);
        redis_.Start({redis, "--port", std::to_string(redisPort_), "--bind", "127.0.0.1", "--save", "",
                      "--appendonly", "no", "--loglevel", "warning"});
        RedisLink link("127.0.0.1", redisPort_);
        double end = WallSeconds() + 5;
        while (!link.Command({"PING"}).ok && WallSeconds() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(link.Command({"PING"}).ok) << "the private redis-server did not start: " << link.LastError();
        a_.Start(redisPort_);
        b_.Start(redisPort_);
    }

    std::unique_ptr<RoomClient> Client(const ServerProcess& server, const std::string& nickname) {
        auto client = std::make_unique<RoomClient>(OpenEnet(), ++seed_);
        AppSettings settings;
        settings.appVersion = "1";
        settings.nameServer = {"127.0.0.1", server.nameServerPort};
        settings.fixedRegion = "local";
        settings.nickname = nickname;
        // The process may still be starting: try again until its name server answers.
        double end = WallSeconds() + 5;
        while (WallSeconds() < end) {
            client->Connect(settings);
            double tryEnd = WallSeconds() + 0.5;
            while (client->State() != ClientState::ConnectedToMaster && client->IsConnected() &&
                   WallSeconds() < tryEnd) {
                client->Service(WallSeconds());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (client->State() == ClientState::ConnectedToMaster) break;
            client->Disconnect();
        }
        clients_.push_back(client.get());
        return client;
    }

    // Services every client until `done` or the time is up; true when done.
    bool RunUntil(const std::function<bool()>& done, double seconds = 5) {
        double end = WallSeconds() + seconds;
        while (!done() && WallSeconds() < end) {
            for (RoomClient* c : clients_)
                c->Service(WallSeconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    static bool Lists(const RoomClient& c, const std::string& room) {
        auto it = c.RoomList().find(room);
        return it != c.RoomList().end() && !it->second.removed;
    }

    // Until the client has heard of `n` lobbies in its region (processes that started a moment
    // apart list each other from their next round; the client asks again every 10 s).
    bool KnowsLobbies(const RoomClient& c, size_t n) {
        return RunUntil([&] { return c.RegionLobbies().size() == n; }, 12);
    }

    uint16_t redisPort_ = 0;
    ChildProcess redis_;
    ServerProcess a_, b_;
    std::vector<RoomClient*> clients_;
    uint64_t seed_ = 0;
};

TEST_F(SharedDirectory, RoomsOfBothProcessesShareOneLobbyAndADeadProcessLeavesIt) {
    RoomOptions pair;
    pair.maxPlayers = 2;

    // A room made on A is listed in B's lobby and joined through B's master.
    auto ann = Client(a_, "ann");
    auto bob = Client(b_, "bob");
    ASSERT_EQ(ann->State(), ClientState::ConnectedToMaster);
    ASSERT_EQ(bob->State(), ClientState::ConnectedToMaster);
    ann->CreateRoom("ALPHA", pair);
    ASSERT_TRUE(RunUntil([&] { return ann->InRoom(); }));
    bob->JoinLobby();
    ASSERT_TRUE(RunUntil([&] { return Lists(*bob, "ALPHA"); })) << "B's lobby never listed A's room";
    bool annSawBob = false;
    ann->Callbacks().onPlayerEntered = [&](const RoomPlayer&) { annSawBob = true; };
    bob->JoinRoom("ALPHA");
    ASSERT_TRUE(RunUntil([&] { return bob->InRoom() && annSawBob; }));
    EXPECT_EQ(bob->CurrentRoom()->players.size(), 2u);

    // Join-random from A finds the room with space on B, once B's room is listed (ALPHA is full).
    auto cat = Client(b_, "cat");
    cat->CreateRoom("BETA", pair);
    ASSERT_TRUE(RunUntil([&] { return cat->InRoom(); }));
    auto dan = Client(a_, "dan");
    dan->JoinLobby();
    ASSERT_TRUE(RunUntil([&] {
        auto alpha = dan->RoomList().find("ALPHA");
        return Lists(*dan, "BETA") && alpha != dan->RoomList().end() && alpha->second.playerCount == 2;
    }));
    dan->JoinRandomRoom();
    ASSERT_TRUE(RunUntil([&] { return dan->InRoom(); }));
    EXPECT_EQ(dan->CurrentRoom()->name, "BETA");

    // A dies without a word: its rooms leave B's lobby within the time to live.
    auto eve = Client(b_, "eve");
    eve->JoinLobby();
    ASSERT_TRUE(RunUntil([&] { return Lists(*eve, "ALPHA") && Lists(*eve, "BETA"); }));
    a_.process.Kill(SIGKILL);
    double killed = WallSeconds();
    ASSERT_TRUE(RunUntil([&] { return !Lists(*eve, "ALPHA"); }, kTtl + 3));
    EXPECT_LT(WallSeconds() - killed, kTtl + 1.0) << "A's room stayed listed past the time to live";
    EXPECT_TRUE(Lists(*eve, "BETA"));

    // Joins no longer go to A: its room is unknown, and join-random lands on B.
    std::optional<ErrorCode> refused;
    eve->Callbacks().onJoinRoomFailed = [&](ErrorCode code, const std::string&) { refused = code; };
    eve->JoinRoom("ALPHA");
    ASSERT_TRUE(RunUntil([&] { return refused.has_value(); }));
    EXPECT_EQ(*refused, ErrorCode::RoomNotFound);
    eve->CreateRoom("GAMMA", pair);
    ASSERT_TRUE(RunUntil([&] { return eve->InRoom(); }));
    auto fay = Client(b_, "fay");
    fay->JoinRandomRoom();
    ASSERT_TRUE(RunUntil([&] { return fay->InRoom(); }));
    EXPECT_EQ(fay->CurrentRoom()->name, "GAMMA");
}

// The players of a killed process, in its room or in its lobby, go by themselves to the lobby of the
// process that is left, and play on there.
TEST_F(SharedDirectory, PlayersOfAKilledProcessMoveToTheLobbyOfTheOther) {
    RoomOptions held;
    held.maxPlayers = 4;
    held.playerTtlMs = 30'000;
    auto ann = Client(a_, "ann");
    ann->CreateRoom("ALPHA", held);
    ASSERT_TRUE(RunUntil([&] { return ann->InRoom(); }));
    auto bob = Client(b_, "bob");  // through B's master into A's room
    bob->JoinLobby();
    ASSERT_TRUE(RunUntil([&] { return Lists(*bob, "ALPHA"); }));
    bob->JoinRoom("ALPHA");
    auto cat = Client(a_, "cat");  // in A's lobby
    cat->JoinLobby();
    ASSERT_TRUE(RunUntil([&] { return bob->InRoom() && cat->InLobby(); }));
    std::vector<RoomClient*> players{ann.get(), bob.get(), cat.get()};
    for (RoomClient* c : players)
        ASSERT_TRUE(KnowsLobbies(*c, 2)) << c->Settings().nickname;
    ASSERT_TRUE(ann->Rejoin().has_value());

    std::vector<std::optional<DisconnectCause>> moved(players.size()), lost(players.size());
    std::vector<double> movedAt(players.size(), 0);
    for (size_t i = 0; i < players.size(); ++i) {
        players[i]->Callbacks().onMovedToAnotherProcess = [&, i](DisconnectCause c) {
            moved[i] = c;
            movedAt[i] = WallSeconds();
        };
        players[i]->Callbacks().onDisconnected = [&, i](DisconnectCause c) { lost[i] = c; };
    }
    a_.process.Kill(SIGKILL);
    double killed = WallSeconds();
    ASSERT_TRUE(RunUntil(
        [&] {
            for (RoomClient* c : players)
                if (!c->InLobby()) return false;
            return true;
        },
        10))
        << "the players of a killed process did not reach the other's lobby";
    const std::string survivor = "127.0.0.1:" + std::to_string(b_.masterPort);
    const DisconnectCause expected[] = {DisconnectCause::ServerGone, DisconnectCause::ServerGone,
                                        DisconnectCause::ConnectionLost};
    for (size_t i = 0; i < players.size(); ++i) {
        SCOPED_TRACE(players[i]->Settings().nickname);
        ASSERT_TRUE(moved[i].has_value());
        EXPECT_EQ(*moved[i], expected[i]) << DisconnectCauseName(*moved[i]);
        EXPECT_FALSE(lost[i].has_value()) << "told of a loss it recovered from";
        EXPECT_TRUE(players[i]->MovedToAnotherProcess());
        EXPECT_EQ(players[i]->ServerAddress(), survivor);
        EXPECT_EQ(players[i]->CurrentRegion(), "local");
        EXPECT_FALSE(players[i]->Rejoin().has_value()) << "a seat in a room that is gone";
        EXPECT_LT(movedAt[i] - killed, 2.0);
    }
    // The dead room, still listed for a moment, is not joined (its server is gone); it leaves
    // their new lobby within the time to live, and they make and join a room there.
    std::optional<ErrorCode> refused;
    cat->Callbacks().onJoinRoomFailed = [&](ErrorCode code, const std::string&) { refused = code; };
    cat->JoinRoom("ALPHA");
    ASSERT_TRUE(
        RunUntil([&] { return refused.has_value() && cat->State() == ClientState::ConnectedToMaster; },
                 RoomClient::kGameConnectSeconds + 2));
    EXPECT_EQ(*refused, ErrorCode::RoomNotFound);
    ASSERT_TRUE(RunUntil([&] { return !Lists(*cat, "ALPHA"); }, kTtl + 3));
    ann->CreateRoom("AGAIN", held);
    ASSERT_TRUE(RunUntil([&] { return ann->InRoom(); }));
    bob->JoinRoom("AGAIN");
    ASSERT_TRUE(RunUntil([&] { return bob->InRoom(); }));
    EXPECT_EQ(bob->CurrentRoom()->players.size(), 2u);
    // Leaving the room goes back to the survivor's lobby, not to the dead one's.
    bob->LeaveRoom();
    ASSERT_TRUE(RunUntil([&] { return bob->State() == ClientState::ConnectedToMaster; }));
    EXPECT_EQ(bob->ServerAddress(), survivor);
}

// A process stopped in order says so to its players (in its room and in its lobby), and they go to
// the other's lobby as they would after a kill.
TEST_F(SharedDirectory, PlayersOfAStoppingProcessMoveToTheLobbyOfTheOther) {
    RoomOptions held;
    held.playerTtlMs = 30'000;
    auto ann = Client(a_, "ann");
    ann->CreateRoom("STOPPING", held);
    auto cat = Client(a_, "cat");
    cat->JoinLobby();
    ASSERT_TRUE(RunUntil([&] { return ann->InRoom() && cat->InLobby(); }));
    std::vector<RoomClient*> players{ann.get(), cat.get()};
    std::vector<std::optional<DisconnectCause>> moved(players.size());
    for (size_t i = 0; i < players.size(); ++i) {
        ASSERT_TRUE(KnowsLobbies(*players[i], 2));
        players[i]->Callbacks().onMovedToAnotherProcess = [&, i](DisconnectCause c) { moved[i] = c; };
    }
    // Signalled without waiting for it to end: the players read its goodbye while it lingers.
    ::kill(a_.process.Pid(), SIGTERM);
    ASSERT_TRUE(RunUntil([&] { return ann->InLobby() && cat->InLobby(); }, 5));
    for (size_t i = 0; i < players.size(); ++i) {
        ASSERT_TRUE(moved[i].has_value());
        EXPECT_EQ(*moved[i], DisconnectCause::ServerStopping) << DisconnectCauseName(*moved[i]);
        EXPECT_EQ(players[i]->ServerAddress(), "127.0.0.1:" + std::to_string(b_.masterPort));
    }
    EXPECT_FALSE(ann->Rejoin().has_value());
}

// A list that names lobbies that are gone or belong to another region sends the player nowhere:
// a master of another region is hung up on, and with no lobby of its own region left the player
// ends on the connection-lost path as before.
TEST_F(SharedDirectory, AStaleOrForeignLobbyListLeavesThePlayerDisconnected) {
    ServerProcess far;
    far.process.Start({CREWFALL_SERVER_BINARY, "--host", "127.0.0.1", "--port",
                       std::to_string(far.nameServerPort), "--regions",
                       "far:" + std::to_string(far.masterPort), "--log-level", "warning"});
    RedisLink link("127.0.0.1", redisPort_);
    const std::string later = std::to_string((static_cast<long long>(std::time(nullptr)) + 3600) * 1000);
    for (const auto& [ghost, port] :
         {std::pair{"ghost-far", far.masterPort}, {"ghost-dead", FreePort(SOCK_DGRAM)}}) {
        ASSERT_TRUE(link.Command({"ZADD", "crewfall:local:processes", later, ghost}).ok);
        ASSERT_TRUE(link.Command({"SET", std::string("crewfall:local:master:") + ghost,
                                  "127.0.0.1:" + std::to_string(port)})
                        .ok);
    }
    b_.process.Kill(SIGKILL);
    RunUntil([] { return false; }, kTtl + 0.5);  // B leaves the directory

    auto ann = Client(a_, "ann");
    RoomOptions held;
    held.playerTtlMs = 30'000;
    ann->CreateRoom("ALONE", held);
    ASSERT_TRUE(RunUntil([&] { return ann->InRoom(); }));
    ASSERT_TRUE(KnowsLobbies(*ann, 3));  // A's own and the two ghosts
    int masters = 0;
    std::optional<DisconnectCause> lost;
    ann->Callbacks().onConnectedToMaster = [&] { ++masters; };
    ann->Callbacks().onDisconnected = [&](DisconnectCause c) { lost = c; };
    a_.process.Kill(SIGKILL);
    ASSERT_TRUE(RunUntil([&] { return lost.has_value(); }, 15));
    EXPECT_EQ(*lost, DisconnectCause::ServerGone) << DisconnectCauseName(*lost);
    EXPECT_EQ(masters, 0) << "stayed with a master of another region";
    EXPECT_FALSE(ann->MovedToAnotherProcess());
    EXPECT_EQ(ann->State(), ClientState::Disconnected);
    EXPECT_FALSE(ann->Rejoin().has_value());
}

TEST_F(SharedDirectory, ANameTakenOnOneProcessIsRefusedOnTheOther) {
    auto ann = Client(a_, "ann");
    auto bob = Client(b_, "bob");
    ann->CreateRoom("SAME", {});
    ASSERT_TRUE(RunUntil([&] { return ann->InRoom(); }));
    // Straight after: B may not list it yet, but the name's claim in Redis already holds it.
    std::optional<ErrorCode> refused;
    bob->Callbacks().onCreateRoomFailed = [&](ErrorCode code, const std::string&) { refused = code; };
    bob->CreateRoom("SAME", {});
    ASSERT_TRUE(RunUntil([&] { return refused.has_value() || bob->InRoom(); }));
    ASSERT_TRUE(refused.has_value()) << "two processes both made room SAME";
    EXPECT_EQ(*refused, ErrorCode::RoomNameTaken);
}

TEST_F(SharedDirectory, WithoutRedisNewRoomsAreRefusedAndTheHealthCheckSaysWhy) {
    auto ann = Client(a_, "ann");
    ann->CreateRoom("BEFORE", {});
    ASSERT_TRUE(RunUntil([&] { return ann->InRoom(); }));
    httplib::Client http("127.0.0.1", a_.metricsPort);
    auto healthy = http.Get("/health");
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);

    redis_.Kill(SIGKILL);
    auto bob = Client(a_, "bob");
    std::optional<std::string> why;
    bob->Callbacks().onCreateRoomFailed = [&](ErrorCode code, const std::string& text) {
        why = text;
        EXPECT_EQ(code, ErrorCode::ServerFull);
    };
    bob->CreateRoom("AFTER", {});
    ASSERT_TRUE(RunUntil([&] { return why.has_value() || bob->InRoom(); }));
    ASSERT_TRUE(why.has_value()) << "a room was made with no way to claim its name";
    EXPECT_EQ(*why, "the room directory cannot be reached");
    // The room that exists plays on: its players are still in it.
    EXPECT_TRUE(ann->InRoom());
    std::optional<httplib::Result> health;
    ASSERT_TRUE(RunUntil([&] {
        health = http.Get("/health");
        return *health && (*health)->status == 503;
    }));
    EXPECT_EQ((*health)->body, "the room directory's Redis does not answer\n");
}

}  // namespace
}  // namespace net
