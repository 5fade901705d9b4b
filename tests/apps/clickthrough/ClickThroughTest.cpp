// Two headless game machines in this process, stepped in turn, played through their screens with
// pointer clicks on the real room server process: main menu → online → create room (the host) or
// join random (the guest) → the lobby → start → the match → the end panel → rematch, both back
// in the lobby together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/ui/MultiplayerEndPanel.h"
#include "game/ui/RoomSettingsUI.h"
#include "tests/apps/match/Processes.h"
#include "tests/support/HeadlessApp.h"

namespace crewfall::test {
namespace {

namespace fs = std::filesystem;

struct Machine {
    Machine(const fs::path& dir, const std::string& name, const std::string& server) {
        AppOptions o;
        o.headless = true;
        o.server = server;
        o.region = "local";
        o.dataDir = (dir / name / "data").string();
        o.configDir = (dir / name / "config").string();
        o.logLevel = "warning";
        app = std::make_unique<CrewfallApp>(o);
    }
    engine::World& World() { return app->GetWorld(); }
    std::string Scene() {
        engine::Scene* s = World().Scenes().GetActiveScene();
        return s ? s->Name() : std::string();
    }
    template <class T>
    T* Find() {
        engine::World::Scope scope(World());
        return World().FindObjectOfType<T>();
    }
    engine::Button* Button(const std::string& name) { return OnScreenButton(World(), name); }
    std::unique_ptr<CrewfallApp> app;
};

class ClickThrough : public ::testing::Test {
protected:
    ClickThrough() {
        dir = fs::temp_directory_path() / ("crewfall-click-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const int port = FreeUdpPort();
        int region = FreeUdpPort();
        while (region == port) region = FreeUdpPort();
        server = std::make_unique<Process>(
            CREWFALL_SERVER_BINARY,
            std::vector<std::string>{"--host", "127.0.0.1", "--port", std::to_string(port), "--regions",
                                     "local:" + std::to_string(region), "--log-level", "info"},
            (dir / "server.log").string());
        address = "127.0.0.1:" + std::to_string(port);
    }
    ~ClickThrough() override {
        for (Machine* m : {host.get(), guest.get()})
            if (m) {
                engine::World::Scope scope(m->World());
                m->World().Quit();
            }
        guest.reset();
        host.reset();
        server.reset();
        std::error_code ec;
        if (!std::getenv("CREWFALL_KEEP_LOGS")) fs::remove_all(dir, ec);
    }
    // One frame of each machine; a little real time passes too, as the server's clock runs on it.
    void Step() {
        for (Machine* m : {host.get(), guest.get()})
            if (m) {
                engine::World::Scope scope(m->World());
                m->World().Frame(1.f / 60.f);
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    bool RunUntil(const std::function<bool()>& done, double realSeconds) {
        return RunForRealUntil(done, realSeconds, [this] { Step(); });
    }
    // A person's click: the pointer moves onto the button, goes down and comes up.
    bool Click(Machine& m, const std::string& name) {
        if (!RunUntil([&] { return m.Button(name) != nullptr; }, 20)) return false;
        ClickOnScreen(m.World(), *m.Button(name), [this] { Step(); });
        return true;
    }

    fs::path dir;
    std::string address;
    std::unique_ptr<Process> server;
    std::unique_ptr<Machine> host, guest;
};

TEST_F(ClickThrough, TwoPlayersGoFromTheMainMenuThroughAMatchToTheRematch) {
    ASSERT_TRUE(server->WaitFor("serving", 10)) << server->Output();
    host = std::make_unique<Machine>(dir, "host", address);
    guest = std::make_unique<Machine>(dir, "guest", address);
    // Boot makes each machine's world and works inside it; there is no world to enter before.
    for (Machine* m : {host.get(), guest.get()}) ASSERT_TRUE(m->app->Boot());
    ASSERT_TRUE(RunUntil([&] { return host->Scene() == "MainMenu" && guest->Scene() == "MainMenu"; }, 20));

    // The host makes a room.
    ASSERT_TRUE(Click(*host, "Online Button"));
    ASSERT_TRUE(Click(*host, "Create room Button")) << "the online panel once connected";
    ASSERT_TRUE(Click(*host, "Confirm"));
    ASSERT_TRUE(RunUntil([&] { return host->Scene() == "Lobby" && host->Find<game::ui::RoomSettingsUI>(); }, 20))
        << host->Scene() << "\n" << server->Output();

    // The guest joins whatever room there is.
    ASSERT_TRUE(Click(*guest, "Online Button"));
    ASSERT_TRUE(Click(*guest, "Join random Button"));
    ASSERT_TRUE(RunUntil([&] { return guest->Scene() == "Lobby"; }, 20)) << server->Output();
    game::NetworkManager* hostNet = host->Find<game::NetworkManager>();
    ASSERT_NE(hostNet, nullptr);
    ASSERT_TRUE(RunUntil([&] { return hostNet->PlayerInstances().size() == 2; }, 20));

    // A short match: the host drags the time limit to its one minute, then starts.
    {
        engine::World::Scope scope(host->World());
        engine::Slider* limit = nullptr;
        for (engine::Slider* s : host->World().FindObjectsOfType<engine::Slider>())
            if (s->GetGameObject().Name() == "Time limit (min) Slider") limit = s;
        ASSERT_NE(limit, nullptr);
        limit->SetValue(1.f);
    }
    ASSERT_TRUE(Click(*host, "Start Match"));
    auto playing = [](Machine& m) {
        engine::World::Scope scope(m.World());
        game::LevelManager* level = game::LevelManager::Instance(m.World());
        return m.Scene() == "Station" && level && level->GameMode() == game::gameMode::Multiplayer;
    };
    ASSERT_TRUE(RunUntil([&] { return playing(*host) && playing(*guest); }, 30));

    // The time runs out; both see the end panel.
    ASSERT_TRUE(RunUntil(
        [&] { return host->Find<game::ui::MultiplayerEndPanel>() && guest->Find<game::ui::MultiplayerEndPanel>(); },
        90));

    // The host's rematch (its button comes after a delay) takes it to the lobby; the guest,
    // told of it, follows with its own rematch button.
    ASSERT_TRUE(Click(*host, "Rematch"));
    ASSERT_TRUE(Click(*guest, "Rematch"));
    ASSERT_TRUE(RunUntil([&] { return host->Scene() == "Lobby" && guest->Scene() == "Lobby"; }, 30))
        << host->Scene() << " / " << guest->Scene();
    hostNet = host->Find<game::NetworkManager>();
    ASSERT_NE(hostNet, nullptr);
    EXPECT_TRUE(RunUntil([&] { return hostNet->PlayerInstances().size() == 2; }, 20)) << "both in the new lobby";
    // The lobby window shows the limit the host set, not its own default.
    {
        engine::World::Scope scope(host->World());
        engine::Slider* limit = nullptr;
        for (engine::Slider* s : host->World().FindObjectsOfType<engine::Slider>())
            if (s->GetGameObject().Name() == "Time limit (min) Slider") limit = s;
        ASSERT_NE(limit, nullptr);
        EXPECT_EQ(limit->Value(), 1.f);
    }
}

}  // namespace
}  // namespace crewfall::test
