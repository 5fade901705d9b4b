/*
 * Loads scenes from JSON and checks the objects, fields, references and events that come out, as
 * well as when scene switches take effect. The fixture registers the Door type, the Crate template
 * and two scenes in a fresh world, and gathers warning lines so that tests can tell which data was
 * refused. LoadSceneNow builds a scene inside the call, LoadScene waits for the end of the frame,
 * and LoadSceneAsync spreads the building over several frames. The async test makes its own world,
 * because it needs a content folder with a scene file in it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "TestComponents.h"

using namespace engine;

namespace {

// A scene with two doors that reference each other and an event wired to the partner.
const char* kStationJson = R"({
  "name": "Station",
  "objects": [
    {"name": "Doors", "children": [
      {"name": "A", "position": [1, 2, 3], "tag": "Door", "components": [
        {"type": "Door", "_speed": 2.5, "_count": 3, "_label": "airlock", "_offset": [0, 1, 0],
         "_target": "Doors/B", "_partner": "Doors/B",
         "_onOpen": [{"target": "Doors/B", "component": "Door", "method": "SetValue", "argument": 7.5},
                     {"target": "Lamp", "component": "GameObject", "method": "SetActive", "argument": false}]}
      ]},
      {"name": "B", "components": [{"type": "Door", "_nope": 1}]}
    ]},
    {"name": "Lamp", "layer": 5},
    {"name": "Spawned", "template": "Crate", "position": [0, 0, 9],
     "components": [{"type": "Door", "_count": 42}]}
  ]
})";

const char* kCrateJson = R"({"name": "Crate", "components": [{"type": "Door", "_count": 1, "_target": "Lid"}],
  "children": [{"name": "Lid"}]})";

struct SceneTest : ::testing::Test {
    // Declared before the world, so the log listener still has somewhere to write while the world
    // is torn down.
    std::vector<std::string> warnings;
    World world{coretest::TempWorldOptions("scene")};
    World::Scope scope{world};
    SceneTest() {
        // Scene data names components by string, so "Door" must be registered before a scene that
        // uses it is loaded.
        coretest::Door::Register(world.Types());
        world.Templates().Register("Crate", Json::parse(kCrateJson));
        world.Scenes().RegisterScene("Station", Json::parse(kStationJson));
        world.Scenes().RegisterScene("Menu", Json{{"objects", Json::array({Json{{"name", "MenuRoot"}}})}});
        // The options set the log level to Error, yet the tests rely on OnLine passing warnings as
        // well.
        world.Logger().OnLine.Add([this](LogLevel l, const std::string& s) {
            if (l == LogLevel::Warning) warnings.push_back(s);
        });
    }
};

TEST_F(SceneTest, LoadsFieldsReferencesTemplatesAndSceneEventsFromData) {
    Scene* scene = world.Scenes().LoadSceneNow("Station");
    ASSERT_NE(scene, nullptr);
    auto* a = scene->Find("Doors/A")->GetComponent<coretest::Door>();
    auto* b = scene->Find("Doors/B")->GetComponent<coretest::Door>();
    ASSERT_TRUE(a && b);
    EXPECT_FLOAT_EQ(a->_speed, 2.5f);
    EXPECT_EQ(a->_count, 3);
    EXPECT_EQ(a->_label, "airlock");
    EXPECT_EQ(a->_offset, Vector3(0, 1, 0));
    // A comes before B in the data, so its paths can only be resolved once B exists. Both fields
    // hold the same path; the field's type decides whether it yields the object or its Door.
    EXPECT_EQ(a->_target.Get(), &b->GetGameObject());
    EXPECT_EQ(a->_partner.Get(), b);
    EXPECT_EQ(a->GetTransform().Position(), Vector3(1, 2, 3));
    EXPECT_EQ(world.FindWithTag("Door"), &a->GetGameObject());
    EXPECT_EQ(scene->Find("Lamp")->Layer(), 5);
    // B's unknown field "_nope" is the one expected warning. If there are more, the message shows
    // the second.
    ASSERT_EQ(warnings.size(), 1u) << (warnings.size() > 1 ? warnings[1] : "");
    EXPECT_NE(warnings[0].find("_nope"), std::string::npos);

    GameObject* crate = scene->Find("Spawned");
    ASSERT_NE(crate, nullptr);
    auto* crateDoor = crate->GetComponent<coretest::Door>();
    EXPECT_EQ(crateDoor->_count, 42) << "the scene overrides the template's field";
    EXPECT_EQ(crateDoor->_target.Get(), scene->Find("Spawned/Lid")) << "template paths start at the template";
    // The scene's Door entry is merged into the template's Door, not added beside it.
    std::vector<coretest::Door*> doors;
    crate->GetComponents(doors);
    EXPECT_EQ(doors.size(), 1u);

    // Runs both wired calls: SetValue(7.5) on B's Door and SetActive(false) on Lamp.
    a->Open();
    EXPECT_FLOAT_EQ(b->lastValue, 7.5f);
    EXPECT_FALSE(scene->Find("Lamp")->ActiveSelf());
    int runtimeCalls = 0;
    a->_onOpen.AddListener([&] { ++runtimeCalls; });
    a->Open();
    // The listener was added after the first Open, so only the second one reaches it.
    EXPECT_EQ(runtimeCalls, 1);
}

TEST_F(SceneTest, SingleLoadsReplaceScenesAndSurvivorsStay) {
    world.Scenes().LoadSceneNow("Menu");
    GameObject* keeper = world.CreateObject("Keeper");
    // Without this the keeper would go with the Menu scene when Station replaces it.
    world.DontDestroyOnLoad(keeper);
    Ref<GameObject> menuRoot(world.Find("MenuRoot"));
    ASSERT_TRUE(menuRoot);

    int loadedEvents = 0;
    // The comparison adds 1 for Station and 0 for other scenes, so later loads of Menu do not
    // count.
    world.Scenes().sceneLoaded.Add([&](Scene& s, LoadSceneMode) { loadedEvents += s.Name() == "Station"; });
    world.Scenes().LoadScene("Station");
    EXPECT_TRUE(menuRoot) << "the switch happens at the end of the frame";
    world.Frame(0.02f);
    EXPECT_FALSE(menuRoot);
    EXPECT_EQ(loadedEvents, 1);
    EXPECT_EQ(world.Scenes().GetActiveScene()->Name(), "Station");
    EXPECT_EQ(world.Find("Keeper"), keeper);
    // The switch comes at the end of the frame, so that frame's 0.02 s do not count towards the
    // new level.
    EXPECT_LT(world.Time().TimeSinceLevelLoad(), 1e-6);

    world.Scenes().LoadScene("Menu", LoadSceneMode::Additive);
    world.Frame(0.02f);
    // The kept object does not add a scene to the count, and an additive load leaves Station
    // active.
    EXPECT_EQ(world.Scenes().SceneCount(), 2u);
    EXPECT_EQ(world.Scenes().GetActiveScene()->Name(), "Station");
    world.Scenes().UnloadSceneAsync("Menu");
    world.Frame(0.02f);
    EXPECT_EQ(world.Scenes().SceneCount(), 1u);
}

TEST_F(SceneTest, BackgroundLoadsBuildOverSeveralFramesAndWaitForActivation) {
    // A scene file of 10 objects, built 3 a frame.
    auto dir = std::filesystem::path(world.GetPaths().persistentDataPath) / "content";
    std::filesystem::create_directories(dir / "scenes");
    Json big{{"objects", Json::array()}};
    for (int i = 0; i < 10; ++i) big["objects"].push_back({{"name", "Obj" + std::to_string(i)}});
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // load starts.
    std::ofstream(dir / "scenes" / "Big.json") << big.dump();
    WorldOptions o = coretest::TempWorldOptions("scene-async");
    o.contentDir = dir.string();
    World w(o);
    World::Scope s(w);
    w.Scenes().objectsPerFrame = 3;
    auto op = w.Scenes().LoadSceneAsync("Big");
    op->allowSceneActivation = false;
    // The file is read on another thread; frames go on meanwhile (bounded by wall time).
    auto runUntil = [&](const std::function<bool()>& done) {
        // The frame count depends on how long the file read takes, so the loop is bounded by ten
        // seconds of wall time and hands the number of frames back.
        int frames = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            w.Frame(0.02f);
            ++frames;
            std::this_thread::yield();
        }
        return frames;
    };
    // With activation held back, progress reaches 0.9 but the operation is not done.
    int frames = runUntil([&] { return op->Progress() >= 0.9f; });
    // Ten objects at three a frame take 3 + 3 + 3 + 1, so at least four frames; waiting for the
    // read may add more.
    EXPECT_GE(frames, 4);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(w.Find("Obj0"), nullptr) << "nothing is visible before activation";
    op->allowSceneActivation = true;
    w.Frame(0.02f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_NE(w.Find("Obj9"), nullptr);

    // An unknown scene still ends its operation, so a caller waiting on IsDone is not stuck;
    // Succeeded tells the outcome.
    auto missing = w.Scenes().LoadSceneAsync("NoSuchScene");
    runUntil([&] { return missing->IsDone(); });
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->Succeeded());
}

TEST_F(SceneTest, MalformedDataIsReportedAndSkipped) {
    world.Scenes().RegisterScene("Bad", Json::parse(R"({"objects": [
        {"name": "X", "components": [{"type": "Door", "_speed": "fast"}, {"type": "Nope"}, {"no": 1}]},
        5,
        {"name": "Y", "position": "here", "children": [{"name": "Z", "template": "../../etc/passwd"}]}
    ]})"));
    Scene* scene = world.Scenes().LoadSceneNow("Bad");
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->Find("X")->GetComponent<coretest::Door>(), nullptr);
    // The text "fast" cannot fill a float, so the field keeps Door's default of 1.
    EXPECT_FLOAT_EQ(scene->Find("X")->GetComponent<coretest::Door>()->_speed, 1.f);
    // Z is still built although its template cannot be found, and the stray 5 before Y does not
    // stop the list.
    EXPECT_NE(scene->Find("Y/Z"), nullptr);
    EXPECT_GE(warnings.size(), 5u);
}

}  // namespace
