// The shipped game booted in this process, as a new player meets it: the main menu's settings
// (volumes, resolution and frame rate), the level picker's power, the look sensitivity in the
// campaign, the monsters' music and the notice of a damaged save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/locomotion/CharacterInputHandler.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollWidgets.h"
#include "game/ai/ImpostorAI.h"
#include "game/match/LevelManager.h"
#include "game/runtime/CameraSettings.h"
#include "game/runtime/GameSettingsManager.h"
#include "game/runtime/MusicManager.h"
#include "game/saving/SaveFileRecovery.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SaveableAssets.h"
#include "game/settings/LevelsSettings.h"
#include "game/settings/SoundSettings.h"
#include "game/ui/MainMenu.h"
#include "game/ui/SettingsMenu.h"

namespace crewfall::test {
namespace {

namespace fs = std::filesystem;

fs::path Folder(const std::string& name) {
    return fs::temp_directory_path() / ("crewfall-settings-" + name + "-" + std::to_string(::getpid()));
}

// One game, booted as the shipped binary boots and stepped here frame by frame. The folders
// live as long as the name: a second game of the same name reads what the first one stored.
class Game {
public:
    explicit Game(const std::string& name, int campaignLevel = 0) {
        AppOptions o;
        o.headless = true;
        o.dataDir = (Folder(name) / "data").string();
        o.configDir = (Folder(name) / "config").string();
        o.logLevel = "warning";
        o.campaignLevel = campaignLevel;
        app_ = std::make_unique<CrewfallApp>(o);
        app_->onWorldCreated.Add([this](engine::World& w) {
            w.Logger().OnLine.Add([this](engine::LogLevel level, const std::string& line) {
                if (level == engine::LogLevel::Warning) warnings.push_back(line);
            });
        });
    }
    ~Game() {
        if (!booted_) return;
        engine::World::Scope scope(World());
        World().Quit();  // an orderly end: the preferences and the save are written
    }
    bool Boot() { return booted_ = app_->Boot(); }
    engine::World& World() { return app_->GetWorld(); }
    std::string Scene() {
        engine::Scene* s = World().Scenes().GetActiveScene();
        return s ? s->Name() : std::string();
    }
    void Step(int frames = 1) {
        engine::World::Scope scope(World());
        for (int i = 0; i < frames; ++i)
            World().Frame(1.f / 60.f);
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // The main menu once the loader has gone.
    bool ToMainMenu() {
        return RunUntil([&] { return Scene() == "MainMenu" && !World().Scenes().GetSceneByName("Loader"); },
                        600);
    }
    template <class T>
    T* Named(const std::string& name) {
        for (T* c : World().FindObjectsOfType<T>())
            if (c->GetGameObject().Name() == name && c->GetGameObject().ActiveInHierarchy()) return c;
        return nullptr;
    }
    // A person's click on a control: the pointer moves onto it, goes down and comes up.
    bool Click(const std::string& name) {
        if (!RunUntil([&] { return Named<engine::Selectable>(name) != nullptr; }, 120)) return false;
        auto* rect = Named<engine::Selectable>(name)->GetComponent<engine::RectTransform>();
        engine::Canvas* canvas = rect->GetCanvas();
        engine::Input& input = engine::Input::Of(World());
        input.InjectPointerPosition(rect->Rect().Center() * (canvas ? canvas->Scale() : 1.f));
        Step();
        input.InjectPointerButton(0, true);
        Step(2);
        input.InjectPointerButton(0, false);
        Step(2);
        return true;
    }
    // The shown texts of the screen (their objects active).
    std::vector<std::string> ShownTexts() {
        std::vector<std::string> out;
        for (engine::Text* t : World().FindObjectsOfType<engine::Text>())
            if (t->GetGameObject().ActiveInHierarchy()) out.push_back(t->GetText());
        return out;
    }

    std::vector<std::string> warnings;

private:
    std::unique_ptr<CrewfallApp> app_;
    bool booted_ = false;
};

float MixerDecibels(engine::World& world, const char* name) {
    float db = 1.f;
    EXPECT_TRUE(engine::AudioMixer::Of(world).GetFloat(name, db)) << name;
    return db;
}

TEST(SettingsApp, TheVolumeBarsSetTheMixerAndAreKeptForTheNextStart) {
    fs::remove_all(Folder("volumes"));
    {
        Game game("volumes");
        ASSERT_TRUE(game.Boot());
        ASSERT_TRUE(game.ToMainMenu());
        ASSERT_TRUE(game.Click("Settings Button"));
        engine::World& world = game.World();
        auto* music = game.Named<engine::VolumeBar>("Music Bar");
        auto* effects = game.Named<engine::VolumeBar>("Effects Bar");
        ASSERT_NE(music, nullptr) << "the settings are on screen";
        ASSERT_NE(effects, nullptr);
        EXPECT_FLOAT_EQ(MixerDecibels(world, "MusicVolume"), 0.f) << "a first run plays at full volume";
        music->SetValue(0.5f);
        effects->SetValue(0.f);
        EXPECT_NEAR(MixerDecibels(world, "MusicVolume"), 20.f * std::log(0.5f), 1e-4f);
        EXPECT_FLOAT_EQ(MixerDecibels(world, "SFXVolume"), engine::AudioMixer::kSilentDecibels);
        // The mixer hears decibels: half the bar is about a fifth of the loudness.
        EXPECT_NEAR(engine::AudioMixer::Of(world).GroupGain(engine::MixerGroup::Music),
                    engine::AudioMixer::DecibelsToGain(20.f * std::log(0.5f)), 1e-5f);
        EXPECT_FLOAT_EQ(world.Prefs().GetFloat("MusicVolume", -1.f), 0.5f);
        EXPECT_FLOAT_EQ(world.Prefs().GetFloat("SFXVolume", -1.f), 0.f);
    }
    Game again("volumes");
    ASSERT_TRUE(again.Boot());
    ASSERT_TRUE(again.ToMainMenu());
    EXPECT_NEAR(MixerDecibels(again.World(), "MusicVolume"), 20.f * std::log(0.5f), 1e-4f)
        << "applied at start";
    EXPECT_FLOAT_EQ(MixerDecibels(again.World(), "SFXVolume"), engine::AudioMixer::kSilentDecibels);
    ASSERT_TRUE(again.Click("Settings Button"));
    EXPECT_FLOAT_EQ(again.Named<engine::VolumeBar>("Music Bar")->Value(), 0.5f) << "the bar shows it";
}

TEST(SettingsApp, TheResolutionAndFrameRateListsShowTheirEntriesApplyAndKeepTheChoice) {
    fs::remove_all(Folder("display"));
    {
        Game game("display");
        ASSERT_TRUE(game.Boot());
        ASSERT_TRUE(game.ToMainMenu());
        ASSERT_TRUE(game.Click("Settings Button"));
        auto* resolution = game.Named<engine::Dropdown>("Resolution");
        auto* fps = game.Named<engine::Dropdown>("Fps");
        ASSERT_NE(resolution, nullptr);
        ASSERT_NE(fps, nullptr);
        EXPECT_EQ(resolution->Options(), (std::vector<std::string>{"Low", "Medium", "High"}));
        EXPECT_EQ(fps->Options(), (std::vector<std::string>{"30", "60"}));
        // Nothing stored yet: the last (best) entries.
        EXPECT_EQ(resolution->Value(), 2);
        EXPECT_EQ(fps->Value(), 1);
        EXPECT_EQ(game.World().targetFrameRate, 60);

        // The player opens each list and picks its first entry.
        ASSERT_TRUE(game.Click("Resolution"));
        EXPECT_TRUE(resolution->IsExpanded());
        resolution->Select(0);
        ASSERT_TRUE(game.Click("Fps"));
        fps->Select(0);
        game.Step(2);
        engine::World& world = game.World();
        EXPECT_EQ(world.Prefs().GetInt(game::GameSettingsManager::RESOLUTION_PATH, -1), 0);
        EXPECT_EQ(world.Prefs().GetInt(game::GameSettingsManager::FPS_PATH, -1), 0);
        EXPECT_EQ(world.targetFrameRate, 30) << "the game's pace follows at once";
    }
    // The next start, straight into a match: its camera renders at the stored scale, the game
    // keeps the stored pace, and the pause menu's settings show both choices.
    Game again("display", 1);
    ASSERT_TRUE(again.Boot());
    engine::World& world = again.World();
    ASSERT_TRUE(again.RunUntil(
        [&] { return game::LevelManager::Instance(world) && game::LevelManager::Instance(world)->Player(); },
        120));
    again.Step(3);
    EXPECT_EQ(world.targetFrameRate, 30);
    auto* manager = game::GameSettingsManager::Instance(world);
    ASSERT_NE(manager, nullptr);
    ASSERT_FALSE(manager->ManagedCameras().empty()) << "the station's camera is managed";
    for (game::CameraSettings* camera : manager->ManagedCameras())
        EXPECT_FLOAT_EQ(camera->_resolution, 0.5f);
    engine::World::Scope scope(world);
    game::ui::SettingsMenu* settings = game::ui::SettingsMenu::Instance(world);
    ASSERT_NE(settings, nullptr);
    settings->Show(true);
    EXPECT_EQ(again.Named<engine::Dropdown>("Resolution")->Value(), 0);
    EXPECT_EQ(again.Named<engine::Dropdown>("Fps")->Value(), 0);
}

TEST(SettingsApp, TheLevelPickerShowsTheSelectedLevelsPower) {
    fs::remove_all(Folder("power"));
    Game game("power");
    ASSERT_TRUE(game.Boot());
    {
        engine::World::Scope scope(game.World());
        auto level = Kelvane::Saving::SaveableAssetLibrary::Of(game.World())
                         .FindAs<Kelvane::Saving::SaveableAssetInt>("CurrentLevel");
        ASSERT_TRUE(level);
        level->Saveable().Value = 3;  // reached before this start
    }
    ASSERT_TRUE(game.ToMainMenu());
    game.Step();
    auto power = [&] { return game.Named<engine::Text>("Power")->GetText(); };
    ASSERT_NE(game.Named<engine::Text>("Power"), nullptr);
    // The levels settings' 100 plus 25 a level.
    EXPECT_EQ(game.Named<engine::Text>("Level")->GetText(), "Level 3");
    EXPECT_EQ(power(), "175");
    ASSERT_TRUE(game.Click("Previous Level"));
    EXPECT_EQ(power(), "150");
    ASSERT_TRUE(game.Click("Next Level"));
    ASSERT_TRUE(game.Click("Next Level"));
    EXPECT_EQ(power(), "175") << "no further than the level reached";
}

// The yaw the campaign's player turns through for one right-button drag of 40 pixels, with the
// look sensitivity stored before the start (none: the default).
// The player's turn for a right-button mouse drag of `pixels` to the right, in ten steps.
float YawForADrag(const std::string& name, std::optional<float> storedSensitivity, float* handlerRate,
                  float pixels = 40.f) {
    fs::remove_all(Folder(name));
    if (storedSensitivity) {
        // What an earlier start left in the preferences file.
        fs::create_directories(Folder(name) / "config");
        std::ofstream(Folder(name) / "config" / "preferences.json")
            << R"({"LookSensitivity_": {"f": )" << *storedSensitivity << "}}";
    }
    Game game(name, 1);
    EXPECT_TRUE(game.Boot());
    engine::World& world = game.World();
    engine::GameObject* player = nullptr;
    EXPECT_TRUE(game.RunUntil(
        [&] {
            game::LevelManager* level = game::LevelManager::Instance(world);
            return level && (player = level->Player());
        },
        120));
    if (!player) return 0.f;
    game.Step(10);
    auto* locomotion = player->GetComponentInChildren<engine::CharacterLocomotion>(true);
    auto* handler = player->GetComponentInChildren<engine::CharacterInputHandler>(true);
    if (!locomotion || !handler) return 0.f;
    *handlerRate = handler->LookSensitivity();
    const float before = locomotion->Yaw();
    engine::Input& input = engine::Input::Of(world);
    engine::Vector2 at{400.f, 400.f};
    input.InjectPointerPosition(at);
    game.Step();
    input.InjectPointerButton(1, true);
    game.Step();
    for (int i = 0; i < 10; ++i) {
        at.x += pixels / 10.f;
        input.InjectPointerPosition(at);
        game.Step();
    }
    input.InjectPointerButton(1, false);
    game.Step();
    float turned = locomotion->Yaw() - before;
    if (turned < -180.f) turned += 360.f;
    if (turned > 180.f) turned -= 360.f;
    return turned;
}

TEST(SettingsApp, AStoredLookSensitivityTurnsTheCampaignPlayerFasterFromTheStart) {
    float defaultRate = 0.f, fastRate = 0.f, slowRate = 0.f;
    const float normal = YawForADrag("look-default", std::nullopt, &defaultRate);
    const float fast = YawForADrag("look-fast", 1.f, &fastRate);
    const float slow = YawForADrag("look-slow", 0.25f, &slowRate);
    ASSERT_GT(std::abs(normal), 1.f) << "the drag turns the player";
    // The bar's 0.5 is the template's rate; its end doubles it, a quarter halves it.
    EXPECT_FLOAT_EQ(fastRate, 2.f * defaultRate);
    EXPECT_FLOAT_EQ(slowRate, 0.5f * defaultRate);
    EXPECT_NEAR(fast, 2.f * normal, 0.05f * std::abs(normal));
    EXPECT_NEAR(slow, 0.5f * normal, 0.05f * std::abs(normal));
}

// At the default sensitivity a hand's short sweep of the mouse turns the player a fair part of a
// right angle: enough to look round a room in a few sweeps, not so much the view whips past.
TEST(SettingsApp, AHundredAndThirtyPixelDragTurnsThePlayerThirtyToFortyFiveDegrees) {
    float rate = 0.f;
    const float turned = YawForADrag("look-measure", std::nullopt, &rate, 130.f);
    EXPECT_GE(turned, 30.f);
    EXPECT_LE(turned, 45.f);
}

TEST(SettingsApp, AMonsterThatSeesThePlayerTurnsTheMusicToDangerAndBackToIdleWhenItLosesIt) {
    fs::remove_all(Folder("music"));
    Game game("music", 1);
    ASSERT_TRUE(game.Boot());
    engine::World& world = game.World();
    engine::World::Scope scope(world);
    const game::SoundSettings* sound = game::SoundSettings::Instance(world);
    ASSERT_NE(sound, nullptr);
    auto playing = [&]() -> std::string {
        auto* music = world.Registry().Get<game::MusicManager>();
        engine::AudioSource* source = music ? music->Source() : nullptr;
        return source && source->Clip() && source->IsPlaying() ? source->Clip()->name : std::string();
    };
    engine::GameObject* player = nullptr;
    ASSERT_TRUE(game.RunUntil(
        [&] {
            game::LevelManager* level = game::LevelManager::Instance(world);
            return level && (player = level->Player());
        },
        120));
    EXPECT_EQ(playing(), sound->IdleMusic()) << "the station plays the idle music";
    auto* locomotion = player->GetComponentInChildren<engine::CharacterLocomotion>(true);
    ASSERT_NE(locomotion, nullptr);
    const engine::Vector3 spawn = locomotion->GetTransform().Position();
    // The level's grace, while the monsters stand still, and their first wait.
    const game::LevelsSettings* levels = game::LevelsSettings::Instance(world);
    ASSERT_NE(levels, nullptr);
    game.Step(static_cast<int>((levels->HuntGrace(1) + 11.f) * 60.f));

    // The player steps into a monster's view, a few metres ahead of it.
    std::vector<game::ImpostorAI*> monsters = world.FindObjectsOfType<game::ImpostorAI>();
    ASSERT_FALSE(monsters.empty());
    bool danger = false;
    for (game::ImpostorAI* monster : monsters) {
        const engine::Transform& t = monster->GetTransform();
        locomotion->SetPosition(t.Position() + t.Forward() * 3.f);
        if ((danger = game.RunUntil([&] { return playing() == sound->DangerMusic(); }, 30))) break;
    }
    ASSERT_TRUE(danger) << "a monster that sees the player plays the danger music";

    // Back at the spawn, out of sight: the monster gives up (after a search where it last saw
    // the player) and its hunt starts again with the idle music.
    locomotion->SetPosition(spawn);
    EXPECT_TRUE(game.RunUntil([&] { return playing() == sound->IdleMusic(); }, 30 * 60)) << playing();
    EXPECT_FALSE(game::LevelManager::Instance(world)->GameOver()) << "the player got away";
}

// The way a new player goes: the settings, then Play into the campaign until the monsters move.
// Every part on it finds the parts it needs (a missing one is logged as "Nothing provides ...").
TEST(SettingsApp, FromTheMainMenusSettingsIntoTheCampaignNothingGoesWithoutAPart) {
    fs::remove_all(Folder("providers"));
    Game game("providers");
    ASSERT_TRUE(game.Boot());
    ASSERT_TRUE(game.ToMainMenu());
    ASSERT_TRUE(game.Click("Settings Button"));
    game.Named<engine::VolumeBar>("Music Bar")->SetValue(0.7f);
    game.Named<engine::VolumeBar>("Look sensitivity Bar")->SetValue(0.8f);
    ASSERT_TRUE(game.Click("Resolution"));
    game.Named<engine::Dropdown>("Resolution")->Select(1);
    ASSERT_TRUE(game.Click("Back"));
    ASSERT_TRUE(game.Click("Play"));
    ASSERT_TRUE(game.RunUntil([&] { return game.Scene() == "Station"; }, 600));
    game.Step(12 * 60);  // past the monsters' grace: their trees run
    for (const std::string& w : game.warnings)
        EXPECT_EQ(w.find("Nothing provides"), std::string::npos) << w;
}

// A save file cut short: its first entry's blob length runs past the end of the file.
void WriteDamagedSave(const std::string& name) {
    fs::remove_all(Folder(name));
    fs::create_directories(Folder(name) / "data");
    std::ofstream(Folder(name) / "data" / "company.dat", std::ios::binary)
        << std::string("\x02UD\x00\x01\x00\x00", 7);
}

TEST(SettingsApp, ADamagedSaveIsNoticedOnTheScreenTheGameOpensOn) {
    struct Case {
        const char* name;
        int campaignLevel;
        const char* scene;
    } cases[] = {{"notice-menu", 0, "MainMenu"}, {"notice-match", 1, "Station"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDamagedSave(c.name);
        Game game(c.name, c.campaignLevel);
        ASSERT_TRUE(game.Boot());
        ASSERT_TRUE(game.RunUntil(
            [&] { return game.Scene() == c.scene && !game.World().Scenes().GetSceneByName("Loader"); }, 600));
        game.Step(5);
        std::vector<std::string> texts = game.ShownTexts();
        EXPECT_NE(std::find(texts.begin(), texts.end(),
                            "Your saved progress was damaged; what could be read is loaded"),
                  texts.end());
        EXPECT_FALSE(
            Kelvane::Saving::DamagedSaveCopies((Folder(c.name) / "data" / "company.dat").string()).empty())
            << "the file was set aside";
    }
}

}  // namespace
}  // namespace crewfall::test
