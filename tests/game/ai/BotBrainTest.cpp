// The bot's brain on one machine without a room: the once-a-second roll, the pick among a
// behaviour's candidates, the rules for a new opponent, what the bot can see and how long its
// look around the player list takes. Players come from small templates with real colliders.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/locomotion/Locomotion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "game/ai/AiController.h"
#include "game/ai/BehaviorLibrary.h"
#include "game/ai/BotBehaviors.h"
#include "game/network/MatchLink.h"
#include "game/network/NetworkRegistration.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/UpdateManager.h"
#include "tests/support/TestWorldOptions.h"

namespace {

using engine::Vector3;
using game::AiController;
using game::NetworkedPlayer;

// The scene's match controller as far as the bots ask it: the mode and whether it is over.
struct StubMatch final : game::IMatchController {
    game::gameMode mode = game::gameMode::Multiplayer;
    game::gameMode GetGameMode() const override { return mode; }
    bool IsGameOver() const override { return false; }
    std::uint8_t GetNextSpawnPoint(game::playerType) override { return 0; }
    engine::Transform* GetSpawnPoint(std::uint8_t, game::playerType) override { return nullptr; }
    bool GetSpawnPlace(std::uint8_t, game::playerType, Vector3&, engine::Quaternion&) override { return false; }
    void StartCountdown(double) override {}
    void ConfirmMatchStart(bool) override {}
};

// A graph for these tests: a watcher that stands (long idle) and reacts to what it sees.
constexpr const char* kGraph = R"({"behaviours": {
  "Watch":     {"type": "IdleBehavior", "_minDuration": 1000, "_maxDuration": 1000, "_rotationRate": 0,
                "next": ["ImpostorOnly", "Hide"], "alternate": ["Rest"],
                "seeOpponent": ["Chase"]},
  "Chase":     {"type": "RoamAroundBehavior", "_roamType": "PatrolPoints", "seeOpponent": ["Chase"]},
  "ImpostorOnly": {"type": "IdleBehavior", "role": "Impostor"},
  "Hide":      {"type": "HideSpotBehavior", "role": "Crewmate"},
  "Rest":      {"type": "IdleBehavior", "role": "Crewmate"},
  "Flee":      {"type": "FleeImpostorBehavior", "role": "Crewmate"}
}})";

struct OfflineBots : ::testing::Test {
    engine::World world{crewfall::test::TestWorldOptions("crewfall-bot-brain-test")};
    engine::World::Scope scope{world};
    StubMatch match;
    game::BehaviorLibrary* library = nullptr;

    void SetUp() override {
        engine::InstallLocomotion(world);
        engine::RegisterAnimTypes(world.Types());
        engine::RegisterRenderTypes(world);
        Kelvane::Tools::UpdateManager::Register(world);
        game::RegisterNetworkTypes(world);
        game::RegisterPlayerTypes(world);
        game::RegisterBotBrains(world);
        for (int role : {0, 1}) {
            engine::Json t = engine::Json::parse(R"({"components": [
                {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.35, "height": 1.8},
                {"type": "CharacterLocomotion", "useGravity": false},
                {"type": "NetworkedPlayer"}]})");
            t["components"][2]["_type"] = role;
            t["components"][2]["_playerAvatar"] = role == 1 ? "ImpostorBody" : "CrewmateBody";
            world.Templates().Register(role == 1 ? "TestImpostor" : "TestCrewmate", t);
        }
        world.Scenes().RegisterScene("Test", engine::Json{{"name", "Test"}, {"objects", engine::Json::array()}});
        world.Scenes().LoadSceneNow("Test");
        world.Registry().Set<game::IMatchController>(&match);
        library = &world.Registry().Emplace<game::BehaviorLibrary>(world);
        ASSERT_TRUE(library->LoadText(kGraph, "test graph")) << library->Problems().front();
    }
    void TearDown() override { world.Registry().Clear<game::IMatchController>(&match); }

    NetworkedPlayer* Spawn(bool impostor, const Vector3& at, float yaw = 0.f) {
        engine::GameObject* go = world.Instantiate(impostor ? "TestImpostor" : "TestCrewmate", at,
                                                   engine::AngleAxis(yaw, engine::Up()));
        return go ? go->GetComponent<NetworkedPlayer>() : nullptr;
    }
    // A bot facing +z, with its brain in the named behaviour.
    AiController* Bot(NetworkedPlayer& player, const char* behavior = "Watch") {
        AiController* ai = player.GetGameObject().AddComponent<AiController>();
        ai->_visionLayer = (1u << 0) | (1u << 9);
        if (behavior) ai->SetBehavior(library->Find(behavior));
        return ai;
    }
    void Wall(const Vector3& at) {
        engine::GameObject* go = world.CreateObject("Wall");
        go->SetLayer(9);
        go->GetTransform().SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->SetSize({4.f, 4.f, 0.2f});
    }
    void Settle() {
        world.Frame(0.02f);
        engine::GetPhysics(world)->SyncTransforms();
    }
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-6; t += 0.02) world.Frame(0.02f);
    }
    const char* Current(AiController& ai) { return ai.CurrentBehavior() ? ai.CurrentBehavior()->Name().c_str() : "none"; }
};

TEST_F(OfflineBots, TheRollIsLimitedToOncePerSecondForTheWholeBot) {
    NetworkedPlayer* p = Spawn(false, {0, 0, 0});
    AiController* ai = Bot(*p, nullptr);  // no behaviour rolling in between
    Run(1.1);  // the first roll waits a second from the brain's creation
    EXPECT_TRUE(ai->TryRandomChance(1.f));
    EXPECT_FALSE(ai->TryRandomChance(1.f));  // same second: no roll at all
    Run(0.5);
    EXPECT_FALSE(ai->TryRandomChance(1.f));
    Run(0.6);
    EXPECT_FALSE(ai->TryRandomChance(0.f));  // a roll that cannot win still uses up the second
    EXPECT_FALSE(ai->TryRandomChance(1.f));
    Run(1.05);
    EXPECT_TRUE(ai->TryRandomChance(1.f));
}

TEST_F(OfflineBots, APickWithoutCandidatesLeavesTheBotWhereItIs) {
    NetworkedPlayer* p = Spawn(false, {0, 0, 0});
    AiController* ai = Bot(*p);
    const game::AiBehaviorBase* watch = library->Find("Watch");
    // "next": an impostor's behaviour and hiding, which the lobby forbids.
    match.mode = game::gameMode::Lobby;
    EXPECT_FALSE(watch->NextBehavior(*ai));
    EXPECT_STREQ(Current(*ai), "Watch");
    EXPECT_FALSE(watch->ContingecyBehavior(*ai));  // an empty list
    EXPECT_STREQ(Current(*ai), "Watch");
    // Out of the lobby the crewmate's hiding qualifies and is the only pick.
    match.mode = game::gameMode::Multiplayer;
    const game::AiBehaviorBase* chosen = nullptr;
    EXPECT_TRUE(watch->PickNextBehavior(*ai, watch->NextBehaviors(), chosen));
    EXPECT_EQ(chosen, library->Find("Hide"));
    // An impostor body takes only its own.
    NetworkedPlayer* q = Spawn(true, {5, 0, 0});
    AiController* impostor = Bot(*q);
    EXPECT_TRUE(watch->PickNextBehavior(*impostor, watch->NextBehaviors(), chosen));
    EXPECT_EQ(chosen, library->Find("ImpostorOnly"));
}

TEST_F(OfflineBots, HidingIsNeverEnteredInTheLobby) {
    NetworkedPlayer* p = Spawn(false, {0, 0, 0});
    AiController* ai = Bot(*p);
    const game::AiBehaviorBase* hide = library->Find("Hide");
    match.mode = game::gameMode::Lobby;
    EXPECT_FALSE(hide->Evaluate(*ai));
    match.mode = game::gameMode::Multiplayer;
    EXPECT_TRUE(hide->Evaluate(*ai));
    p->InvisibleDurationTimer().Reset();  // nor while invisible
    EXPECT_FALSE(hide->Evaluate(*ai));
}

TEST_F(OfflineBots, ANewOpponentFollowsTheSightingRules) {
    struct Case {
        const char* what;
        bool hasOpponent, previousIsNew, newIsCloser;
        bool switches;          // the see-opponent pick runs and Opponent becomes the new player
        bool previousBecomesNew;
    };
    const Case cases[] = {
        {"first sighting", false, false, true, true, true},
        {"the opponent it saw last", true, true, true, false, false},
        {"a farther second impostor", true, false, false, false, true},
        {"a closer second impostor", true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkedPlayer* self = Spawn(false, {0, 0, 0});
        NetworkedPlayer* current = Spawn(true, {0, 0, 4});
        NetworkedPlayer* seen = Spawn(true, {0, 0, c.newIsCloser ? 2.f : 8.f});
        NetworkedPlayer* other = Spawn(true, {3, 0, 3});
        AiController* ai = Bot(*self);
        auto& data = ai->Data();
        if (c.hasOpponent) {
            data.Opponent = current;
            data.PreviousOpponent = c.previousIsNew ? seen : other;
        }
        library->Find("Watch")->SeeOpponentBehavior(*ai, *seen);
        EXPECT_EQ(std::string(Current(*ai)) == "Chase", c.switches);
        EXPECT_EQ(data.Opponent.Get(), c.switches ? seen : (c.hasOpponent ? current : nullptr));
        EXPECT_EQ(data.PreviousOpponent.Get(), c.previousBecomesNew ? seen : (c.previousIsNew ? seen : other));
        for (NetworkedPlayer* p : {self, current, seen, other}) world.Destroy(&p->GetGameObject());
        world.Frame(0.02f);
    }
    // A teammate is no opponent at all.
    NetworkedPlayer* self = Spawn(false, {0, 0, 0});
    NetworkedPlayer* mate = Spawn(false, {0, 0, 2});
    AiController* ai = Bot(*self);
    library->Find("Watch")->SeeOpponentBehavior(*ai, *mate);
    EXPECT_STREQ(Current(*ai), "Watch");
    EXPECT_EQ(ai->Data().PreviousOpponent.Get(), nullptr);
}

TEST_F(OfflineBots, TheInvisibleTheDeadTheHiddenBehindWallsAndThoseBehindTheBotAreNotSeen) {
    NetworkedPlayer* self = Spawn(false, {0, 0, 0});
    AiController* ai = Bot(*self);
    NetworkedPlayer* inFront = Spawn(true, {0, 0, 6});
    NetworkedPlayer* invisible = Spawn(true, {2, 0, 6});
    NetworkedPlayer* behindWall = Spawn(true, {-6, 0, 6});
    NetworkedPlayer* behindBot = Spawn(true, {0, 0, -6});
    NetworkedPlayer* dead = Spawn(true, {4, 0, 8});
    Wall({-3.f, 1.f, 3.f});
    Settle();
    invisible->InvisibleDurationTimer().Reset();
    dead->PerformDeath(*inFront);
    Settle();
    EXPECT_TRUE(ai->CanSeeTarget(*inFront));
    EXPECT_FALSE(ai->CanSeeTarget(*invisible));
    EXPECT_FALSE(ai->CanSeeTarget(*behindWall));
    EXPECT_FALSE(ai->CanSeeTarget(*behindBot));  // 180 degrees: outside the 100 of its view
    EXPECT_FALSE(ai->CanSeeTarget(*dead));
    EXPECT_TRUE(ai->CheckVisionAngle(*behindWall));
    EXPECT_FALSE(ai->CheckVisionAngle(*behindBot));
    // Turned round it sees the one that was behind it.
    self->SetPositionRotation({0, 0, 0}, 180.f);
    Settle();
    EXPECT_TRUE(ai->CanSeeTarget(*behindBot));
}

TEST_F(OfflineBots, ASweepOfEightPlayersTakesFourSecondsAndOnlyAVisibleOpponentTriggers) {
    // The bot, two teammates, a dead and an invisible impostor, two impostors out of sight and
    // one in plain view: eight entries, one look every half second.
    NetworkedPlayer* self = Spawn(false, {0, 0, 0});
    AiController* ai = Bot(*self);
    Spawn(false, {1, 0, 3});
    Spawn(false, {-1, 0, 3});
    NetworkedPlayer* dead = Spawn(true, {2, 0, 5});
    NetworkedPlayer* invisible = Spawn(true, {-2, 0, 5});
    Spawn(true, {0, 0, -8});
    Spawn(true, {-8, 0, -8});
    NetworkedPlayer* visible = Spawn(true, {0, 0, 9});
    Settle();
    dead->PerformDeath(*visible);
    invisible->InvisibleDurationTimer().SetTime(1000.f, true);
    // The chase marker reacts to a sighting; put the watcher back after each one to count them.
    int sightings = 0;
    ai->OnBehaviorChanged.Add([&](AiController& bot, const game::AiBehaviorBase& b) {
        if (b.Name() == "Chase") ++sightings;
    });
    const std::int32_t start = ai->CurrentTargetIndex();
    int looks = 0;
    std::int32_t last = start;
    // A look needs more than half a second since the last one: on 20 ms steps every 0.52 s.
    for (int step = 0; step < 210; ++step) {
        world.Frame(0.02f);
        if (ai->CurrentTargetIndex() != last) ++looks;
        last = ai->CurrentTargetIndex();
        if (std::string(Current(*ai)) == "Chase") {
            ai->Data().Opponent.Reset();
            ai->Data().PreviousOpponent.Reset();
            ai->SetBehavior(library->Find("Watch"));
        }
    }
    EXPECT_EQ(looks, 8);
    EXPECT_EQ(ai->CurrentTargetIndex(), start);  // one full sweep, back at the first entry
    EXPECT_EQ(sightings, 1);  // the impostor in plain view, the last of the list
    EXPECT_EQ(ai->Data().PreviousOpponent.Get(), nullptr);  // (reset after the sighting)
    (void)visible;
}

TEST_F(OfflineBots, AnInvisibleBotLooksAroundUnlessItsBehaviourForbidsIt) {
    NetworkedPlayer* self = Spawn(false, {0, 0, 0});
    AiController* ai = Bot(*self);
    self->InvisibleDurationTimer().SetTime(1000.f, true);
    EXPECT_TRUE(library->Find("Watch")->ValidateVision(*ai));
    EXPECT_FALSE(library->Find("Flee")->ValidateVision(*ai));
    const std::int32_t before = ai->CurrentTargetIndex();
    Spawn(true, {0, 0, 50});
    Spawn(true, {0, 0, 60});
    Run(0.6);
    EXPECT_NE(ai->CurrentTargetIndex(), before);
}

TEST_F(OfflineBots, MistakesInTheAssetsAreNamedAndOnlyTheBadPartIsDropped) {
    game::BehaviorLibrary bad(world);
    EXPECT_FALSE(bad.LoadText(R"({"behaviours": {
        "Good":  {"type": "IdleBehavior", "_minDuration": "long", "next": ["Good", "Missing"], "_maxDuraton": 3},
        "Odd":   {"type": "DanceBehavior"},
        "Roam":  {"type": "RoamAroundBehavior", "role": "Pilot", "_roamType": "Everywhere"}
    }})", "bad.json"));
    ASSERT_NE(bad.Find("Good"), nullptr);
    EXPECT_EQ(bad.Find("Odd"), nullptr);
    ASSERT_NE(bad.Find("Roam"), nullptr);
    EXPECT_EQ(bad.Find("Good")->NextBehaviors().size(), 1u);
    const auto* idle = dynamic_cast<const game::IdleBehavior*>(bad.Find("Good"));
    EXPECT_EQ(idle->_minDuration, 2.f);
    std::string all;
    for (const std::string& p : bad.Problems()) all += p + "\n";
    for (const char* expected : {"'Good': '_minDuration' must be a number", "no behaviour named \"Missing\"",
                                 "unknown parameter '_maxDuraton'", "unknown type 'DanceBehavior'",
                                 "role must be", "'_roamType' is not one of its choices"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    EXPECT_FALSE(bad.LoadText("{ not json", "broken.json"));
    EXPECT_NE(bad.Problems().back().find("broken.json"), std::string::npos);
}

TEST_F(OfflineBots, TheShippedGraphLoadsCleanlyAndReachesEveryBehaviourKind) {
    game::BehaviorLibrary shipped(world);
    shipped.LoadFolder(world.GetPaths().contentPath + "/behaviours");
    EXPECT_TRUE(shipped.Problems().empty()) << shipped.Problems().front();
    std::set<std::string> kinds;
    for (const game::AiBehaviorBase* b : shipped.All()) kinds.insert(b->TypeName());
    EXPECT_EQ(kinds.size(), 8u);
    // Chase and flee need an opponent: only see-opponent lists (or a gate entered from one) lead there.
    for (const game::AiBehaviorBase* b : shipped.All())
        for (const auto* list : {&b->NextBehaviors(), &b->AlternateBehaviors(), &b->ContingencyBehaviors()})
            for (const game::AiBehaviorBase* next : *list) {
                const std::string kind = next->TypeName();
                if (kind == "ChaseCrewmateBehavior" || kind == "FleeImpostorBehavior") {
                    EXPECT_TRUE(std::string(b->TypeName()) == "GoInvisibleBehavior" ||
                                std::string(b->TypeName()) == "FleeImpostorBehavior")
                        << b->Name() << " -> " << next->Name();
                }
            }
}

}  // namespace
