// The whole game over a real network on loopback: a room server process and two headless game
// processes in automatic mode join one room, both characters spawn in the lobby, the host starts
// the match and the play scene opens on both.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/apps/match/Processes.h"

namespace crewfall::test {
namespace {

namespace fs = std::filesystem;

struct Loopback {
    Loopback() {
        dir = fs::temp_directory_path() / ("crewfall-whole-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        port = FreeUdpPort();
        int region = FreeUdpPort();
        while (region == port)
            region = FreeUdpPort();
        server = std::make_unique<Process>(
            CREWFALL_SERVER_BINARY,
            std::vector<std::string>{"--host", "127.0.0.1", "--port", std::to_string(port), "--regions",
                                     "local:" + std::to_string(region), "--log-level", "info"},
            (dir / "server.log").string());
    }
    ~Loopback() {
        server.reset();
        // CREWFALL_KEEP_LOGS keeps the processes' logs for a look after a failure.
        if (std::getenv("CREWFALL_KEEP_LOGS")) return;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    fs::path dir;
    int port = 0;
    std::unique_ptr<Process> server;
};

// Runs two clients of `binary` with the given extra arguments; checks the room, the spawns and
// the match start on both.
void PlayTwoClients(Loopback& net, const std::string& binary, std::vector<std::string> extra) {
    ASSERT_TRUE(net.server->WaitFor("serving", 10)) << net.server->Output();
    auto args = [&](const std::string& name, int frames) {
        std::vector<std::string> a = extra;
        for (std::string s :
             std::vector<std::string>{"--server", net.Address(), "--auto", "--frames", std::to_string(frames),
                                      "--config-dir", (net.dir / name).string()})
            a.push_back(s);
        return a;
    };
    Process host(binary, args("host", 660), (net.dir / "host.log").string());
    ASSERT_TRUE(host.Started());
    // The second machine starts once the first has its room, so it joins rather than creates.
    ASSERT_TRUE(host.WaitFor("Joined room", 20)) << host.Output();
    Process guest(binary, args("guest", 540), (net.dir / "guest.log").string());
    ASSERT_TRUE(guest.Started());

    ASSERT_TRUE(guest.WaitFor("Local character: ", 20)) << guest.Output();
    EXPECT_TRUE(host.WaitFor("Match controller ready in Lobby (Lobby)", 5)) << host.Output();
    EXPECT_EQ(host.Count("Spawning at crewmate point: "), 2) << host.Output();
    EXPECT_TRUE(guest.WaitFor("Countdown started", 20)) << guest.Output();
    EXPECT_TRUE(host.WaitFor("Match controller ready in Station (Multiplayer)", 20)) << host.Output();
    EXPECT_TRUE(guest.WaitFor("Match controller ready in Station (Multiplayer)", 20)) << guest.Output();
    // In the play scene every machine asks again and spawns; the host adds the room's bots.
    EXPECT_TRUE(guest.WaitFor("Local character: ", 10, 2)) << guest.Output();
    EXPECT_TRUE(host.WaitFor("Spawning at impostor point: ", 10)) << host.Output();
    EXPECT_EQ(host.Wait(40), 0) << host.Output();
    EXPECT_EQ(guest.Wait(40), 0) << guest.Output();
    EXPECT_EQ(host.Count("Disconnected: ConnectionLost"), 0);
}

TEST(WholeProcess, TwoHeadlessGamesJoinSpawnAndStartAMatch) {
    Loopback net;
    PlayTwoClients(net, CREWFALL_GAME_BINARY, {"--headless"});
}

// Leaving and dying: a game that quits (SIGTERM, as the window's close and the menus' exit end
// it) says goodbye, so the room frees its seat at once; a game that is killed says nothing, and
// the room holds its seat for the player's time to live.
TEST(WholeProcess, AGameThatQuitsLeavesTheRoomAtOnceAndAKilledOneKeepsItsSeat) {
    Loopback net;
    ASSERT_TRUE(net.server->WaitFor("serving", 10)) << net.server->Output();
    auto args = [&](const std::string& name) {
        return std::vector<std::string>{"--headless", "--server",     net.Address(),
                                        "--auto",     "--config-dir", (net.dir / name).string()};
    };
    Process host(CREWFALL_GAME_BINARY, args("host"), (net.dir / "host.log").string());
    ASSERT_TRUE(host.WaitFor("Joined room", 20)) << host.Output();
    Process quitter(CREWFALL_GAME_BINARY, args("quitter"), (net.dir / "quitter.log").string());
    ASSERT_TRUE(quitter.WaitFor("Local character: ", 20)) << quitter.Output();
    Process killed(CREWFALL_GAME_BINARY, args("killed"), (net.dir / "killed.log").string());
    ASSERT_TRUE(killed.WaitFor("Local character: ", 20)) << killed.Output();
    ASSERT_EQ(host.Count("OnPlayerLeftRoom()"), 0);

    quitter.Stop();
    EXPECT_EQ(quitter.Wait(1), 0) << quitter.Output();
    EXPECT_TRUE(host.WaitFor("OnPlayerLeftRoom()", 2)) << host.Output();
    EXPECT_TRUE(net.server->WaitFor("(player 2) left", 1)) << net.server->Output();

    killed.Kill();
    EXPECT_TRUE(net.server->WaitFor("(player 3) dropped; its seat is held for 30 s", 20)) << net.server->Output();
    EXPECT_EQ(host.Count("OnPlayerLeftRoom()"), 1) << "the killed game's seat is held";
    EXPECT_EQ(net.server->Count("dropped; its seat is held"), 1) << net.server->Output();
}

TEST(WholeProcess, FourGamesStartedAtOnceAllFindRoomsAndAStaleRegionStillConnects) {
    Loopback net;
    ASSERT_TRUE(net.server->WaitFor("serving", 10)) << net.server->Output();
    // The last machine remembers a region this room service does not offer.
    fs::create_directories(net.dir / "p3");
    {
        std::ofstream prefs(net.dir / "p3" / "preferences.json");
        prefs << R"({"PreferedNetworkRegion2": {"s": "atlantis"}})";
    }
    std::vector<std::unique_ptr<Process>> games;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "p" + std::to_string(i);
        games.push_back(std::make_unique<Process>(
            CREWFALL_GAME_BINARY,
            std::vector<std::string>{"--headless", "--server", net.Address(), "--auto", "--frames", "480",
                                     "--config-dir", (net.dir / name).string(), "--data-dir",
                                     (net.dir / name).string()},
            (net.dir / (name + ".log")).string()));
        ASSERT_TRUE(games.back()->Started());
    }
    for (auto& game : games) {
        EXPECT_TRUE(game->WaitFor("Joined room", 30)) << game->Output();
        EXPECT_TRUE(game->WaitFor("Match controller ready in Lobby (Lobby)", 15)) << game->Output();
    }
    EXPECT_TRUE(games[3]->WaitFor("is no longer offered", 1)) << games[3]->Output();
    for (auto& game : games) EXPECT_EQ(game->Wait(40), 0) << game->Output();
}

}  // namespace
}  // namespace crewfall::test
