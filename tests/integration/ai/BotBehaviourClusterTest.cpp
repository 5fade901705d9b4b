// The behaviours against the station's real parts on the host: the sabotage request and its
// cooldown, the stations a bot heads for during a sabotage, the lock at a station, the end of a
// flight, a stay in a hiding spot, the invisibility gate and a chase that ends in a kill. Each
// test puts a bot straight into a behaviour of a small graph whose lists end in a marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.h"
#include "game/ai/AiBehaviorBase.h"
#include "game/ai/AiController.h"
#include "game/ai/BehaviorLibrary.h"
#include "game/ai/BotBehaviors.h"
#include "game/hiding/HidingSpotDoor.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "tests/integration/ai/StationMachines.h"

namespace {

using namespace crewfall::test;
using game::AiController;
using game::NetworkedPlayer;

// Marker and Rest are idle behaviours that last 1000, far longer than any test, so a bot that gets
// there stays and its behaviour's name tells which list it took: Marker for "next", Rest for
// "alternate" or "contingency". Chances and areas of 0 and equal minimum and maximum times take
// the luck out of the results. TestWander has no contingency on purpose, for the test with the
// walls.
constexpr const char* kTestGraph = R"({"behaviours": {
  "Marker":       {"type": "IdleBehavior", "_minDuration": 1000, "_maxDuration": 1000, "_rotationRate": 0},
  "Rest":         {"type": "IdleBehavior", "_minDuration": 1000, "_maxDuration": 1000, "_rotationRate": 0},
  "TestFlee":     {"type": "FleeImpostorBehavior", "role": "Crewmate", "_safeDistance": 10,
                   "_invisibilityChance": 0, "next": ["Marker"], "alternate": ["Rest"]},
  "TestTask":     {"type": "LookForTaskBehavior", "role": "Crewmate", "_invisibleChances": 0,
                   "next": ["Marker"], "contingency": ["Rest"]},
  "TestGate":     {"type": "GoInvisibleBehavior", "role": "Crewmate", "next": ["Marker"], "contingency": ["Rest"]},
  "TestSabotage": {"type": "SabotageBehavior", "role": "Impostor", "next": ["Marker"], "contingency": ["Rest"]},
  "TestHide":     {"type": "HideSpotBehavior", "role": "Crewmate", "_hideSpotMinDuration": 2,
                   "_hideSpotMaxDuration": 2, "next": ["Marker"], "alternate": ["Rest"]},
  "TestChase":    {"type": "ChaseCrewmateBehavior", "role": "Impostor", "_pathUpdateRate": 0.3,
                   "next": ["Marker"], "contingency": ["Rest"]},
  "TestWalk":     {"type": "RoamAroundBehavior", "_randomArea": 0, "next": ["Marker"], "contingency": ["Rest"]},
  "TestWander":   {"type": "RoamAroundBehavior", "_randomArea": 0, "next": ["Marker"]},
  "TestRoamTasks": {"type": "RoamAroundBehavior", "role": "Impostor", "_roamType": "IncompleteTask",
                   "_randomArea": 0, "next": ["Marker"], "alternate": ["Rest"]}
}})";

// Runs one station machine as the host and gives the tests short ways to spawn a bot, place it and
// put it into a behaviour. All changes to the game go through the host's Do.
struct StationBots : ::testing::Test {
    Cluster cluster{StationClusterOptions(3)};
    // Both pointers are filled in SetUp and lead to objects that live with the cluster, so the
    // fixture never deletes them.
    Machine* host = nullptr;
    game::BehaviorLibrary* library = nullptr;

    void SetUp() override {
        BotMatchSettings settings;
        // The tests that need a free sabotage wait up to 40 for this cooldown to run out, so a
        // longer one means raising those limits too.
        settings.sabotageCooldown = 30;
        host = &JoinStation(cluster, "host", "ROOM", &settings);
        host->Do([&] {
            library = &game::BehaviorLibrary::Of(host->World());
            ASSERT_TRUE(library->LoadText(kTestGraph, "test graph"));
        });
    }
    // The host's brain of the n-th bot of a role (spawned now), resting until a test moves it.
    AiController* NewBot(game::playerType role) {
        // The brains that exist before the spawn are noted so that the new one can be told apart
        // from older bots of the same role.
        const std::vector<AiController*> before = Brains(*host);
        SpawnBots(cluster, *host, role == game::playerType::Crewmate ? 1 : 0, role == game::playerType::Imposter ? 1 : 0);
        // Every bot the test has not taken rests: a bot on the shipped graph would come for
        // the test's bots or do their stations.
        AiController* ai = nullptr;
        for (AiController* b : Brains(*host)) {
            // A bot handed out earlier keeps its behaviour, so a test can call NewBot a second
            // time without disturbing the first bot.
            if (std::find(taken.begin(), taken.end(), b) != taken.end()) continue;
            Enter(*b, "Rest");
            // Takes the first brain that has the wanted role and was not there before the spawn.
            // It has already been sent to Rest by the line above.
            if (!ai && b->Role() == role && std::find(before.begin(), before.end(), b) == before.end()) ai = b;
        }
        EXPECT_TRUE(ai && ai->Role() == role);
        // Remembered so that the next call leaves this bot alone. When no bot was found the
        // failure is recorded, null is returned and the list stays as it is.
        if (ai) taken.push_back(ai);
        return ai;
    }
    std::vector<AiController*> taken;
    // The behaviour may hand over to another one within this call, so Current can already name a
    // bot's next behaviour right after Enter.
    void Enter(AiController& ai, const char* name) {
        host->Do([&] { ai.SetBehavior(library->Find(name)); });
    }
    // The yaw is in degrees.
    void Place(AiController& ai, const engine::Vector3& at, float yaw = 0.f) {
        host->Do([&] { ai.GetNetworkedPlayer()->SetPositionRotation(at, yaw); });
    }
    static std::string Current(AiController& ai) {
        return ai.CurrentBehavior() ? ai.CurrentBehavior()->Name() : "none";
    }
    game::TasksManager* Tasks() { return game::TasksManager::Instance(host->World()); }
    game::TaskList* Deck() { return game::TaskList::Instance(host->World()); }
};

// Enters the sabotage twice, once with the cooldown running and once after it. The first must go
// to Rest without a request, the second must send one request and go to Marker.
TEST_F(StationBots, ASabotageIsAskedForOnceAndTheCooldownSendsTheBotToItsContingency) {
    AiController* impostor = NewBot(game::playerType::Imposter);
    // The match starts with the cooldown running.
    ASSERT_TRUE(Tasks()->SabotageCooldown().Running());
    Enter(*impostor, "TestSabotage");
    // No time passes between Enter and this check, so the refusal has to come on entering the
    // behaviour.
    EXPECT_EQ(Current(*impostor), "Rest");
    EXPECT_EQ(host->CountLog("Requesting to sabotage"), 0);  // nothing sent
    ASSERT_TRUE(cluster.RunUntil([&] { return !Tasks()->SabotageCooldown().Running(); }, 40));
    Enter(*impostor, "TestSabotage");
    EXPECT_EQ(Current(*impostor), "Marker");  // asked, and on at once without waiting
    EXPECT_EQ(host->CountLog("Requesting to sabotage"), 1);
    // The request and the lock are separate steps: the bot has moved on already when the tasks
    // become locked.
    ASSERT_TRUE(cluster.RunUntil([&] { return Tasks()->TasksLocked(); }, 2));
    // The sabotage starts the cooldown again, which keeps the next one away.
    EXPECT_TRUE(Tasks()->SabotageCooldown().Running());
}

// Compares the stations offered to a crewmate before and during a sabotage. Before it they are the
// lockable ones of the deck, during it the active challenges.
TEST_F(StationBots, DuringASabotageTheBotGoesOnlyToTheStationsThatNeedFixing) {
    AiController* crew = NewBot(game::playerType::Crewmate);
    std::vector<game::BaseTask*> before;
    host->Do([&] { before = game::LookForTaskBehavior::Candidates(*crew); });
    ASSERT_FALSE(before.empty());
    for (game::BaseTask* t : before) EXPECT_TRUE(t->CanBeLocked()) << t->Describe();  // the deck
    AiController* impostor = NewBot(game::playerType::Imposter);
    ASSERT_TRUE(cluster.RunUntil([&] { return !Tasks()->SabotageCooldown().Running(); }, 40));
    Enter(*impostor, "TestSabotage");
    ASSERT_TRUE(cluster.RunUntil([&] { return Tasks()->TasksLocked(); }, 2));
    std::vector<game::BaseTask*> during;
    host->Do([&] { during = game::LookForTaskBehavior::Candidates(*crew); });
    ASSERT_FALSE(during.empty());
    // Builds the expected list by hand. Each challenge adds at most one station: itself if it is
    // active, or else its pair if that one is active.
    std::vector<game::BaseTask*> needFixing;
    for (game::BaseTask* challenge : Deck()->ChallengeTasks()) {
        if (challenge->Active()) needFixing.push_back(challenge);
        else if (challenge->PairTask() && challenge->PairTask()->Active()) needFixing.push_back(challenge->PairTask());
    }
    // Comparing vectors also compares their order, so the candidates must come in the order of
    // ChallengeTasks.
    EXPECT_EQ(during, needFixing);
    Enter(*crew, "TestTask");
    // The station is chosen on entering the behaviour, so it can be read without letting time
    // pass.
    game::BaseTask* heading = crew->Data().Task.Get();
    EXPECT_NE(std::find(needFixing.begin(), needFixing.end(), heading), needFixing.end()) << Current(*crew);
}

// The bot is already on its way to a normal station when it arrives to find the tasks locked. It
// must turn to Rest and must not be left registered as having the station open.
TEST_F(StationBots, ABotAtALockableStationWhileTheTasksAreLockedTurnsToItsContingency) {
    AiController* crew = NewBot(game::playerType::Crewmate);
    game::BaseTask* station = nullptr;
    // Picked before the lock, because during a sabotage the candidates are the stations to fix and
    // not the lockable ones.
    host->Do([&] { station = game::LookForTaskBehavior::Candidates(*crew).front(); });
    ASSERT_TRUE(station && station->CanBeLocked());
    // Sets the lock directly, with no sabotage and so no cooldown to wait for.
    host->Do([&] { Tasks()->LockTasks(true); });
    ASSERT_TRUE(Tasks()->TasksLocked());
    // Walking to the station: the bot starts beside it, with its way there computed.
    Place(*crew, station->GetTransform().Position());
    cluster.Run(0.1);
    host->Do([&] {
        auto& data = crew->Data();
        // Entering comes first because the behaviour chooses a station of its own. The lines below
        // then replace the task and the target, and the path is computed last so that it leads to
        // the new target.
        Enter(*crew, "TestTask");
        data.Task = station;
        data.Target = station->GetTransform().Position();
        library->Find("TestTask")->CalculatePath(*crew);
    });
    ASSERT_TRUE(cluster.RunUntil([&] { return Current(*crew) != "TestTask"; }, 5));
    EXPECT_EQ(Current(*crew), "Rest");
    EXPECT_FALSE(Tasks()->PlayerOppenedTask(station->Id(), crew->GetNetworkedPlayer()->Id()));
}

// With a _safeDistance of 10, a gap of 6 ends the flight and a gap of 2.5 does not. Their squares,
// 36 and 6.25, lie on either side of 10, while 6 itself does not exceed it. Keep this in mind when
// changing either the distances or the setting.
TEST_F(StationBots, AFleeingCrewmatePastTheSafeDistanceStopsFleeing) {
    struct Case {
        float distance;  // horizontal, from the impostor
        bool stops;
    };
    for (Case c : {Case{6.f, true}, Case{2.5f, false}}) {
        SCOPED_TRACE(c.distance);
        AiController* crew = NewBot(game::playerType::Crewmate);
        AiController* impostor = NewBot(game::playerType::Imposter);
        const engine::Vector3 at = crew->GetTransform().Position();
        Place(*impostor, at + engine::Vector3{c.distance, 0.f, 0.f});
        cluster.Run(0.1);
        host->Do([&] {
            // The opponent is set before the behaviour starts, so that the flight has someone to
            // measure the distance from.
            crew->Data().Opponent = impostor->GetNetworkedPlayer();
            crew->SetBehavior(library->Find("TestFlee"));
        });
        // One think tick later the crewmate knows whether it is safe (before it ran far).
        cluster.Run(0.12);
        // Compares two truth values, so the near case fails too if the crewmate stops when it
        // should keep running.
        EXPECT_EQ(Current(*crew) == "Marker", c.stops) << Current(*crew);
        if (c.stops) {
            EXPECT_EQ(crew->Data().Opponent.Get(), nullptr);
        }
        // This bot counts as taken, so the next NewBot won't send it to Rest. Without this line it
        // would go on fleeing during the next case.
        host->Do([&] { crew->SetBehavior(library->Find("Rest")); });
    }
}

// The behaviour only asks whether the invisibility cooldown is over and picks a list by the
// answer. A cleared timer leads to Marker and a restarted one to Rest.
TEST_F(StationBots, TheInvisibilityGateNeverMakesTheBotInvisible) {
    AiController* crew = NewBot(game::playerType::Crewmate);
    NetworkedPlayer* body = crew->GetNetworkedPlayer();
    host->Do([&] { body->InvisibleCooldownTimer().Clear(); });
    Enter(*crew, "TestGate");
    EXPECT_EQ(Current(*crew), "Marker");
    // Leaves time for an invisibility that would start late, so the check covers more than the
    // moment of entering.
    cluster.Run(1);
    EXPECT_FALSE(body->IsInvisible());
    host->Do([&] { body->InvisibleCooldownTimer().Reset(); });
    Enter(*crew, "TestGate");
    EXPECT_EQ(Current(*crew), "Rest");
}

TEST_F(StationBots, AHidingBotWalksToASpotHidesForItsTimeAndComesOut) {
    AiController* crew = NewBot(game::playerType::Crewmate);
    NetworkedPlayer* body = crew->GetNetworkedPlayer();
    Enter(*crew, "TestHide");
    // The spot is chosen on entering, so a missing target shows up here and not as a long wait
    // that runs out.
    ASSERT_NE(crew->Data().TargetObject.Get(), nullptr);
    // The text after the check is built only when it fails. It shows where the bot stood, where it
    // was going and how far along its path it was.
    ASSERT_TRUE(cluster.RunUntil([&] { return body->Hiden(); }, 40)) << Current(*crew) << [&] {
        auto& d = crew->Data();
        engine::Vector3 t = d.TargetObject ? d.TargetObject->GetTransform().Position() : engine::Vector3{0.f};
        engine::Vector3 p = body->GetTransform().Position();
        return " target " + std::to_string(t.x) + "," + std::to_string(t.y) + "," + std::to_string(t.z) + " at " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) +
               " status " + std::to_string(int(d.Path.Status())) + " idx " + std::to_string(d.Index) + "/" + std::to_string(d.PathPoints.size()) + " trigger " + (body->HidingSpotTrigger() ? body->HidingSpotTrigger()->GetGameObject().Name() : "none") + " eval " + std::to_string(d.Evaluation) + " req " + std::to_string(body->RequestingHide());
    }();
    const double hiddenAt = cluster.Now();
    ASSERT_TRUE(cluster.RunUntil([&] { return !body->Hiden(); }, 10)) << Current(*crew) << " eval " << crew->Data().Evaluation << " hidden " << crew->Data().EvaluationB << " active " << body->HideAbility()->IsActive() << " req " << body->RequestingHide();
    // Minimum and maximum time are both 2 in the graph, so the stay has a known length. The margin
    // of 0.5 allows for the ticks at both ends.
    EXPECT_NEAR(cluster.Now() - hiddenAt, 2.0, 0.5);
    EXPECT_EQ(Current(*crew), "Marker");
}

TEST_F(StationBots, AChaseEndsInAKillAndTheNextList) {
    AiController* crew = NewBot(game::playerType::Crewmate);
    AiController* impostor = NewBot(game::playerType::Imposter);
    // The crewmate stands 4 m beside the host's own character, on the open floor of the spawn,
    // where no other bot is nearer to the impostor coming up from behind it.
    const engine::Vector3 at =
        host->Network()->LocalPlayer()->GetTransform().Position() + engine::Vector3{-4.f, 0.f, 0.f};
    Place(*crew, at);
    Place(*impostor, at + engine::Vector3{0.f, 0.f, -6.f});
    cluster.Run(0.1);
    host->Do([&] {
        impostor->GetNetworkedPlayer()->AttackCooldownTimer().Clear();  // the match's first cooldown is over
        impostor->Data().Opponent = crew->GetNetworkedPlayer();
        impostor->SetBehavior(library->Find("TestChase"));
    });
    ASSERT_TRUE(cluster.RunUntil([&] { return crew->GetNetworkedPlayer()->Dead(); }, 20)) << Current(*impostor);
    ASSERT_TRUE(cluster.RunUntil([&] { return Current(*impostor) == "Marker"; }, 2));
}

TEST_F(StationBots, ABotWalledInGivesItsWalkUpInsteadOfPushingOn) {
    // A cage the navmesh knows nothing of, built round the bot after the level loaded: the
    // path leads out through a wall. After a new path and a turn the bot gives up: to its
    // contingency list, or on through its next list when the walk has none.
    struct Case {
        // The first field is the behaviour to start, the second the one the bot must end up in
        // after giving up.
        const char* walk;
        const char* after;
    };
    for (const Case& c : {Case{"TestWalk", "Rest"}, Case{"TestWander", "Marker"}}) {
        SCOPED_TRACE(c.walk);
        AiController* crew = NewBot(game::playerType::Crewmate);
        const engine::Vector3 at = crew->GetTransform().Position();
        std::vector<engine::GameObject*> cage;
        host->Do([&] {
            const float half = 0.6f;  // inner half width 0.45 m round a capsule of radius 0.35
            // Sides 0 and 1 run along x and are shifted in z, sides 2 and 3 run along z and are
            // shifted in x. Even sides take the negative shift and odd ones the positive.
            for (int side = 0; side < 4; ++side) {
                engine::GameObject* wall = host->World().CreateObject("CageWall");
                const bool alongX = side < 2;
                const float offset = side % 2 ? half : -half;
                wall->GetTransform().SetPosition(at + engine::Vector3{alongX ? 0.f : offset, 1.f, alongX ? offset : 0.f});
                // A wall is 1.5 long and so reaches 0.75 each way, which is the shift of 0.6 plus
                // half a thickness of 0.15. The corners are therefore closed.
                wall->GetTransform().SetLocalScale({alongX ? 1.5f : 0.3f, 2.f, alongX ? 0.3f : 1.5f});
                wall->AddComponent<engine::BoxCollider>();
                cage.push_back(wall);
            }
            // Brings the new places and sizes of the walls into the physics before the bot takes
            // its first step.
            engine::GetPhysics(host->World())->SyncTransforms();
        });
        Enter(*crew, c.walk);
        ASSERT_EQ(Current(*crew), c.walk);
        // A path must exist at the start, or the bot would be giving up for want of a path and not
        // because of the walls.
        ASSERT_FALSE(crew->Data().PathPoints.empty());
        ASSERT_TRUE(cluster.RunUntil([&] { return Current(*crew) == c.after; }, 12)) << Current(*crew);
        // Inside the cage the bot's centre can move about 0.45 - 0.35 = 0.1 along each axis, so
        // 0.5 leaves room to spare and still shows a bot that got through.
        EXPECT_LT(glm::distance(crew->GetTransform().Position(), at), 0.5f) << "it never got out";
        // Clears the cage away so that the bot of the next case doesn't meet these walls.
        host->Do([&] {
            for (engine::GameObject* wall : cage) host->World().DestroyImmediate(wall);
        });
    }
}

// A chase begun against a crewmate who is already hidden must end at once, with the impostor at
// Rest and its opponent forgotten.
TEST_F(StationBots, AChaseEndsWhenTheCrewmateHides) {
    AiController* crew = NewBot(game::playerType::Crewmate);
    AiController* impostor = NewBot(game::playerType::Imposter);
    NetworkedPlayer* body = crew->GetNetworkedPlayer();
    Enter(*crew, "TestHide");
    ASSERT_TRUE(cluster.RunUntil([&] { return body->Hiden(); }, 40)) << Current(*crew);
    const engine::Vector3 spot = body->GetTransform().Position();
    // Only 4 away, close enough that an impostor still chasing would soon be at the spot.
    Place(*impostor, spot + engine::Vector3{0.f, 0.f, 4.f});
    cluster.Run(0.1);
    host->Do([&] {
        impostor->Data().Opponent = body;
        impostor->SetBehavior(library->Find("TestChase"));
    });
    cluster.Run(0.1);
    EXPECT_EQ(Current(*impostor), "Rest") << "no walking up to the spot's door";
    EXPECT_EQ(impostor->Data().Opponent.Get(), nullptr);
}

TEST_F(StationBots, RoamingToTheTasksFindsTheDecksStationsUntilTheyAreAllDone) {
    // At the start of a match nobody has worked on a station yet, and the deck is still to do.
    AiController* impostor = NewBot(game::playerType::Imposter);
    // The list is copied before any station is completed, so the loops below work on the same
    // stations throughout.
    const std::vector<game::BaseTask*> deck = Deck()->ChosenTasks();
    ASSERT_FALSE(deck.empty());
    // Repeated because the behaviour may choose a different station each time, and each choice has
    // to belong to the deck.
    for (int i = 0; i < 5; ++i) {
        Enter(*impostor, "TestRoamTasks");
        ASSERT_EQ(Current(*impostor), "TestRoamTasks");
        const engine::Vector3 target = impostor->Data().Target;
        EXPECT_TRUE(std::any_of(deck.begin(), deck.end(), [&](game::BaseTask* t) {
            // With a _randomArea of 0 the target is the station's own position, so a tiny margin
            // is enough.
            return glm::distance(t->GetTransform().Position(), target) < 0.01f;
        }));
        Enter(*impostor, "Rest");
    }
    // With the whole deck completed there is no station to choose, and entering the behaviour must
    // lead straight to its alternate list.
    host->Do([&] {
        for (game::BaseTask* t : deck) t->SetAsCompletedNoFeedback();
    });
    Enter(*impostor, "TestRoamTasks");
    EXPECT_EQ(Current(*impostor), "Rest") << "a finished deck leaves nowhere to roam to";
}

TEST_F(StationBots, NobodyIsPushedOrWalksIntoALockerWhileItsDoorSwings) {
    // A bot pressing on a locker's front while its door swings open and shut again and again
    // (a crewmate going in and out under its nose) stays outside, so it is never shut in.
    AiController* crew = NewBot(game::playerType::Crewmate);
    engine::World& world = host->World();
    engine::Vector3 inside{0.f}, front{0.f};
    game::HidingSpotDoor* door = nullptr;
    host->Do([&] {
        inside = world.Find("Station/HidingSpots/Locker04/TeleportPoint")->GetTransform().Position();
        front = world.Find("Station/HidingSpots/Locker04/Trigger")->GetTransform().Position();
        door = world.Find("Station/HidingSpots/Locker04/Door")->GetComponent<game::HidingSpotDoor>();
    });
    ASSERT_NE(door, nullptr);
    // Puts both points at the same height, so the direction into the locker is level.
    front.y = inside.y;
    const engine::Vector3 in = glm::normalize(inside - front);
    for (const float across : {-0.4f, 0.f, 0.4f}) {  // before the hinge, the middle, the free edge
        SCOPED_TRACE(across);
        // The cross product with the up vector gives the level direction across the door, and the
        // starting point is moved along it to one side, not at all, or to the other.
        const engine::Vector3 start = front + glm::cross(in, engine::Vector3{0.f, 1.f, 0.f}) * across;
        // Turns the direction into a yaw in degrees that faces the locker: along +z it is 0, along
        // +x it is 90.
        Place(*crew, start, std::atan2(in.x, in.z) * 57.2957795f);
        cluster.Run(0.1);
        // The input stays set while the door swings, so the bot keeps pressing forward for all
        // four rounds of 0.7.
        host->Do([&] { crew->SetMovementInput({0.f, 1.f}); });
        for (int swing = 0; swing < 4; ++swing) {
            host->Do([&] { door->Swing(); });
            cluster.Run(0.7);
        }
        const engine::Vector3 at = crew->GetTransform().Position();
        // Measures how far the bot stands from the inner point, counted outwards through the
        // front. A bot shut in at that point would give 0, and one further in a negative number.
        EXPECT_GT(glm::dot(at - inside, -in), 0.6f) << "it stays in front of the locker";
        // Stops the pressing before the bot is placed for the next case.
        host->Do([&] { crew->SetMovementInput({0.f, 0.f}); });
    }
}

}  // namespace
