// A menu machine for the economy tests: the shipped settings and saved values, a save manager on
// a fresh data folder (optionally over a save file written beforehand), the shop settings with a
// catalogue the test chooses, and a preview body.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "game/economy/EconomyRegistration.h"
#include "game/economy/ShopSettings.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/player/NetworkedPlayer.h"
#include "game/saving/SaveManager.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/settings/SettingsAssets.h"

namespace economytest {

using Kelvane::Saving::SaveableAssetBoolArray;
using Kelvane::Saving::SaveableAssetInt;

inline engine::WorldOptions Options(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("crewfall-economy-" + name + "-" + std::to_string(::getpid()));
    engine::WorldOptions o;
    o.name = name;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = engine::LogLevel::Off;
    return o;
}

struct EconomyWorld {
    explicit EconomyWorld(const std::string& name, bool wipe = true) : world(Options(name)), scope(world) {
        if (wipe) std::filesystem::remove_all(std::filesystem::path(world.GetPaths().persistentDataPath).parent_path());
        engine::RegisterAnimTypes(world.Types());
        engine::RegisterRenderTypes(world);
        game::RegisterPlayerTypes(world);
        game::LoadSettingsAssets(world);
        Kelvane::Saving::SaveManager::Register(world);
        world.Scenes().RegisterScene("Menu", engine::Json{{"name", "Menu"}, {"objects", engine::Json::array()}});
        world.Scenes().LoadSceneNow("Menu");
        auto& library = Kelvane::Saving::SaveableAssetLibrary::Of(world);
        money = library.FindAs<SaveableAssetInt>("PlayerMoney");
        hat = library.FindAs<SaveableAssetInt>("PlayerHat");
        color = library.FindAs<SaveableAssetInt>("PlayerColor");
        unlocked = library.FindAs<SaveableAssetBoolArray>("UnlockedHats");
    }

    // The economy with a catalogue of hats at these prices (hat i named "Hat i"), then the save
    // manager, which loads the file, as the game boots.
    void Start(const std::vector<int>& prices) {
        EXPECT_TRUE(game::InstallEconomy(world));
        shop = game::ShopSettings::Instance(world);
        std::vector<game::ShopSettings::HatData> hats;
        for (std::size_t i = 0; i < prices.size(); ++i)
            hats.emplace_back("Hat " + std::to_string(i), "Check", prices[i]);
        shop->SetHats(std::move(hats));
        world.Instantiate("SaveManager");
        manager = Kelvane::Saving::SaveManager::Instance(world);
    }

    game::PlayerSkinner* Preview() {
        if (!preview) {
            game::CharacterAvatar* body = game::CharacterAvatar::Create(world, "CrewmateBody", {0, 0, 0}, {1, 0, 0, 0});
            preview = body->GetComponent<game::PlayerSkinner>();
            Frame();
        }
        return preview;
    }

    void Frame(float dt = 1.f / 60.f) { world.Frame(dt); }
    void Run(float seconds, float dt = 1.f / 60.f) {
        for (float t = 0.f; t < seconds; t += dt) world.Frame(dt);
    }

    engine::World world;
    engine::World::Scope scope;
    std::shared_ptr<SaveableAssetInt> money, hat, color;
    std::shared_ptr<SaveableAssetBoolArray> unlocked;
    Kelvane::Saving::SaveManager* manager = nullptr;
    game::ShopSettings* shop = nullptr;
    game::PlayerSkinner* preview = nullptr;
};

}  // namespace economytest
