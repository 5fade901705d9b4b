// The station's task data as the game loads it: every task station carries its station component
// with the marker's id and name, the challenge stations say which is the main one and which its
// pair and are wired to end their sabotage, the rig has its own scene view, and the crewmate's
// interact ability looks on the layer the use zones sit on.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/minimap/MiniMap.h"
#include "engine/nav/LevelMarker.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/network/NetworkView.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/ChallengeRepair.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "engine/audio/AudioClip.h"
#include "game/hiding/HidingRegistration.h"
#include "game/runtime/scene/SceneComponents.h"
#include "game/tasks/TasksRegistration.h"

namespace game {
namespace {

// One world with the station loaded once and shared by all the tests of the suite. They only read
// from it, so they may run in any order; a test that changes the world would affect those after
// it.
struct StationTasks : ::testing::Test {
    static void SetUpTestSuite() {
        engine::WorldOptions o;
        o.logLevel = engine::LogLevel::Off;
        world = new engine::World(o);
        // Keeps every line above or below Info level, except those that begin with "Material '".
        // It is attached before the types are registered and the scene is loaded, so complaints
        // from both are caught. The lambda needs no capture because problems is static.
        world->Logger().OnLine.Add([](engine::LogLevel level, const std::string& line) {
            if (level != engine::LogLevel::Info && line.rfind("Material '", 0) != 0) problems.push_back(line);
        });
        engine::InstallPhysics(*world);
        engine::InstallNavigation(*world).useCache = false;
        engine::RegisterRenderTypes(*world);
        engine::RegisterAnimTypes(world->Types());
        engine::RegisterAudioTypes(*world);
        engine::RegisterUiTypes(*world);
        engine::RegisterMinimapTypes(*world);
        RegisterTaskTypes(*world);
        RegisterHidingTypes(*world);
        RegisterSceneComponents(*world);
        engine::SynthesizeGameClips(engine::ClipLibrary::Of(*world));  // the doors name their sounds
        // The components in the scene are found by their registered type names, so this has to
        // follow all the registrations above.
        world->Scenes().LoadSceneNow("Station");
        world->Frame(0.02f);  // the HUD is built on the first frame
    }
    static void TearDownTestSuite() {
        delete world;
        world = nullptr;
    }
    static inline engine::World* world = nullptr;
    static inline std::vector<std::string> problems;
};

TEST_F(StationTasks, EveryMarkedStationIsATaskStationWithTheMarkersIdAndName) {
    // Anything collected while the station loaded fails here, with the first line shown.
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
    std::set<std::string> minigames;
    // Follow-up stations carry a marker kind of their own and are checked in the next test.
    for (const char* kind : {"Task", "ChallengeTask"})
        for (engine::LevelMarker* m : engine::FindLevelMarkers(*world, kind)) {
            SCOPED_TRACE(m->GetGameObject().Name());
            auto* task = m->GetGameObject().GetComponent<BaseTask>();
            ASSERT_NE(task, nullptr);
            EXPECT_EQ(task->Id(), m->_id);
            EXPECT_EQ(task->Name(), m->_label);
            EXPECT_NE(task->CameraPoint(), nullptr);
            EXPECT_EQ(task->_outlinableObjects.size(), 1u);
            // The marker kind decides both flags: a "Task" station is enabled and can be locked,
            // while a "ChallengeTask" station starts disabled and stays usable during a lock.
            EXPECT_EQ(task->CanBeLocked(), std::string(kind) == "Task");
            EXPECT_EQ(task->Enabled(), std::string(kind) == "Task")
                << "challenge stations wait for a sabotage";
            ASSERT_NE(task->Type(), nullptr);
            EXPECT_EQ(task->Type()->name, m->_variant) << "the station plays the minigame its marker names";
            // Several stations may play the same minigame; the set counts each name once, so nine
            // means nine different ones.
            minigames.insert(task->Type()->name);
        }
    EXPECT_EQ(minigames.size(), 9u) << "every minigame stands somewhere in the station";
}

TEST_F(StationTasks, AFollowUpStaysOutsideTheDeckAndFollowsItsStation) {
    const auto followUps = engine::FindLevelMarkers(*world, "FollowUpTask");
    ASSERT_FALSE(followUps.empty());
    TaskList* list = world->FindObjectOfType<TaskList>(true);
    for (engine::LevelMarker* m : followUps) {
        SCOPED_TRACE(m->GetGameObject().Name());
        auto* follow = m->GetGameObject().GetComponent<BaseTask>();
        ASSERT_NE(follow, nullptr);
        EXPECT_FALSE(follow->Enabled());
        // The pool is what the deck is dealt from, so staying out of it keeps a follow-up from
        // being handed out without its parent.
        for (BaseTask* t : list->TaskPool()) EXPECT_NE(t, follow) << "never dealt on its own";
        // The link is checked from both ends: the follow-up names exactly one parent, and that
        // parent names it as its subtask.
        ASSERT_EQ(follow->ParentTasks().size(), 1u);
        BaseTask* parent = follow->ParentTasks()[0].Get();
        EXPECT_EQ(parent->SubTask(), follow);
        EXPECT_FALSE(follow->Highlighted()) << "nothing to do there before its station is done";
    }
}

TEST_F(StationTasks, EachChallengeStationNamesItsPairAndBothEndTheSabotage) {
    TaskList* list = world->FindObjectOfType<TaskList>(true);
    ASSERT_NE(list, nullptr);
    // Holds the main stations only; each pair is reached through its main station.
    const std::vector<BaseTask*> mains = list->ChallengeTasks();
    ASSERT_EQ(mains.size(), 2u);
    std::set<std::uint32_t> ids;
    for (BaseTask* main : mains) {
        SCOPED_TRACE(main->GetGameObject().Name());
        BaseTask* pair = main->PairTask();
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->PairTask(), nullptr) << "the pair is not a main station";
        ids.insert(main->Id());
        ids.insert(pair->Id());
        auto* repair = main->GetGameObject().GetComponent<ChallengeRepair>();
        ASSERT_NE(repair, nullptr);
        EXPECT_EQ(repair->_station.Get(), main);
        EXPECT_EQ(repair->_pair.Get(), pair);
        // Either end's completion tells the main station the repair is done, once (beside its sparks).
        for (BaseTask* t : {main, pair}) {
            int fixes = 0;
            // Listeners for other methods are passed over, so a station may have more effects on
            // completion as long as StationFixed is called exactly once.
            for (const auto& l : t->_onComplete.listeners)
                if (l.method == "StationFixed") {
                    ++fixes;
                    // The target is the main station's object even for the pair, because that is
                    // where ChallengeRepair sits.
                    EXPECT_EQ(l.target.Get(), &main->GetGameObject());
                }
            EXPECT_EQ(fixes, 1);
        }
        // The reset may also put the minigame's own lights back; exactly one listener asks the pair.
        int asksPair = 0;
        // Each comparison adds 1 or 0, so the sum is the number of listeners that call
        // RequireFixing on this pair.
        for (const auto& l : main->_onReset.listeners)
            asksPair += l.method == "RequireFixing" && l.target.Get() == &pair->GetGameObject();
        EXPECT_EQ(asksPair, 1);
    }
    // Two main stations with a pair each make four ids. An id used twice would collapse in the set
    // and fail the comparison.
    EXPECT_EQ(ids, (std::set<std::uint32_t>{101, 102, 103, 104}));
}

TEST_F(StationTasks, TheRigHasItsSceneViewAndItsHud) {
    TasksManager* manager = world->FindObjectOfType<TasksManager>(true);
    ASSERT_NE(manager, nullptr);
    // The view has to sit on the same object as the manager, not elsewhere in the rig.
    auto* view = manager->GetGameObject().GetComponent<NetworkView>();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->_sceneViewId, 0);
    EXPECT_NE(manager->TaskCamera(), nullptr);
    EXPECT_NE(manager->_titleText.Get(), nullptr);
    EXPECT_NE(manager->_taskListUI.Get(), nullptr);
    EXPECT_NE(world->FindObjectOfType<TaskList>(true)->Container.Get(), nullptr);
    // The field is a bit mask, not a layer number: layer 3, for instance, would be stored as 8.
    // Equality also demands that no other layer is in the mask.
    EXPECT_EQ(manager->_taskControlsLayer, 1u << world->Layers().NameToLayer("TaskControls"));
}

// Reads the template's file directly, without loading a scene; the world only supplies the content
// path and the layer names.
TEST(PlayerTemplate, TheCrewmatesInteractAbilityLooksOnTheTaskLayer) {
    engine::World w;
    std::ifstream in(w.GetPaths().contentPath + "/templates/CrewmatePlayer.json");
    const engine::Json t = engine::Json::parse(in);
    const int task = w.Layers().NameToLayer("Task");
    // Stops the test before the shift below, which would be undefined for a negative layer.
    ASSERT_GE(task, 0);
    // Without this flag a template that lost its InteractAbility would pass, since the checks in
    // the loop would never run.
    bool found = false;
    for (const auto& child : t["children"])
        for (const auto& c : child["components"])
            if (c["type"] == "InteractAbility") {
                found = true;
                // Only the Task bit is tested, so the ability may look on other layers too.
                EXPECT_NE(c["detectionLayers"].get<std::uint32_t>() & (1u << task), 0u);
                EXPECT_EQ(c["inputKey"], "F");
            }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace game
