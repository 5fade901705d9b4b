#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RuntimeTestWorld.h"
#include "game/runtime/UpdateManager.h"

using Kelvane::Tools::IUpdateable;
using Kelvane::Tools::UpdateManager;

namespace {

// Writes "<name>.U" / "<name>.F" to a journal and runs an optional action inside its call.
struct Probe : IUpdateable {
    Probe(std::string n, std::vector<std::string>& j) : name(std::move(n)), journal(j) {}
    void ManagedUpdate() override {
        journal.push_back(name + ".U");
        if (onUpdate) onUpdate();
    }
    void ManagedFixedUpdate() override { journal.push_back(name + ".F"); }
    std::string name;
    std::vector<std::string>& journal;
    std::function<void()> onUpdate;
};

class UpdateManagerTest : public ::testing::Test {
protected:
    UpdateManagerTest() : world(runtimetest::TempWorldOptions("dispatch")), scope(world) {}

    // One frame's Update walk, without the fixed steps.
    void UpdatePass() {
        journal.clear();
        manager()->Update();
    }
    UpdateManager* manager() { return UpdateManager::Instance(); }

    engine::World world;
    engine::World::Scope scope;
    std::vector<std::string> journal;
};

using Calls = std::vector<std::string>;

TEST_F(UpdateManagerTest, InstanceIsOneSceneObjectPerWorldAndNoneWhileQuitting) {
    UpdateManager* m = UpdateManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetGameObject().Name(), "UpdateManager");
    EXPECT_EQ(UpdateManager::Instance(), m);
    EXPECT_EQ(world.Find("UpdateManager"), &m->GetGameObject());

    // A second dispatcher in a scene destroys its own object at creation.
    engine::GameObject* copy = world.CreateObject("SecondDispatcher");
    copy->AddComponent<UpdateManager>();
    world.Frame(0.01f);
    EXPECT_EQ(world.Find("SecondDispatcher"), nullptr);
    EXPECT_EQ(UpdateManager::Instance(), m);

    world.Quit();
    EXPECT_EQ(UpdateManager::Instance(), nullptr);
}

TEST_F(UpdateManagerTest, ObjectsAddedDuringAPassAreCalledInThatPass) {
    Probe a("a", journal), b("b", journal), late("late", journal);
    a.onUpdate = [&] { manager()->AddUpdateable(&b, false); };
    manager()->AddUpdateable(&a, false);
    UpdatePass();
    EXPECT_EQ(journal, (Calls{"a.U", "b.U"}));
    UpdatePass();  // b is registered once, after a
    EXPECT_EQ(journal, (Calls{"a.U", "b.U"}));

    // The same in the late list.
    Probe lateTwo("late2", journal);
    late.onUpdate = [&] { manager()->AddUpdateable(&lateTwo, true); };
    manager()->AddUpdateable(&late, true);
    journal.clear();
    manager()->LateUpdate();
    EXPECT_EQ(journal, (Calls{"late.U", "late2.U"}));
}

TEST_F(UpdateManagerTest, RemovingItselfSkipsTheObjectThatMovesIntoItsSlot) {
    Probe a("a", journal), b("b", journal), c("c", journal);
    a.onUpdate = [&] { manager()->RemoveUpdateable(&a); };
    for (Probe* p : {&a, &b, &c})
        manager()->AddUpdateable(p, false);
    UpdatePass();
    EXPECT_EQ(journal, (Calls{"a.U", "c.U"}));  // b moved into a's slot during a's call
    UpdatePass();
    EXPECT_EQ(journal, (Calls{"b.U", "c.U"}));

    // The last one removing itself ends the walk cleanly.
    c.onUpdate = [&] { manager()->RemoveUpdateable(&c); };
    UpdatePass();
    EXPECT_EQ(journal, (Calls{"b.U", "c.U"}));
    UpdatePass();
    EXPECT_EQ(journal, (Calls{"b.U"}));
}

TEST_F(UpdateManagerTest, DuplicatesAndBothLists) {
    Probe x("x", journal);
    manager()->AddUpdateable(&x, false);
    manager()->AddUpdateable(&x, false);
    EXPECT_EQ(manager()->Updateables().size(), 1u);
    manager()->AddUpdateable(&x, true);
    manager()->AddUpdateable(&x, true);
    EXPECT_EQ(manager()->LateUpdateables().size(), 1u);

    // Removal takes the main-list entry first; the late entry stays until a second removal.
    manager()->RemoveUpdateable(&x);
    EXPECT_TRUE(manager()->Updateables().empty());
    ASSERT_EQ(manager()->LateUpdateables().size(), 1u);
    manager()->RemoveUpdateable(&x);
    EXPECT_TRUE(manager()->LateUpdateables().empty());
    manager()->RemoveUpdateable(&x);  // not registered: nothing happens
}

TEST_F(UpdateManagerTest, EngineFrameDrivesTheThreeWalks) {
    Probe main("m", journal), late("l", journal);
    manager()->AddUpdateable(&main, false);
    manager()->AddUpdateable(&late, true);
    world.Frame(0.f);  // the dispatcher's first frame (Start)
    journal.clear();
    world.Time().SetFixedDeltaTime(0.02f);
    world.Frame(0.041f);  // two physics steps
    // Physics steps come first, then the frame, then the late list; the late list never gets
    // a physics-step call.
    EXPECT_EQ(journal, (Calls{"m.F", "m.F", "m.U", "l.U"}));
}

// Registers itself while enabled, as the players, bots and monsters do.
class SelfRegistering : public engine::Component, public IUpdateable {
public:
    void OnEnable() override {
        if (auto* m = UpdateManager::Instance()) m->AddUpdateable(this, false);
    }
    void OnDisable() override {
        if (auto* m = UpdateManager::Instance()) m->RemoveUpdateable(this);
    }
    void ManagedUpdate() override { ++updates; }
    void ManagedFixedUpdate() override {}
    int updates = 0;
};

TEST_F(UpdateManagerTest, ASceneChangeLeavesNoStrayDispatcherAndTheNextSceneGetsAFreshOne) {
    world.Types().Register<SelfRegistering>("SelfRegistering");
    UpdateManager::Register(world);
    // In the first scene the dispatcher is scene data ahead of the player, so it is torn down
    // first and the player unregisters from a dispatcher that is already being destroyed.
    const engine::Json player = {{"name", "Player"}, {"components", {{{"type", "SelfRegistering"}}}}};
    const engine::Json dispatcher = {{"name", "UpdateManager"},
                                     {"components", {{{"type", "UpdateManager"}}}}};
    world.Scenes().RegisterScene("First", engine::Json{{"objects", {dispatcher, player}}});
    world.Scenes().RegisterScene("Second", engine::Json{{"objects", {player}}});
    world.Scenes().LoadSceneNow("First");
    world.Frame(0.02f);
    UpdateManager* first = UpdateManager::Instance();
    ASSERT_EQ(first->Updateables().size(), 1u);
    EXPECT_EQ(first->GetGameObject().GetScene(), world.Scenes().GetSceneByName("First"));

    world.Scenes().LoadScene("Second");
    world.Frame(0.02f);
    world.Frame(0.02f);
    auto dispatchers = world.FindObjectsOfType<UpdateManager>(true);
    ASSERT_EQ(dispatchers.size(), 1u);
    EXPECT_EQ(dispatchers[0]->GetGameObject().GetScene(), world.Scenes().GetSceneByName("Second"));
    ASSERT_EQ(dispatchers[0]->Updateables().size(), 1u);
    auto* live = world.FindObjectOfType<SelfRegistering>();
    ASSERT_NE(live, nullptr);
    EXPECT_GT(live->updates, 0);
}

}  // namespace
