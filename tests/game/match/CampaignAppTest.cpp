// The campaign as the game ships it (the app, the station, the shipped templates and settings):
// the player wears the look it saved, the challenge timer follows the task settings, the
// on-screen controls outlive the end of a level, and a level not reached yet is refused aloud.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/GameObject.h"
#include "engine/input/TouchKit.h"
#include "game/match/EndGame.h"
#include "game/match/LevelManager.h"
#include "game/match/LevelNotice.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/player/NetworkedPlayer.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SaveableAssets.h"
#include "game/settings/TasksSettings.h"
#include "engine/ui/Graphics.h"
#include "game/ui/MainMenu.h"
#include "game/tasks/TasksManager.h"
#include "tests/support/HeadlessApp.h"

namespace {

using crewfall::AppOptions;
using crewfall::CrewfallApp;

AppOptions Options(const std::string& name, bool fresh = true) {
    AppOptions o = crewfall::test::HeadlessAppOptions("campaign-app-" + name, fresh);
    o.campaignLevel = 1;
    return o;
}

std::shared_ptr<Kelvane::Saving::SaveableAssetInt> Saved(engine::World& world, const char* name) {
    return Kelvane::Saving::SaveableAssetLibrary::Of(world).FindAs<Kelvane::Saving::SaveableAssetInt>(name);
}

void Frames(engine::World& world, int frames) {
    for (int i = 0; i < frames; ++i) world.Frame(1.f / 60.f);
}

TEST(CampaignAppTest, ThePlayerWearsTheColourAndHatItSaved) {
    AppOptions o = Options("look");
    {
        // A first run on the main menu, as after a visit to the store.
        AppOptions menu = o;
        menu.campaignLevel = 0;
        menu.frames = 2;
        CrewfallApp first(menu);
        ASSERT_TRUE(first.Boot());
        Saved(first.GetWorld(), "PlayerColor")->Saveable().Value = 3;
        Saved(first.GetWorld(), "PlayerHat")->Saveable().Value = 2;
        ASSERT_EQ(first.Run(), 0);  // the end of the run saves
    }
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    Frames(world, 3);
    engine::GameObject* object = world.FindWithTag("Player");
    ASSERT_NE(object, nullptr);
    auto* player = object->GetComponent<game::NetworkedPlayer>();
    EXPECT_EQ(player->Color(), 3);
    EXPECT_EQ(player->Hat(), 2);
    ASSERT_NE(player->Avatar(), nullptr);
    auto* skinner = player->Avatar()->GetComponentInChildren<game::PlayerSkinner>(true);
    ASSERT_NE(skinner, nullptr);
    EXPECT_EQ(skinner->Color(), 3) << "the body is painted in it";
    EXPECT_EQ(skinner->Hat(), 2);
}

TEST(CampaignAppTest, TheChallengeTimerDrawsFromTheTaskSettings) {
    struct Case {
        float min, max;
    };
    // Short waits: the level's monsters are still in their start grace, so nothing ends it first.
    for (Case c : {Case{7.f, 7.f}, Case{3.f, 6.f}}) {
        SCOPED_TRACE(std::to_string(c.min) + " to " + std::to_string(c.max));
        CrewfallApp app(Options("challenge"));
        ASSERT_TRUE(app.Boot());
        engine::World& world = app.GetWorld();
        engine::World::Scope scope(world);
        game::TasksSettings* settings = game::TasksSettings::Instance(world);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->ChallengeTaskRate().MinRange(), 120.f) << "the shipped settings";
        EXPECT_EQ(settings->ChallengeTaskRate().MaxRange(), 300.f);
        settings->ReadJson(engine::Json{{"_challengeTaskRate", {{"min", c.min}, {"max", c.max}}}}, world);
        Frames(world, 1);
        game::LevelManager::Instance(world)->RestartGame();
        Frames(world, 3);
        const float drawn = game::LevelManager::Instance(world)->ChallengeTaskTime().Time();
        EXPECT_GE(drawn, c.min);
        EXPECT_LE(drawn, c.max);
        game::TasksManager* tasks = game::TasksManager::Instance(world);
        ASSERT_NE(tasks, nullptr);
        Frames(world, static_cast<int>((drawn - 0.5f) * 60.f));
        EXPECT_FALSE(tasks->TasksLocked());
        Frames(world, 60);
        EXPECT_TRUE(tasks->TasksLocked()) << "the challenge locks the stations when its time is up";
    }
}

TEST(CampaignAppTest, TheTouchControlsOutliveTheEndOfALevelTryAgainAndTheMainMenu) {
    CrewfallApp app(Options("touch"));
    ASSERT_TRUE(app.Boot());
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    engine::TouchKit& kit = engine::TouchKit::Of(world);
    auto lose = [&] {
        auto* end = world.FindObjectOfType<game::EndGame>();
        ASSERT_NE(end, nullptr);
        end->OnLose();
        Frames(world, 3);
    };
    Frames(world, 3);
    ASSERT_NE(kit.ActiveRig(), nullptr) << "the campaign starts with its on-screen controls";
    engine::Ref<engine::GameObject> rig(&kit.ActiveRig()->GetGameObject());

    lose();
    EXPECT_EQ(kit.ActiveRig(), nullptr) << "put away for the end panel";
    ASSERT_TRUE(rig) << "but not destroyed";
    world.FindObjectOfType<game::EndGame>()->Restart();  // "Try again"
    Frames(world, 3);
    ASSERT_NE(kit.ActiveRig(), nullptr) << "back for the level played again";
    EXPECT_EQ(&kit.ActiveRig()->GetGameObject(), rig.Get());

    lose();
    world.FindObjectOfType<game::EndGame>()->MainMenu();
    Frames(world, 5);
    EXPECT_EQ(world.Scenes().GetActiveScene()->Name(), "MainMenu");
    ASSERT_TRUE(rig) << "kept through the main menu";
    EXPECT_EQ(kit.ActiveRig(), nullptr) << "put away while the station turns behind the menu";
    auto* menu = world.FindObjectOfType<game::ui::MainMenu>();
    ASSERT_NE(menu, nullptr);
    menu->Play();
    Frames(world, 5);
    ASSERT_NE(kit.ActiveRig(), nullptr) << "back for the next level";
    EXPECT_EQ(&kit.ActiveRig()->GetGameObject(), rig.Get());
}

// A level above the highest one reached is not played: the highest reached is, and the player
// reads why on the screen (the log says it too).
TEST(CampaignAppTest, ALevelNotReachedYetPlaysTheHighestReachedAndSaysSo) {
    AppOptions o = Options("beyond");
    o.campaignLevel = 5;
    CrewfallApp app(o);
    std::vector<std::string> warnings;
    app.onWorldCreated.Add([&](engine::World& w) {
        w.Logger().OnLine.Add([&](engine::LogLevel level, const std::string& line) {
            if (level == engine::LogLevel::Warning) warnings.push_back(line);
        });
    });
    ASSERT_TRUE(app.Boot());
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    Frames(world, 3);
    EXPECT_EQ(game::LevelManager::Instance(world)->CurrentLevel(), 1);
    const std::string said = "Level 5 is not reached yet: playing level 1, the highest reached";
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), said), warnings.end());
    auto* notice = world.FindObjectOfType<game::LevelNotice>();
    ASSERT_NE(notice, nullptr) << "said on the screen";
    EXPECT_EQ(notice->Message(), said);
    // It leaves after a while, and a level played again says nothing more.
    Frames(world, 7 * 60);
    EXPECT_EQ(world.FindObjectOfType<game::LevelNotice>(), nullptr);
    game::LevelManager::Instance(world)->RestartGame();
    Frames(world, 3);
    EXPECT_EQ(world.FindObjectOfType<game::LevelNotice>(), nullptr);

    // A level reached is played as asked, without a word.
    AppOptions reached = Options("reached");
    reached.campaignLevel = 1;
    CrewfallApp plain(reached);
    ASSERT_TRUE(plain.Boot());
    engine::World::Scope plainScope(plain.GetWorld());
    Frames(plain.GetWorld(), 3);
    EXPECT_EQ(plain.GetWorld().FindObjectOfType<game::LevelNotice>(), nullptr);
}

}  // namespace
