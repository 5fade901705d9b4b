// A crewfall-server stopped with SIGTERM tells its clients so: a player in a room with held seats
// hears "ServerStopping" at once, keeps no ticket to rejoin a room that is gone, and the process
// ends in order. One killed with SIGKILL says nothing, but its machine answers that nothing listens
// on its ports any more: the player hears "ServerGone" as soon, and holds no ticket either.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

#include "net/client/RoomClient.h"
#include "net/transport/EnetTransport.h"
#include "tests/net/server/ChildProcess.h"

namespace net {
namespace {

using testing::ChildProcess;
using testing::FreePort;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST(StoppingServer, ClientsHearItAtOnceAndKeepNoTicket) {
    struct Case {
        int signal;
        DisconnectCause inRoom, inLobby;
    };
    for (const Case& c : {Case{SIGTERM, DisconnectCause::ServerStopping, DisconnectCause::ServerStopping},
                          Case{SIGKILL, DisconnectCause::ServerGone, DisconnectCause::ConnectionLost}}) {
        SCOPED_TRACE(strsignal(c.signal));
        uint16_t nameServerPort = FreePort(SOCK_DGRAM);
        uint16_t masterPort = FreePort(SOCK_DGRAM);
        ChildProcess server({CREWFALL_SERVER_BINARY, "--host", "127.0.0.1", "--port",
                             std::to_string(nameServerPort), "--regions",
                             "local:" + std::to_string(masterPort), "--log-level", "warning"});
        RoomClient host(OpenEnet(), 1), lobby(OpenEnet(), 2);
        std::vector<RoomClient*> clients{&host, &lobby};
        auto runUntil = [&](const std::function<bool()>& done, double seconds) {
            double end = WallSeconds() + seconds;
            while (!done() && WallSeconds() < end) {
                for (RoomClient* c : clients)
                    c->Service(WallSeconds());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        AppSettings settings;
        settings.appVersion = "1";
        settings.nameServer = {"127.0.0.1", nameServerPort};
        settings.fixedRegion = "local";
        for (RoomClient* c : clients) {
            // The process may still be starting: try again until its name server answers.
            for (int attempt = 0; attempt < 20 && c->State() != ClientState::ConnectedToMaster; ++attempt) {
                if (c->State() == ClientState::Disconnected) c->Connect(settings);
                runUntil([&] { return c->State() == ClientState::ConnectedToMaster || !c->IsConnected(); },
                         0.5);
            }
            ASSERT_EQ(c->State(), ClientState::ConnectedToMaster);
        }
        RoomOptions held;
        held.playerTtlMs = 30'000;
        host.CreateRoom("ALPHA", held);
        ASSERT_TRUE(runUntil([&] { return host.InRoom() && host.Rejoin().has_value(); }, 5));

        std::vector<DisconnectCause> causes(2, DisconnectCause::None);
        bool rejoinFailed = false;
        host.Callbacks().onDisconnected = [&](DisconnectCause c) { causes[0] = c; };
        host.Callbacks().onRejoinFailed = [&](ErrorCode, const std::string&) { rejoinFailed = true; };
        lobby.Callbacks().onDisconnected = [&](DisconnectCause c) { causes[1] = c; };
        ::kill(server.Pid(), c.signal);
        double stopped = WallSeconds();
        ASSERT_TRUE(runUntil(
            [&] { return causes[0] != DisconnectCause::None && causes[1] != DisconnectCause::None; }, 3));
        double heard = WallSeconds() - stopped;
        EXPECT_EQ(causes[0], c.inRoom) << DisconnectCauseName(causes[0]);
        EXPECT_EQ(causes[1], c.inLobby) << DisconnectCauseName(causes[1]);
        // A link timeout takes 5 s at the least; the goodbye comes with the stop, the refusal with the
        // first datagram after the kill.
        EXPECT_LT(heard, 2.0);
        EXPECT_FALSE(host.Rejoin().has_value()) << "no seat is held in a room that is gone";
        EXPECT_FALSE(host.RejoinRoom());
        EXPECT_FALSE(rejoinFailed);
        std::optional<int> code = server.WaitExit(5);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, c.signal == SIGTERM ? 0 : 128 + SIGKILL);
    }
}

}  // namespace
}  // namespace net
