// A task station on its own: progress and completion, follow-ups shared by parents, the use
// prompt, virtual opening, the highlight that keeps a console's colours, and the deck's draw.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/player/PredictableRandomNumberGenerator.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/CompletionClaim.h"
#include "game/tasks/TaskHighlight.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksRegistration.h"

namespace game {
namespace {

using Status = BaseTask::completionStatus;

// Tallies how often each of a station's four events fired. The listeners hooked up in Add raise
// the numbers, so a test can tell "fired once" from "fired twice".
struct Counts {
    int reset = 0, complete = 0, failed = 0, ready = 0;
};

class TaskModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTaskTypes(world);
        world.Logger().OnLine.Add([this](engine::LogLevel, const std::string& l) { lines.push_back(l); });
    }
    // Builds a station on an object of the same name and hooks a counter to each of its events
    // before any test step can fire one. The tests look for that name again in the log text, as in
    // "Pump (BaseTask)".
    BaseTask* Add(const std::string& name, std::uint32_t id) {
        auto* task = world.CreateObject(name)->AddComponent<BaseTask>();
        task->_name = name;
        task->_id = id;
        // The listeners hold this reference for the rest of the test. That works because a
        // std::map never moves its entries when later stations are added; a container that
        // relocates them would leave the listeners dangling.
        Counts& c = counts[task];
        task->_onReset.AddListener([&c] { ++c.reset; });
        task->_onComplete.AddListener([&c] { ++c.complete; });
        task->_onFailed.AddListener([&c] { ++c.failed; });
        task->_onReady.AddListener([&c] { ++c.ready; });
        return task;
    }
    // Counts matching lines, not matches: a line that holds the text twice adds one.
    int Logged(const std::string& text) const {
        int n = 0;
        for (auto& l : lines)
            n += l.find(text) != std::string::npos;
        return n;
    }
    engine::World world;
    // Has to stay below world: members are built in order of declaration, and this one takes world
    // as its argument.
    engine::World::Scope scope{world};
    std::map<BaseTask*, Counts> counts;
    std::vector<std::string> lines;
};

// Walks SetProgress through its three outcomes: 0.5 is only stored, 0 fires the reset event, and 1
// completes the station.
TEST_F(TaskModelTest, ProgressStoresResetsOrCompletes) {
    BaseTask* t = Add("Pump", 1);
    world.Frame(0.02f);
    t->SetProgress(0.5f);
    EXPECT_FLOAT_EQ(t->Progress(), 0.5f);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(counts[t].reset + counts[t].complete, 0) << "in between only stores";

    t->SetProgress(0.f);
    EXPECT_EQ(counts[t].reset, 1);
    EXPECT_TRUE(t->Highlighted());
    EXPECT_EQ(t->CompletionStatus(), Status::Idle);

    t->SetProgress(1.f);
    EXPECT_EQ(counts[t].complete, 1);
    EXPECT_FALSE(t->Active());
    EXPECT_FALSE(t->Highlighted());
    EXPECT_EQ(t->CompletionStatus(), Status::Complete);
    EXPECT_EQ(Logged("no tasks manager in the scene"), 1) << "the close it asks for has no manager here";

    // Failing after completion takes progress from 1 back to 0 but leaves the status at Complete,
    // so neither value can be worked out from the other.
    t->Fail();
    EXPECT_EQ(counts[t].failed, 1);
    EXPECT_FLOAT_EQ(t->Progress(), 0.f);
    EXPECT_EQ(t->CompletionStatus(), Status::Complete) << "a failure leaves the status";
}

TEST_F(TaskModelTest, TheNetworksCompletionCountsOnce) {
    BaseTask* t = Add("Pump", 1);
    world.Frame(0.02f);
    t->SetAsCompleted();
    t->SetAsCompleted();
    EXPECT_EQ(counts[t].complete, 1);
    // Two calls give two of these lines but only one "already completed" line and one event, so
    // the repeat is logged like the first and then dropped.
    EXPECT_EQ(Logged("Settings task: Pump (BaseTask) as complete"), 2);
    EXPECT_EQ(Logged("Task: Pump (BaseTask) was already completed"), 1);

    BaseTask* retired = Add("Spare", 2);
    // Reaches the same final status as SetAsCompleted without firing the complete event, so
    // listeners hear nothing of it.
    retired->SetAsCompletedNoFeedback();
    EXPECT_EQ(retired->CompletionStatus(), Status::Complete);
    EXPECT_EQ(counts[retired].complete, 0);
}

TEST_F(TaskModelTest, AFollowUpCompletesItsWaitingParentsInTurn) {
    BaseTask* first = Add("First", 1);
    BaseTask* second = Add("Second", 2);
    BaseTask* follow = Add("FollowUp", 3);
    // Both links are made before the frame runs; after it the follow-up must list two parents, and
    // every later step relies on that number.
    first->_subTask = follow;
    second->_subTask = follow;
    world.Frame(0.02f);
    ASSERT_EQ(follow->ParentTasks().size(), 2u);

    // Done while no parent waits: it does not count.
    follow->Complete();
    EXPECT_EQ(counts[follow].complete, 0);
    EXPECT_EQ(follow->CompletionStatus(), Status::Idle);

    first->Complete();
    second->Complete();
    // The parent's complete event fires on entering WaitSubtask, not on reaching Complete, so a
    // listener must not take the event to mean the status is final.
    EXPECT_EQ(counts[first].complete, 1) << "a stage with a follow-up counts when its own part is done";
    EXPECT_EQ(first->CompletionStatus(), Status::WaitSubtask);
    EXPECT_EQ(follow->CompletionStatus(), Status::Idle);
    EXPECT_TRUE(follow->Highlighted());

    follow->Complete();  // serves the first parent, stays available for the second
    EXPECT_EQ(first->CompletionStatus(), Status::Complete);
    EXPECT_EQ(second->CompletionStatus(), Status::WaitSubtask);
    EXPECT_EQ(follow->CompletionStatus(), Status::Idle);
    EXPECT_EQ(counts[follow].complete, 0);

    follow->Complete();  // the last parent: the follow-up itself completes
    EXPECT_EQ(second->CompletionStatus(), Status::Complete);
    EXPECT_EQ(follow->CompletionStatus(), Status::Complete);
    // Three Complete calls on the follow-up give one event: the first found no parent waiting, the
    // second served First, and the third served Second and finished the follow-up too.
    EXPECT_EQ(counts[follow].complete, 1);
}

TEST_F(TaskModelTest, OnlyAnIdleStationOffersItselfAndOnlyItsOpenerClosesItVirtually) {
    BaseTask* t = Add("Pump", 1);
    engine::GameObject* character = world.CreateObject("Crewmate");
    engine::GameObject* other = world.CreateObject("Other");
    world.Frame(0.02f);
    EXPECT_TRUE(t->CanInteract(*character));
    EXPECT_EQ(t->Instructions(*character), "Press F to open");
    // The follow-up is attached after the frame has run, and Complete still has to leave the
    // station waiting for it.
    t->_subTask = Add("After", 2);
    t->Complete();
    EXPECT_FALSE(t->CanInteract(*character)) << "waiting for its follow-up";
    // Moves the station from waiting to Complete, so the next refusal covers a different status
    // from the one above.
    t->SetAsCompletedNoFeedback();
    EXPECT_FALSE(t->CanInteract(*character));

    // Virtual opening does not depend on CanInteract: this station is complete and refuses use,
    // yet it opens. A close from another character is ignored.
    t->VirtuallyOpen(character);
    t->VirtuallyClose(other);
    EXPECT_TRUE(t->Opened());
    t->VirtuallyClose(character);
    EXPECT_FALSE(t->Opened());
}

TEST_F(TaskModelTest, TheHighlightKeepsTheReplacedMaterialsColours) {
    engine::Material highlight("Highlight", engine::ShaderKind::Outline);
    highlight.SetColor("_OutlineColor", engine::Color{1.f, 0.9f, 0.3f, 1.f});
    engine::Material console("Console", engine::ShaderKind::Lit);
    console.SetColor("_Color", engine::Color{0.2f, 0.3f, 0.4f, 1.f});
    console.SetColor("_EmissionColor", engine::Color{0.1f, 0.f, 0.f, 1.f});
    // The copy mixes two sources: shader and outline colour come from the highlight, base and
    // emission colours from the console.
    engine::MaterialPtr copy = MakeOutlinedCopy(&highlight, console);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Shader(), engine::ShaderKind::Outline);
    EXPECT_EQ(copy->GetColor("_Color"), console.GetColor("_Color"));
    EXPECT_EQ(copy->GetColor("_EmissionColor"), console.GetColor("_EmissionColor"));
    EXPECT_EQ(copy->GetColor("_OutlineColor"), highlight.GetColor("_OutlineColor"));

    engine::RegisterRenderTypes(world);
    auto* renderer = world.CreateObject("Console")->AddComponent<engine::MeshRenderer>();
    auto own = std::make_shared<engine::Material>(console);
    renderer->SetSharedMaterials({own});
    TaskHighlight h;
    h.Build({engine::Ref<engine::Renderer>(renderer)}, 0, &highlight);
    h.Show(true);
    EXPECT_EQ(renderer->SharedMaterials()[0]->Shader(), engine::ShaderKind::Outline);
    h.Show(false);
    // Compares shared pointers, so the very material object must be back in the slot; an equal
    // copy would not pass.
    EXPECT_EQ(renderer->SharedMaterials()[0], own);
    TaskHighlight outside;
    // The renderer has one material, so slot 0 is its only valid index and 3 lies past the end.
    // Build and Show must both tolerate that.
    outside.Build({engine::Ref<engine::Renderer>(renderer)}, 3, &highlight);
    outside.Show(true);
    EXPECT_EQ(renderer->SharedMaterials()[0], own) << "a slot outside the list shows nothing";
}

TEST(DeckDraw, OneSeedGivesOneDealAndAShortPoolGivesUp) {
    const std::vector<std::uint32_t> pool{1, 2, 3, 4, 5, 6, 7, 8};
    // Each deal starts a new generator, so the deck depends only on seed and size. DrawFromPool
    // yields an index into the pool, not a station id: index 0 stands for station 1. An empty
    // result ends the deal early with a shorter deck.
    auto deal = [&](std::uint32_t seed, std::size_t n) {
        PredictableRandomNumberGenerator rng(seed);
        std::vector<std::uint32_t> deck;
        while (deck.size() < n)
            if (auto i = DrawFromPool(pool, deck, rng))
                deck.push_back(pool[*i]);
            else
                break;
        return deck;
    };
    EXPECT_EQ(deal(12345, 6), deal(12345, 6));
    EXPECT_NE(deal(12345, 6), deal(54321, 6));
    const auto all = deal(777, 8);
    // Checks two things at once: a repeated station or a deal that stopped early would each leave
    // fewer than 8 distinct ids.
    EXPECT_EQ(std::set<std::uint32_t>(all.begin(), all.end()).size(), 8u) << "no station twice";
    PredictableRandomNumberGenerator rng(1);
    EXPECT_FALSE(DrawFromPool(pool, pool, rng)) << "every try hits a dealt station";
    EXPECT_FALSE(DrawFromPool({}, {}, rng));
}

// The host's test of a claimed finish: each fact alone refuses it; the host's own player's finish
// is already applied, so a station that reads done still counts for it.
TEST(CompletionClaimTest, EachFactTheHostHoldsCanRefuseAClaim) {
    // Values go in by position, so a change in the struct's field order could shift their meaning
    // and still compile. The single false is appliedHere; the other flags are true, and the rows
    // below turn them off.
    CompletionClaim honest{true, true, true, true, 1.5f, 4.f, false, true, true};
    struct Case {
        const char* name;
        // A plain function pointer, so the rows can use only lambdas that capture nothing.
        void (*change)(CompletionClaim&);
        const char* refusal;  // empty: credited
    };
    // Each row spoils the honest claim in its own way. A NaN distance needs its own row because
    // every ordered comparison with NaN is false, so a bare "distance > reach" would let it
    // through. The appliedHere rows show that the flag excuses a finished station and one not in
    // play, but not distance.
    const Case cases[] = {
        {"honest", [](CompletionClaim&) {}, ""},
        {"never granted", [](CompletionClaim& c) { c.holder = false; }, "not open for this player"},
        {"unknown player", [](CompletionClaim& c) { c.playerKnown = false; }, "no such player"},
        {"dead", [](CompletionClaim& c) { c.alive = false; }, "dead"},
        {"impostor", [](CompletionClaim& c) { c.crewmate = false; }, "not a crewmate"},
        {"far away", [](CompletionClaim& c) { c.distance = 30.f; }, "reach"},
        {"no position", [](CompletionClaim& c) { c.distance = std::nanf(""); }, "reach"},
        {"already done", [](CompletionClaim& c) { c.stillToDo = false; }, "already completed"},
        {"not in play", [](CompletionClaim& c) { c.inPlay = false; }, "not in play"},
        {"the host's own, applied here",
         [](CompletionClaim& c) { c.appliedHere = true, c.stillToDo = false, c.inPlay = false; }, ""},
        {"the host's own, from afar",
         [](CompletionClaim& c) { c.appliedHere = true, c.distance = 30.f; }, "reach"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for every row, so one row's change cannot leak into the next.
        CompletionClaim claim = honest;
        c.change(claim);
        const std::string why(RefuseCompletion(claim));
        // Credited rows need an exact comparison, since searching for an empty text succeeds in
        // any string and would accept every refusal.
        if (*c.refusal == '\0')
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace game
