/*
 * Runs the whole game without a window and looks at the world it leaves behind. The tests share
 * one path: options in folders of their own, an app built from them, Boot, then Run for a set
 * number of frames or seconds, and last the checks on that world. Whatever must happen during a
 * run, such as a key press or a reading, is hooked to the loop's afterFrame before Run is called.
 * Hooks on a new world have to be added before Boot. The option tests stand apart and only call
 * the command line parser.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "apps/crewfall/CrewfallApp.h"
#include "apps/crewfall/ReplayPlayback.h"
#include "apps/crewfall/ReplayViewer.h"
#include "game/runtime/LoadingScreen.h"
#include "game/ui/MainMenu.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TasksManager.h"
#include "game/ui/PauseMenu.h"
#include "engine/input/Input.h"
#include "engine/locomotion/CameraController.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/hiding/HidingPlace.h"
#include "engine/physics/Collider.h"
#include "game/player/NetworkedPlayer.h"
#include "game/saving/SaveManager.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SaveableAssets.h"
#include "game/settings/MainSettings.h"
#include "game/settings/SoundSettings.h"
#include "net/protocol/MessageCodec.h"
#include "net/protocol/Replay.h"

using namespace crewfall;

namespace {

// The process id in the name keeps test processes running side by side out of each other's
// folders. Within one process the same name gives the same folder again, with whatever is in it.
std::filesystem::path TempDir(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("crewfall-app-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Puts a program name in front, since the parser expects argv as main gets it. An empty result
// means the game should start; a value is the exit code to leave with, and message then holds the
// text to print. The list is taken by value, so the caller's own stays as it was for the failure
// messages.
std::optional<int> Parse(std::vector<const char*> args, AppOptions& out, std::string& message) {
    args.insert(args.begin(), "crewfall");
    return ParseAppOptions(static_cast<int>(args.size()), args.data(), out, message);
}

TEST(AppOptionsTest, CommandLineFlags) {
    AppOptions o;
    std::string msg;
    EXPECT_FALSE(
        Parse({"--headless", "--scene",  "Lobby",          "--frames", "30",           "--screenshot",
               "a.png",      "--server", "127.0.0.1:7000", "--region", "eu",           "--auto",
               "--campaign", "3",        "--data-dir",     "/tmp/d",   "--config-dir", "/tmp/c",
               "--seed",     "42",       "--log-level",    "warning"},
              o, msg));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "Lobby");
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_EQ(o.server, "127.0.0.1:7000");
    EXPECT_EQ(o.region, "eu");
    EXPECT_TRUE(o.automatic);
    EXPECT_EQ(o.campaignLevel, 3);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.configDir, "/tmp/c");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.logLevel, "warning");
    // The flag was not among those given above, so this is the default.
    EXPECT_EQ(o.botFillWait, 5.0);
    // "never" is stored as -1, a value the user may not type as a number: "-1" is among the
    // refused lines below.
    for (auto [text, seconds] : {std::pair{"12.5", 12.5}, {"0", 0.0}, {"never", -1.0}}) {
        // Fresh options for each text, so that a value left by the one before cannot satisfy the
        // check.
        AppOptions wait;
        EXPECT_FALSE(Parse({"--auto", "--bot-fill-wait", text}, wait, msg)) << text << ": " << msg;
        EXPECT_EQ(wait.botFillWait, seconds) << text;
    }

    // Each row breaks one rule. The server rows, for instance, lack a port, give one above the
    // highest possible 65535, and lack a host.
    struct Bad {
        std::vector<const char*> args;
    } bad[] = {
        {{"--frames", "10", "--seconds", "2"}},  // one budget at a time
        {{"--frames", "-3"}},
        {{"--log-level", "verbose"}},
        {{"--server", "localhost"}},
        {{"--server", "host:99999"}},
        {{"--server", ":7000"}},
        {{"--campaign", "0"}},
        {{"--bot-fill-wait", "-1"}},  // "never" says it
        {{"--bot-fill-wait", "soon"}},
        {{"--no-such-flag"}},
    };
    for (auto& b : bad) {
        AppOptions fresh;
        auto code = Parse(b.args, fresh, msg);
        // An assertion rather than an expectation, because reading the code out of an empty
        // optional on the next line would be undefined.
        ASSERT_TRUE(code.has_value()) << b.args[0];
        EXPECT_EQ(*code, 2) << b.args[0];
        EXPECT_FALSE(msg.empty());
    }
    // Text that is not UTF-8 is refused at the door, naming the flag (it used to abort the game
    // when the preferences were written).
    for (const char* flag : {"--region", "--scene", "--server"}) {
        AppOptions fresh;
        // The byte 0xff occurs nowhere in valid UTF-8. The colon also ends the hex escape, which
        // would otherwise swallow any hex digits that followed.
        auto code = Parse({flag, "eu\xff:1"}, fresh, msg);
        ASSERT_TRUE(code.has_value()) << flag;
        EXPECT_EQ(*code, 2) << flag;
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the message begins with the flag's name.
        EXPECT_EQ(msg.rfind(std::string(flag) + " must be UTF-8 text", 0), 0u) << msg;
    }
    AppOptions help;
    // Help also stops the start, but with exit code 0 where a bad command line gives 2, and the
    // message is the usage text.
    auto code = Parse({"--help"}, help, msg);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_NE(msg.find("--headless"), std::string::npos);
}

// Gives each test its own save and settings folders, so nothing carries over from another test's
// name. No length of run is set here: a caller sets frames or seconds, or has to stop the loop
// itself.
AppOptions HeadlessOptions(const std::string& name) {
    auto dir = TempDir(name);
    AppOptions o;
    o.headless = true;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = "error";
    return o;
}

TEST(CrewfallAppTest, CampaignPlaysTheStationOfflineWithTheCameraBehindThePlayer) {
    AppOptions o = HeadlessOptions("campaign");
    o.seconds = 0.5;
    o.campaignLevel = 2;  // past the saved level 1 of a first run: level 1 is played
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    EXPECT_TRUE(app.Renderer()->IsHeadless());
    EXPECT_EQ(app.Run(), 0);
    // Headless time advances by a fixed step of a sixtieth of a second, so 0.5 seconds is 30
    // frames however fast the machine is.
    EXPECT_EQ(app.LastRun().frames, 30);
    engine::World& world = app.GetWorld();
    // Declared after the app, so it ends before the app and its world are destroyed.
    engine::World::Scope scope(world);
    game::LevelManager* level = game::LevelManager::Instance(world);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GameMode(), game::gameMode::Campaing);
    EXPECT_EQ(level->CurrentLevel(), 1);
    EXPECT_EQ(game::NetworkManager::Instance(world), nullptr);

    engine::GameObject* player = world.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    auto* crewmate = player->GetComponent<game::NetworkedPlayer>();
    ASSERT_NE(crewmate, nullptr);
    EXPECT_EQ(crewmate->Type(), game::playerType::Crewmate);
    EXPECT_EQ(level->Player(), player);
    EXPECT_NE(dynamic_cast<game::HumanCommandSource*>(crewmate->CommandSource()), nullptr);

    // One camera owner: the locomotion kit's controller, behind and above the player.
    auto* camera = world.FindObjectOfType<engine::CameraController>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->FollowTarget(), &player->GetTransform());
    const engine::Vector3 toCamera = camera->Position() - player->GetTransform().Position();
    // The dot product measures how far the camera lies along the player's facing. With a forward
    // of (0, 0, 1) and an offset of (0, 2, -3) it is -3, so anything below -1 is more than one
    // unit behind.
    EXPECT_LT(glm::dot(toCamera, player->GetTransform().Forward()), -1.f);
    EXPECT_GT(toCamera.y, 1.f);
    bool drewPlayer = false;
    // Being drawn in any one entry of the last frame's stats is enough.
    for (auto& st : app.Renderer()->LastFrameStats())
        for (auto* r : st.drawn)
            drewPlayer |= r->GetGameObject().Name() == "Body";
    EXPECT_TRUE(drewPlayer) << "the player's body is in view of the main camera";
}

TEST(CrewfallAppTest, EscapeInTheCampaignOpensItsPauseMenuWithRestartAndStopsTime) {
    AppOptions o = HeadlessOptions("campaign-pause");
    o.seconds = 1.0;
    o.campaignLevel = 1;
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    int frame = 0;
    app.Loop().afterFrame.push_back([&](engine::World& w) {
        // The key goes down once frame 20 is over, so a later frame reads it. One second is 60
        // frames, which leaves about 40 for the menu to open.
        if (++frame == 20) engine::Input::Of(w).TapKey(engine::KeyCode::Escape);
    });
    ASSERT_EQ(app.Run(), 0);
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    std::vector<game::ui::PauseMenu*> menus = world.FindObjectsOfType<game::ui::PauseMenu>(true);
    // The checks below index the first menu, so the count has to hold before they run.
    ASSERT_EQ(menus.size(), 1u) << "one pause menu in the campaign";
    EXPECT_TRUE(menus[0]->Showing());
    EXPECT_EQ(world.Time().TimeScale(), 0.f);
    ASSERT_FALSE(menus[0]->_campaingOnlyButtons.empty());
    EXPECT_TRUE(menus[0]->_campaingOnlyButtons[0]->ActiveSelf()) << "restart is offered in the campaign";
}

TEST(CrewfallAppTest, EscapeAtAnOpenStationClosesItWithoutPausing) {
    AppOptions o = HeadlessOptions("campaign-station-escape");
    o.seconds = 1.0;
    o.campaignLevel = 1;
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    int frame = 0;
    bool opened = false;
    app.Loop().afterFrame.push_back([&](engine::World& w) {
        ++frame;
        game::TasksManager* tasks = game::TasksManager::Instance(w);
        // Opens the first station that allows it and stops there, as the manager has a single
        // current task.
        if (frame == 10 && tasks)
            for (game::BaseTask* station : w.FindObjectsOfType<game::BaseTask>())
                if (tasks->TaskCanBeOpened(*station)) {
                    tasks->OpenTask(*station);
                    break;
                }
        // Thirty frames later the station should be up. Whether it is gets noted before Escape is
        // pressed: afterwards an empty current task would look the same for a station that closed
        // and one that never opened.
        if (frame == 40) {
            opened = tasks && tasks->CurrentTask();
            engine::Input::Of(w).TapKey(engine::KeyCode::Escape);
        }
    });
    ASSERT_EQ(app.Run(), 0);
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    ASSERT_TRUE(opened) << "a deck station opened";
    EXPECT_EQ(game::TasksManager::Instance(world)->CurrentTask(), nullptr) << "escape closed the station";
    for (game::ui::PauseMenu* menu : world.FindObjectsOfType<game::ui::PauseMenu>(true))
        EXPECT_FALSE(menu->Showing()) << "the same press did not pause the game";
    // The pause menu test finds 0 here, so a scale of 1 shows that time went on running.
    EXPECT_EQ(world.Time().TimeScale(), 1.f);
}

TEST(CrewfallAppTest, ProgressIsSavedAtTheFirstRunAndLoadedAtTheNext) {
    AppOptions o = HeadlessOptions("progress");
    o.frames = 5;
    // The folder may hold a save from an earlier run under the same name, and this has to be a
    // first run.
    std::filesystem::remove_all(o.dataDir);
    std::string save = o.dataDir + "/company.dat";
    {
        // The inner block destroys this app before the next one starts, so the second can only
        // know the value from the file.
        CrewfallApp app(o);
        ASSERT_TRUE(app.Boot());
        auto* manager = Kelvane::Saving::SaveManager::Instance(app.GetWorld());
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->CustomSaveables().size(), 5u);
        auto money = Kelvane::Saving::SaveableAssetLibrary::Of(app.GetWorld())
                         .FindAs<Kelvane::Saving::SaveableAssetInt>("PlayerMoney");
        ASSERT_TRUE(money);
        // Changes the value in memory only; the file gets it when the run below ends.
        money->Saveable().Value = 250;
        EXPECT_EQ(app.Run(), 0);  // the end of the run is a quit, which saves
    }
    // "UD" and the five values, each a key, a length and a 256-byte blob.
    EXPECT_EQ(std::filesystem::file_size(save), 1623u);
    CrewfallApp again(o);
    ASSERT_TRUE(again.Boot());
    auto money = Kelvane::Saving::SaveableAssetLibrary::Of(again.GetWorld())
                     .FindAs<Kelvane::Saving::SaveableAssetInt>("PlayerMoney");
    ASSERT_TRUE(money);
    // The second app is never run: the saved value is there as soon as Boot returns.
    EXPECT_EQ(money->Value(), 250);
}

// A component of the first scene, as the main menu's level picker will be: what it finds when it
// wakes up is what the game loaded before the scene.
struct BootProbe : engine::Component {
    // Writes down what exists at this moment instead of checking it here, so the test can tell a
    // missing service from one that arrived later.
    void Awake() override {
        engine::World& w = GetWorld();
        auto* manager = Kelvane::Saving::SaveManager::Instance(w);
        sawLoadedSave = manager && manager->Loaded();
        sawSettings =
            game::MainSettings::Instance(w) != nullptr && game::SoundSettings::Instance(w) != nullptr;
        auto money = Kelvane::Saving::SaveableAssetLibrary::Of(w).FindAs<Kelvane::Saving::SaveableAssetInt>(
            "PlayerMoney");
        if (money) sawMoney = money->Value();
    }
    bool sawLoadedSave = false, sawSettings = false;
    // Starts at -1 so that money which was not found differs from a balance of 0, and from the 321
    // the test saves.
    int sawMoney = -1;
};

TEST(CrewfallAppTest, TheFirstScenesComponentsWakeUpToLoadedSettingsAndSave) {
    AppOptions o = HeadlessOptions("bootorder");
    o.frames = 2;
    o.presentationKit = false;
    std::filesystem::remove_all(o.dataDir);
    {
        // Leaves a save with 321 behind. It runs the ordinary start, as the probe's scene is
        // chosen only afterwards and this app's world would not know it.
        CrewfallApp first(o);
        ASSERT_TRUE(first.Boot());
        auto money = Kelvane::Saving::SaveableAssetLibrary::Of(first.GetWorld())
                         .FindAs<Kelvane::Saving::SaveableAssetInt>("PlayerMoney");
        ASSERT_TRUE(money);
        money->Saveable().Value = 321;
        ASSERT_EQ(first.Run(), 0);
    }
    o.scene = "BootProbe";
    CrewfallApp app(o);
    // Has to be added before Boot, which creates the world and opens the scene in one go. The type
    // is registered under the same name that the scene's JSON gives for its component.
    app.onWorldCreated.Add([](engine::World& w) {
        w.Types().Register<BootProbe>("BootProbe");
        w.Scenes().RegisterScene("BootProbe", engine::Json::parse(R"({"objects": [{"name": "Menu",
            "components": [{"type": "BootProbe"}]}]})"));
    });
    ASSERT_TRUE(app.Boot());
    auto* probe = app.GetWorld().FindObjectOfType<BootProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(probe->sawLoadedSave);
    EXPECT_TRUE(probe->sawSettings);
    EXPECT_EQ(probe->sawMoney, 321);
}

// A plain start opens the loader, which brings up the main menu behind its bar and leaves after
// at least a second; nobody plays yet.
TEST(CrewfallAppTest, APlainStartGoesThroughTheLoaderToTheMainMenu) {
    AppOptions o = HeadlessOptions("loader");
    o.seconds = 4.0;  // the menu is read off the main thread: room for a busy machine
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    EXPECT_NE(world.Scenes().GetSceneByName("Loader"), nullptr);
    // Negative means not reached yet, so only the first frame with the menu active is recorded. If
    // the menu never comes up, the value stays at -1 and fails the one second check too.
    double menuAt = -1.0;
    app.Loop().afterFrame.push_back([&](engine::World& w) {
        if (menuAt < 0.0 && w.Scenes().GetActiveScene() && w.Scenes().GetActiveScene()->Name() == "MainMenu")
            menuAt = w.Time().UnscaledTime();
    });
    ASSERT_EQ(app.Run(), 0);
    EXPECT_GE(menuAt, 1.0) << "the loader stays at least a second";
    EXPECT_EQ(world.Scenes().GetSceneByName("Loader"), nullptr);
    EXPECT_EQ(world.FindObjectOfType<game::LoadingScreen>(true), nullptr) << "gone a second after";
    EXPECT_NE(world.FindObjectOfType<game::ui::MainMenu>(), nullptr);
    EXPECT_EQ(world.FindWithTag("Player"), nullptr);
}

// The main menu's Play leaves online play for the campaign: the station opens with its player.
TEST(CrewfallAppTest, TheMainMenusPlayOpensTheCampaignWithItsPlayer) {
    AppOptions o = HeadlessOptions("menu-play");
    o.seconds = 6.0;
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    bool pressed = false;
    app.Loop().afterFrame.push_back([&](engine::World& w) {
        auto* menu = w.FindObjectOfType<game::ui::MainMenu>();
        // Waits until the menu exists and the loader's scene has gone, then presses once; later
        // frames return here because of the flag.
        if (pressed || !menu || w.Scenes().GetSceneByName("Loader")) return;
        pressed = true;
        menu->Play();
    });
    ASSERT_EQ(app.Run(), 0);
    ASSERT_TRUE(pressed);
    game::LevelManager* level = game::LevelManager::Instance(world);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GameMode(), game::gameMode::Campaing);
    EXPECT_NE(world.FindWithTag("Player"), nullptr);
}

TEST(CrewfallAppTest, TheKeyboardWalksThePlayerUntilTheStationsWallStopsIt) {
    AppOptions o = HeadlessOptions("walk");
    o.scene = "Station";  // the campaign on the station: the walking crewmate lives there
    o.seconds = 5.0;
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    engine::World::Scope scope(app.GetWorld());
    // The station comes up from the main menu scene a frame or two after the boot.
    engine::Ref<engine::GameObject> player;
    // The start is read on the frame the player is first seen, the other about four seconds into
    // the walk.
    engine::Vector3 start{0.f}, atFourSeconds{0.f};
    int seen = -1;
    app.Loop().afterFrame.push_back([&](engine::World& w) {
        // Runs until the player is found, then once more to note the start and push the key. The
        // key is not released, so the player keeps walking for the rest of the run.
        if (!player) {
            player.Reset(w.FindWithTag("Player"));
            if (!player) return;
            start = player->GetTransform().Position();
            seen = static_cast<int>(w.Time().FrameCount());
            // The player starts east of the atrium's middle, facing it (west): A steps to its
            // left, south.
            engine::Input::Of(w).InjectKey(engine::KeyCode::A, true);
        }
        // Five seconds are 300 frames. With the player seen before frame 10, this reading falls
        // before frame 240 and leaves some 60 frames of pushing at the wall to compare with the
        // end.
        if (static_cast<int>(w.Time().FrameCount()) == seen + 230) atFourSeconds = player->GetTransform().Position();
    });
    ASSERT_EQ(app.Run(), 0);
    ASSERT_TRUE(player);
    EXPECT_LT(seen, 10) << "the station is up within a few frames";
    const engine::Vector3 end = player->GetTransform().Position();
    // South is towards negative z.
    EXPECT_LT(end.z - start.z, -5.f) << "the player walked south";
    // The atrium's south edge under the player's walk (its hall's, or its south bay's where the
    // walk leads into the bay): the wall stands just beyond it.
    float southEdge = 0.f;
    engine::GameObject* atrium = app.GetWorld().Find("Station/Rooms/Atrium");
    ASSERT_NE(atrium, nullptr);
    for (engine::Transform* part : atrium->GetTransform().Children()) {
        // Floor pieces are told from the atrium's other children by how their names begin.
        if (part->GetGameObject().Name().rfind("Floor", 0) != 0) continue;
        const engine::Vector3 at = part->Position(), size = part->LocalScale();
        // A piece counts if the walk's x lies within half its width of its centre. Its south edge
        // is the centre less half the depth, so z -4 with depth 8 gives -8, and the lowest edge
        // wins.
        if (std::abs(start.x - at.x) < size.x / 2.f) southEdge = std::min(southEdge, at.z - size.z / 2.f);
    }
    // Also fails if no piece lay under the walk, since the edge would still be 0.
    ASSERT_LT(southEdge, -5.f);
    EXPECT_GT(end.z, southEdge) << "and the wall stopped it";
    // The player's position is its middle, which stays a little short of the wall it touches.
    EXPECT_LT(end.z, southEdge + 0.6f) << "at the wall";
    // Hardly any movement since the earlier reading: the player neither creeps through the wall
    // nor is still on the way to it.
    EXPECT_LT(glm::distance(end, atFourSeconds), 0.05f) << "for good";
    EXPECT_NEAR(end.x, start.x, 0.5f);
}

TEST(CrewfallAppTest, UnknownSceneFailsTheBootWithAnError) {
    AppOptions o = HeadlessOptions("noscene");
    o.scene = "NoSuchScene";
    o.frames = 1;
    CrewfallApp app(o);
    // Boot reports the failure itself and does not fall back to another scene.
    EXPECT_FALSE(app.Boot());
}

// The replay viewer plays on the play scene's look: its meshes and lights where they stand, and
// none of its workings (no station, hiding spot, collider, network view or second camera).
TEST(CrewfallAppTest, TheReplayViewerShowsTheStationWithoutItsWorkings) {
    AppOptions o = HeadlessOptions("replayview");
    // There is no such file. The station must still be shown and the run still end with 0.
    o.replay = "no-such-recording.cfr";
    o.frames = 3;
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    EXPECT_EQ(app.Run(), 0);
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    ASSERT_NE(world.Find("Station"), nullptr);
    EXPECT_GT(world.FindObjectsOfType<engine::MeshRenderer>(true).size(), 500u);
    EXPECT_FALSE(world.FindObjectsOfType<engine::Light>().empty());
    EXPECT_EQ(world.FindObjectsOfType<engine::RenderSettings>().size(), 1u) << "the station's own, no stand-in";
    engine::GameObject* tasks = world.Find("Tasks");
    ASSERT_NE(tasks, nullptr);
    engine::Transform* taskCamera = tasks->GetTransform().Find("TaskCamera");  // the station's own, a place only
    ASSERT_NE(taskCamera, nullptr);
    // The object remains for its position, but without the camera component that would make it a
    // second view.
    EXPECT_EQ(taskCamera->GetGameObject().GetComponent<engine::Camera>(), nullptr);
    ASSERT_NE(engine::Camera::Main(world), nullptr);
    EXPECT_EQ(engine::Camera::Main(world)->GetGameObject().Name(), "Main Camera");  // the free camera
    EXPECT_EQ(world.FindObjectOfType<game::TasksManager>(), nullptr);
    EXPECT_EQ(world.FindObjectOfType<game::HidingPlace>(), nullptr);
    EXPECT_TRUE(world.FindObjectsOfType<engine::BoxCollider>(true).empty());
    EXPECT_TRUE(world.FindObjectsOfType<game::NetworkView>(true).empty());
    EXPECT_NE(world.FindObjectOfType<ReplayViewer>(), nullptr);
}

// The viewer reads the recording as it plays it: a character appears where its creation put it,
// walks where its owner's broadcast put it, and a record the reader refuses ends the playback
// there with a warning, leaving what was played.
TEST(CrewfallAppTest, TheReplayViewerPlaysARecordingAsItReadsIt) {
    // The same name as the options below use, so the recording lies beside that run's data and
    // config folders.
    const auto file = TempDir("replayplay") / "match.cfr";
    {
        std::vector<std::uint8_t> bytes;
        net::EncodeReplayHeader(bytes, "room R");
        // Encodes the message on its own first, then appends it to the recording with its time.
        auto record = [&](double at, const net::ServerMessage& m) {
            std::vector<std::uint8_t> message;
            net::EncodeMessage(message, m);
            net::AppendReplayRecord(bytes, at, message);
        };
        net::InstantiatedMsg created;
        created.viewId = 2001;
        // The creator's number ties the records together: the moves below begin with the same 2,
        // and the character is later found as P2.
        created.creator = 2;
        created.templateName = "CrewmatePlayer";
        created.position = {3.f, 0.f, 4.f};
        created.data.value = net::Value(net::ObjectArray{net::Value(std::uint8_t{0}), net::Value(std::uint8_t{0}),
                                                         net::Value(false)});
        record(10.0, created);
        net::EventMsg moved;
        moved.code = 12;
        moved.payload.value = net::Value(net::ObjectArray{net::Value(std::uint8_t{2}), net::Value(net::Vector3{6.f, 0.f, 8.f}),
                                                          net::Value(0.f), net::Value(11.0)});
        // The records begin at 10.0 but the run lasts two seconds, so the viewer has to count from
        // the recording's own start to reach this move.
        record(11.0, moved);
        moved.payload.value = net::Value(net::ObjectArray{net::Value(std::uint8_t{2}), net::Value(net::Vector3{9.f, 0.f, 9.f}),
                                                          net::Value(0.f), net::Value(12.0)});
        // Only the time is bad here: the message is well formed and would move the character to
        // (9, 0, 9). Finding it at the earlier place shows that the refused record had no effect.
        record(std::nan(""), moved);
        // Binary mode keeps bytes that look like line ends unchanged. The stream closes with this
        // block, so the file is complete before the viewer opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    AppOptions o = HeadlessOptions("replayplay");
    o.scene = "ReplayView";
    o.seconds = 2.0;
    CrewfallApp app(o);
    app.onWorldCreated.Add([&](engine::World& world) { StartReplayViewer(world, file.string()); });
    ASSERT_TRUE(app.Boot());
    std::vector<std::string> warnings;
    // Added after Boot, as the logger belongs to the world, and before Run, during which the
    // recording is read.
    app.GetWorld().Logger().OnLine.Add([&](engine::LogLevel level, const std::string& line) {
        if (level == engine::LogLevel::Warning) warnings.push_back(line);
    });
    EXPECT_EQ(app.Run(), 0);
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    ReplayViewer* viewer = world.FindObjectOfType<ReplayViewer>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Characters(), 1u);
    engine::GameObject* p2 = world.Find("P2");
    ASSERT_NE(p2, nullptr);
    // The recorded move was to height 0, but the character's object stands one unit above the
    // recorded point.
    EXPECT_LT(glm::distance(p2->GetTransform().Position(), engine::Vector3(6.f, 1.f, 8.f)), 0.01f);
    bool stopped = false;
    // Records are counted from 1, so the one without a valid time is number 3.
    for (const auto& w : warnings)
        stopped = stopped || w.find("The recording stops here: record 3 at byte") != std::string::npos;
    EXPECT_TRUE(stopped);
}

// Neither frames nor seconds are set, so the flag alone ends this run.
TEST(CrewfallAppTest, StopFlagEndsAnUnboundedHeadlessRun) {
    AppOptions o = HeadlessOptions("stop");
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    std::atomic<bool> stop{false};
    app.Loop().afterFrame.push_back([&](engine::World& w) {
        // Raised once the fifth frame is over and seen before a sixth begins, which is why exactly
        // 5 frames are counted.
        if (w.Time().FrameCount() >= 5) stop = true;
    });
    EXPECT_EQ(app.Run(&stop), 0);
    EXPECT_EQ(app.LastRun().frames, 5);
}

}  // namespace
