// One headless game in automatic play on its embedded room server, for the tests that play a
// match as a person would. The room server runs on real time, so each frame steps the time that
// passed; the test starts the match itself (no bots fill a lone lobby on their own).
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "apps/crewfall/CrewfallApp.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/RoomSettings.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/support/HeadlessApp.h"

namespace crewfall::test {

// Frames the world by the real time that passed (at most `maxStep` a frame) until `done` holds
// or `seconds` of real time pass; false on the time running out.
template <class Fn>
bool FrameInRealTimeUntil(engine::World& world, Fn done, double seconds, float maxStep = 0.05f) {
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(now - start).count() > seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        const float dt = std::min(maxStep, static_cast<float>(std::chrono::duration<double>(now - last).count()));
        last = now;
        world.Frame(std::max(dt, 0.001f));
    }
    return true;
}

// This machine's character in an online world (none before it spawns).
inline game::NetworkedPlayer* LocalCharacter(engine::World& world) {
    game::NetworkManager* network = game::NetworkManager::Instance(world);
    return network ? dynamic_cast<game::NetworkedPlayer*>(network->LocalPlayer()) : nullptr;
}

// The level is in `mode` and this machine's character is in it.
inline bool InOnlineMode(engine::World& world, game::gameMode mode) {
    game::LevelManager* level = game::LevelManager::Instance(world);
    return level && level->GameMode() == mode && LocalCharacter(world);
}

// The picture tests' match: from the lobby, the person and an impostor bot against three crewmate
// bots with sabotage ready at once; started by the host and followed into the match. `until` frames
// the world as the test's clock does.
template <class Until>
bool StartPictureMatch(engine::World& world, Until until) {
    if (!until([&] { return InOnlineMode(world, game::gameMode::Lobby); }, 60.0)) return false;
    game::RoomSettings* room = game::NetworkManager::Instance(world)->GetRoomSettings();
    room->CustomSettings().Set(true);
    room->TotalImpostors().Set(2);
    room->ImpostorBots().Set(1);
    room->TotalCrewmates().Set(3);
    room->CrewmateBots().Set(3);
    room->SabotageCooldown().Set(0);
    until([] { return false; }, 0.5);
    game::LobbyCountdown::Instance(world)->StartMatch();
    return until([&] { return InOnlineMode(world, game::gameMode::Multiplayer); }, 90.0);
}

class OnlineGame {
public:
    explicit OnlineGame(const std::string& name) : dir_{Folder(name)}, app(Options(name)) {}
    static std::filesystem::path Folder(const std::string& name) {
        return std::filesystem::path(HeadlessAppOptions(name, false).dataDir).parent_path();
    }
    static AppOptions Options(const std::string& name) {
        AppOptions o = HeadlessAppOptions(name);
        o.automatic = true;
        o.botFillWait = -1.0;  // the test starts the match itself
        o.logLevel = std::getenv("HUD_LOG") ? "info" : "error";
        return o;
    }
    engine::World& World() { return app.GetWorld(); }
    // Steps until `done` holds or `seconds` of real time pass; false on the time running out.
    template <class Fn>
    bool Until(Fn done, double seconds) {
        return FrameInRealTimeUntil(World(), done, seconds);
    }
    bool For(double seconds) {
        Until([] { return false; }, seconds);
        return true;
    }
    game::LevelManager* Level() { return game::LevelManager::Instance(World()); }
    game::NetworkManager* Network() { return game::NetworkManager::Instance(World()); }
    game::NetworkedPlayer* Local() { return LocalCharacter(World()); }
    bool InMode(game::gameMode mode) { return InOnlineMode(World(), mode); }
    // The active component of type T on the object of that name.
    template <class T>
    T* Named(const std::string& name) {
        for (T* c : World().FindObjectsOfType<T>())
            if (c->GetGameObject().Name() == name && c->GetGameObject().ActiveInHierarchy()) return c;
        return nullptr;
    }

private:
    // Removed once the game (declared after it, so gone first) has shut down.
    struct TempFolder {
        std::filesystem::path path;
        ~TempFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } dir_;

public:
    CrewfallApp app;
};

}  // namespace crewfall::test
