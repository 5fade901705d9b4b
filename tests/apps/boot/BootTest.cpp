// Every scene of the shipped game booted as a player reaches it, from the one machine declaration:
// the main menu with its settings, accessibility and store opened, automatic online play into a
// match with bots, the campaign, the connection-lost screen after the room server dies, and a
// data folder whose save cannot be used. A part that asks for a provider nobody installed says
// "Nothing provides ..." in the log, and any such line (or a warning that a configured part is
// missing) fails the boot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/ui/MenuWindows.h"
#include "tests/apps/match/Processes.h"
#include "tests/support/HeadlessApp.h"

namespace crewfall::test {
namespace {

namespace fs = std::filesystem;

// The wiring faults a boot must never log.
bool IsWiringFault(const std::string& line) {
    return line.find("Nothing provides") != std::string::npos ||
           line.find("is missing") != std::string::npos || line.find("goes without") != std::string::npos;
}

class Boot {
public:
    Boot(const std::string& name, AppOptions options) : dir_(fs::temp_directory_path() / ("crewfall-boot-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        options.headless = true;
        options.dataDir = (dir_ / "data").string();
        options.configDir = (dir_ / "config").string();
        options.logLevel = "warning";
        app_ = std::make_unique<CrewfallApp>(options);
        app_->onWorldCreated.Add([this](engine::World& world) {
            world.Logger().OnLine.Add([this](engine::LogLevel level, const std::string& line) {
                if (level >= engine::LogLevel::Warning) warnings_.push_back(line);
            });
        });
    }
    ~Boot() {
        if (booted_) {
            engine::World::Scope scope(World());
            World().Quit();
        }
        app_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& Dir() const { return dir_; }
    bool Start() { return booted_ = app_->Boot(); }
    engine::World& World() { return app_->GetWorld(); }
    std::string Scene() {
        engine::Scene* s = World().Scenes().GetActiveScene();
        return s ? s->Name() : std::string();
    }
    void Step() {
        engine::World::Scope scope(World());
        World().Frame(1.f / 60.f);
        // Online machines pace their room traffic to the wall clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool RunUntil(const std::function<bool()>& done, double realSeconds) {
        return RunForRealUntil(done, realSeconds, [this] { Step(); });
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) Step();
    }
    // A person's click on the named button, once it is on screen.
    bool Click(const std::string& name) {
        if (!RunUntil([&] { return OnScreenButton(World(), name) != nullptr; }, 10)) return false;
        ClickOnScreen(World(), *OnScreenButton(World(), name), [this] { Step(); });
        return true;
    }
    // The wiring faults logged so far, one a line.
    std::string Faults() const {
        std::string out;
        for (const std::string& line : warnings_)
            if (IsWiringFault(line)) out += line + "\n";
        return out;
    }
    std::string Warnings() const {
        std::string out;
        for (const std::string& line : warnings_) out += line + "\n";
        return out;
    }

private:
    fs::path dir_;
    std::unique_ptr<CrewfallApp> app_;
    std::vector<std::string> warnings_;
    bool booted_ = false;
};

#define EXPECT_WIRED(boot) EXPECT_EQ((boot).Faults(), "") << "every warning:\n" << (boot).Warnings()

game::LevelManager* Level(Boot& b) {
    return game::LevelManager::Instance(b.World());
}

TEST(ShippedGameBoot, MainMenuWithSettingsAccessibilityAndStore) {
    Boot b("menu", AppOptions{});
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(b.RunUntil([&] { return b.Scene() == "MainMenu"; }, 20)) << b.Scene();
    for (const char* button : {"Settings Button", "Accessibility", "Back", "Back", "Store Button", "Colours Tab",
                               "Hats Tab", "Back"})
        ASSERT_TRUE(b.Click(button)) << button << "\n" << b.Warnings();
    b.Run(30);
    EXPECT_WIRED(b);
}

// Into a match with bots, as the player's automatic play and as a simulator host; the player's
// recording of it is then watched in the replay viewer.
TEST(ShippedGameBoot, OnlineLobbyIntoAMatchWithBotsThenItsReplay) {
    const fs::path recording = fs::temp_directory_path() / ("crewfall-boot-" + std::to_string(::getpid()) + ".cfr");
    for (bool simHost : {false, true}) {
        SCOPED_TRACE(simHost ? "simulator host" : "automatic play");
        AppOptions o;
        o.automatic = true;
        o.botFillWait = 0.5;
        o.simHost = simHost;
        o.presentationKit = !simHost;
        if (!simHost) o.record = recording.string();
        Boot b(simHost ? "simhost" : "online", o);
        ASSERT_TRUE(b.Start());
        ASSERT_TRUE(b.RunUntil([&] { return b.Scene() == "Lobby" && Level(b); }, 20)) << b.Scene();
        ASSERT_TRUE(b.RunUntil(
            [&] {
                game::LevelManager* level = Level(b);
                game::NetworkManager* network = game::NetworkManager::Instance(b.World());
                if (!level || level->GameMode() != game::gameMode::Multiplayer || !network) return false;
                for (game::NetworkedPlayerBase* p : network->PlayerInstances())
                    if (p->IsBot()) return true;
                return false;
            },
            40))
            << b.Scene() << "\n" << b.Warnings();
        b.Run(120);
        EXPECT_WIRED(b);
    }
    AppOptions o;
    o.replay = recording.string();
    Boot viewer("replay", o);
    ASSERT_TRUE(viewer.Start());
    viewer.Run(60);
    EXPECT_EQ(viewer.Scene(), "ReplayView");
    EXPECT_WIRED(viewer);
    fs::remove(recording);
}

// The campaign as --campaign 1 and as the play scene opened offline (--scene Station).
TEST(ShippedGameBoot, CampaignLevel) {
    for (bool byScene : {false, true}) {
        SCOPED_TRACE(byScene ? "--scene Station" : "--campaign 1");
        AppOptions o;
        if (byScene)
            o.scene = "Station";
        else
            o.campaignLevel = 1;
        Boot b(byScene ? "campaign-scene" : "campaign", o);
        ASSERT_TRUE(b.Start());
        ASSERT_TRUE(b.RunUntil([&] { return Level(b) != nullptr && b.Scene() == "Station"; }, 20)) << b.Scene();
        b.Run(240);
        EXPECT_EQ(Level(b)->GameMode(), game::gameMode::Campaing);
        EXPECT_WIRED(b);
    }
}

TEST(ShippedGameBoot, ConnectionLostWhenTheRoomServerDies) {
    const int port = FreeUdpPort();
    int region = FreeUdpPort();
    while (region == port) region = FreeUdpPort();
    AppOptions o;
    o.automatic = true;
    o.botFillWait = -1;
    o.server = "127.0.0.1:" + std::to_string(port);
    o.region = "local";
    Boot b("lost", o);
    auto server = std::make_unique<Process>(
        CREWFALL_SERVER_BINARY,
        std::vector<std::string>{"--host", "127.0.0.1", "--port", std::to_string(port), "--regions",
                                 "local:" + std::to_string(region)},
        (b.Dir() / "server.log").string());
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(b.RunUntil([&] { return b.Scene() == "Lobby" && Level(b); }, 20)) << b.Scene();
    server.reset();  // the room service goes away under the player
    ASSERT_TRUE(b.RunUntil([&] { return b.Scene() == "ConnectionLost"; }, 60)) << b.Scene();
    b.Run(60);
    EXPECT_WIRED(b);
}

// Two room-service processes sharing their region's lobby through Redis; the player's room (or its
// online menu's lobby) is on the first, which is killed. Played by hand, the game lands in the
// online menu on the second's lobby and says what happened; in automatic play it finds a room
// there and walks into its lobby.
TEST(ShippedGameBoot, BackInTheLobbyOfAnotherServerWhenTheMatchServerDies) {
    const std::string redisProgram = fs::exists("/usr/bin/redis-server") ? "/usr/bin/redis-server" : "";
    if (redisProgram.empty()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
    struct Case {
        const char* what;
        bool automatic;
        bool inRoom;
    };
    for (const Case& c : {Case{"a room played by hand", false, true}, Case{"the online menu", false, false},
                          Case{"automatic play", true, true}}) {
        SCOPED_TRACE(c.what);
        const bool automatic = c.automatic;
        const int redisPort = FreeTcpPort();
        std::vector<int> ports;
        while (ports.size() < 4) {
            int p = FreeUdpPort();
            if (p != redisPort && std::find(ports.begin(), ports.end(), p) == ports.end()) ports.push_back(p);
        }
        AppOptions o;
        o.automatic = automatic;
        o.botFillWait = -1;
        o.server = "127.0.0.1:" + std::to_string(ports[0]);
        o.region = "local";
        Boot b(automatic ? "moved-auto" : c.inRoom ? "moved" : "moved-menu", o);
        Process redis(
            redisProgram,
            {"--port", std::to_string(redisPort), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no"},
            (b.Dir() / "redis.log").string());
        ASSERT_TRUE(redis.WaitFor("Ready to accept connections", 10)) << redis.Output();
        auto server = [&](int nameServer, int master, const std::string& name) {
            return std::make_unique<Process>(
                CREWFALL_SERVER_BINARY,
                std::vector<std::string>{"--host", "127.0.0.1", "--port", std::to_string(nameServer),
                                         "--regions", "local:" + std::to_string(master), "--redis",
                                         "127.0.0.1:" + std::to_string(redisPort), "--directory-ttl", "2"},
                (b.Dir() / (name + ".log")).string());
        };
        auto first = server(ports[0], ports[1], "first");
        auto second = server(ports[2], ports[3], "second");
        ASSERT_TRUE(first->WaitFor("serving", 10) && second->WaitFor("serving", 10)) << first->Output();
        ASSERT_TRUE(b.Start());
        if (!automatic) {
            ASSERT_TRUE(b.RunUntil([&] { return b.Scene() == "MainMenu"; }, 20)) << b.Scene();
            ASSERT_TRUE(b.Click("Online Button"));
            ASSERT_TRUE(b.Click("Create room Button"));
            if (c.inRoom) { ASSERT_TRUE(b.Click("Confirm")); }
        }
        if (c.inRoom) { ASSERT_TRUE(b.RunUntil([&] { return b.Scene() == "Lobby" && Level(b); }, 20)) << b.Scene(); }
        game::NetworkManager* network = game::NetworkManager::Instance(b.World());
        ASSERT_NE(network, nullptr);
        // The room's server lists the region's lobbies as the game joins; the second may take a
        // directory round to be among them.
        ASSERT_TRUE(b.RunUntil([&] { return network->Client().RegionLobbies().size() == 2; }, 15));
        ASSERT_EQ(network->Client().InRoom(), c.inRoom) << b.Scene();
        first->Kill();  // the room's server dies under the player
        const std::string survivor = "127.0.0.1:" + std::to_string(ports[3]);
        if (automatic) {
            ASSERT_TRUE(b.RunUntil(
                [&] {
                    network = game::NetworkManager::Instance(b.World());
                    return network && network->Client().MovedToAnotherProcess() &&
                           network->Client().InRoom() && b.Scene() == "Lobby" && Level(b);
                },
                30))
                << b.Scene() << " " << (network ? net::ClientStateName(network->Client().State()) : "-")
                << " " << (network && network->Client().MovedToAnotherProcess()) << "\n"
                << b.Warnings();
        } else {
            game::ui::MessagesManager* box = nullptr;
            ASSERT_TRUE(b.RunUntil(
                [&] {
                    box = game::ui::MessagesManager::Instance(b.World());
                    return b.Scene() == "MainMenu" && box && box->Showing();
                },
                30))
                << b.Scene() << "\n"
                << b.Warnings();
            const std::string told = std::string(c.inRoom ? ", and the match with it" : "") +
                                     ". You are back in the local lobby, on another server (" + survivor + ").";
            EXPECT_NE(box->Message().find(told), std::string::npos) << box->Message();
            network = game::NetworkManager::Instance(b.World());
            ASSERT_NE(network, nullptr);
            EXPECT_TRUE(b.RunUntil([&] { return network->Client().InLobby(); }, 5));
            EXPECT_EQ(network->Client().ServerAddress(), survivor);
        }
        EXPECT_NE(b.Warnings().find("Moved to the local lobby on " + survivor), std::string::npos)
            << b.Warnings();
        b.Run(30);
        EXPECT_WIRED(b);
    }
}

TEST(ShippedGameBoot, DataFolderWhoseSaveCannotBeUsed) {
    Boot b("badsave", AppOptions{});
    {
        std::ofstream bad(b.Dir() / "data" / "company.dat", std::ios::binary);
        bad << "\x01\x02 not a save at all";
    }
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(b.RunUntil([&] { return b.Scene() == "MainMenu"; }, 20)) << b.Scene();
    b.Run(60);
    EXPECT_WIRED(b);
}

}  // namespace
}  // namespace crewfall::test
