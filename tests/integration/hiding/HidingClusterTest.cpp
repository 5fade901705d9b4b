// Hiding across machines: two crewmates racing for one spot, the refused one sent back to where
// it asked from, the granted one moved in and brought out 0.25 m above its entry, a leaver's spot
// released, a bot's answer callback, forged requests refused, a late joiner reading "HS", and the
// kill test reaching a hidden crewmate and an empty spot.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/locomotion/Locomotion.h"
#include "engine/render/RenderSystem.h"
#include "game/ai/AiController.h"
#include "game/hiding/DetectHidingSpotEvents.h"
#include "game/hiding/HidingPlace.h"
#include "game/hiding/HidingRegistration.h"
#include "game/hiding/Teleport.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/WireTypes.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/UpdateManager.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

using engine::Vector3;
using game::NetworkedPlayer;

// Higher than SpotB's 3, so in the host's table, which runs in id order, this spot has index 1 and
// SpotB index 0.
constexpr std::uint32_t kSpotId = 7;
const Vector3 kSpot{10.f, 0.f, 10.f};
const Vector3 kInside{10.f, 0.f, 14.f};  // the spot's teleport point, out on the open floor
const Vector3 kEmptySpot{-10.f, 0.f, 10.f};

// Builds a spot with a trigger and a teleport point as children. The trigger reaches 1.25 m each
// way from the spot in x and z, so at kSpot it covers 8.75 to 11.25 on both axes. The teleport
// point is given relative to the spot: kInside minus kSpot is (0, 0, 4).
engine::Json Spot(const std::string& name, const Vector3& at, std::uint32_t id, const Vector3& inside) {
    return engine::Json{
        {"name", name},
        {"position", {at.x, at.y, at.z}},
        {"children",
         {{{"name", "Trigger"},
           {"position", {0, 1, 0}},
           {"layer", 12},
           {"components",
            {{{"type", "BoxCollider"}, {"size", {2.5, 2, 2.5}}, {"isTrigger", true}},
             {{"type", "HidingPlace"}, {"_id", id}}}}},
          {{"name", "TeleportPoint"}, {"position", {inside.x - at.x, inside.y - at.y, inside.z - at.z}}}}}};
}

// SpotA is listed first but has the higher id, so the tests can tell id order from scene order.
// The events object carries a fixed view id, the same on every machine, which the requests and
// broadcasts between machines travel through.
ClusterOptions WithSpots() {
    ClusterOptions options;
    options.scenes.extraObjects = engine::Json::array(
        {Spot("SpotA", kSpot, kSpotId, kInside), Spot("SpotB", kEmptySpot, 3, {-10.f, 0.f, 14.f}),
         {{"name", "HidingSpotEvents"},
          {"components", {{{"type", "NetworkView"}, {"_sceneViewId", 41}}, {{"type", "DetectHidingSpotEvents"}}}}}});
    return options;
}

// The first machine to join creates the room and becomes its host. Player ids follow the order of
// these calls, and the tests rely on that when they look players up by number.
Machine& Join(Cluster& cluster, const std::string& name) {
    Machine& m = AddPlayerMachine(cluster, name);
    m.joinScene = "Play";
    game::NetworkManager& network = cluster.GoOnline(m);
    cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; });
    bool first = true;
    for (Machine* other : cluster.Machines())
        if (other != &m && other->Network() && other->Network()->Client().InRoom()) first = false;
    m.Do([&] { first ? network.CreateRoom("ROOM") : network.JoinRoom("ROOM"); });
    cluster.RunUntil([&] { return network.LocalPlayer() != nullptr && m.Level() != nullptr; });
    cluster.Run(0.2);
    return m;
}

// Each world has a coordinator of its own. Some tests call this from inside Do, so Do has to allow
// nested calls on the same machine.
game::DetectHidingSpotEvents* Coordinator(Machine& m) {
    return m.Do([&] { return game::DetectHidingSpotEvents::Instance(m.World()); });
}

// Every machine has its own HidingPlace for a spot, so compare these pointers only with others
// from the same machine.
game::HidingPlace* SpotOn(Machine& m, std::uint32_t id = kSpotId) {
    return Coordinator(m)->SpotById(id);
}

// One byte for each spot in id order: 0 when free, otherwise the occupant's player id. With cid in
// SpotA the table reads {0, 3}. The result is a copy, so call again after stepping the cluster.
std::vector<std::uint8_t> HostStates(Machine& host) {
    return host.Do([&] { return host.Network()->GetRoomSettings()->HidingSpotStates().Get(); });
}

// Puts an owned player somewhere at once and tells the others (as the host's own placement, so
// the host does not refuse the jump).
void Place(Machine& m, NetworkedPlayer* p, const Vector3& at) {
    // Only the id goes on, so p merely names the player to move.
    crewfall::test::Place(m, p->Id(), at);
}

// The same press works both ways: a player outside asks for the spot it stands at, and a hidden
// player comes out. The host's answer can take some frames, so step the cluster before checking
// the result, and keep whatever the callback captures alive until then.
void PressHide(Machine& m, NetworkedPlayer* p, game::HideAnswer answer = nullptr) {
    m.Do([&] {
        // A bot hidden by hand goes without a brain: the shipped one takes any bot out of a spot
        // that no hiding behaviour of its own chose.
        if (p->IsBot())
            if (auto* brain = p->GetGameObject().GetComponent<game::AiController>()) m.World().Destroy(brain);
        p->SetAiControlled(true);
        p->PressHideInput(nullptr, std::move(answer));
    });
}

// The members are initialised in the order they are declared: the cluster first, then the joins
// that give ids 1, 2 and 3. Reordering them would change who hosts and which player each id means.
struct Room {
    Cluster cluster{StillBotOptions(WithSpots())};
    Machine& ann = Join(cluster, "ann");  // 1, crewmate, host
    Machine& bob = Join(cluster, "bob");  // 2, impostor
    Machine& cid = Join(cluster, "cid");  // 3, crewmate
    Room() {
        // The first two wait for the last joiner's character and cid for the host's, so that the
        // tests do not look up a copy that has not been spawned yet.
        cluster.RunUntil([&] { return PlayerOn(ann, 3) && PlayerOn(bob, 3) && PlayerOn(cid, 1); });
        cluster.Run(0.3);
    }
    // cid goes into the spot and is granted it.
    void HideCid() {
        Place(cid, PlayerOn(cid, 3), kSpot);
        // The trigger must notice cid before the press, or there is no spot to ask for.
        cluster.Run(0.3);
        PressHide(cid, PlayerOn(cid, 3));
        // A failed ASSERT here ends only this helper; the calling test still goes on.
        ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(cid, 3)->HideAbility()->IsActive(); }, 2));
        // Time for the host's table and the other machines' copies to follow.
        cluster.Run(0.5);
    }
};

TEST(Hiding, TwoCrewmatesRaceForOneSpotTheFirstRequestWinsAndTheOtherGoesBack) {
    Room r;
    NetworkedPlayer* annSelf = PlayerOn(r.ann, 1);
    NetworkedPlayer* cidSelf = PlayerOn(r.cid, 3);
    // The two stand at x 10.5 and 9.5, both within the trigger's 8.75 to 11.25, so each may ask
    // for the same spot.
    Place(r.ann, annSelf, kSpot + Vector3{0.5f, 0.f, 0.f});
    Place(r.cid, cidSelf, kSpot - Vector3{0.5f, 0.f, 0.f});
    r.cluster.Run(0.3);
    ASSERT_EQ(annSelf->HidingSpotTrigger(), SpotOn(r.ann));
    ASSERT_EQ(cidSelf->HidingSpotTrigger(), SpotOn(r.cid));

    // cid asks one frame before ann; ann walks off before the host's answer arrives.
    PressHide(r.cid, cidSelf);
    r.cluster.Step();
    PressHide(r.ann, annSelf);
    r.cluster.Step();
    // The refusal must still be on its way at this point; otherwise the walk below would come
    // after the answer and the return would not be tested.
    ASSERT_TRUE(annSelf->RequestingHide());
    const Vector3 asked = annSelf->HidingRequestPosition();
    // Without these 3 m the check on the way back would pass even if the refusal moved nobody.
    Place(r.ann, annSelf, asked + Vector3{3.f, 0.f, 0.f});
    r.cluster.Run(1.0);

    EXPECT_EQ(HostStates(r.ann)[0], 0);  // SpotB (id 3) comes first in id order
    EXPECT_EQ(HostStates(r.ann)[1], 3);
    for (Machine* m : {&r.ann, &r.bob, &r.cid}) {
        EXPECT_TRUE(PlayerOn(*m, 3)->Hiden()) << m->name;
        EXPECT_FALSE(PlayerOn(*m, 1)->Hiden()) << m->name;
        EXPECT_EQ(Coordinator(*m)->OccupantOf(*SpotOn(*m)), 3) << m->name;
    }
    EXPECT_TRUE(annSelf->HideSpotRejected());
    EXPECT_FALSE(annSelf->RequestingHide());
    EXPECT_LT(glm::distance(annSelf->GetTransform().Position(), asked), 0.05f) << "refused: back where it asked";
    EXPECT_LT(glm::distance(cidSelf->GetTransform().Position(), kInside), 0.05f);
    // The others' copies follow cid inside.
    EXPECT_LT(glm::distance(PlayerOn(r.bob, 3)->GetTransform().Position(), kInside), 0.1f);
}

TEST(Hiding, LeavingComesOutAQuarterMetreAboveTheEntryAndFreesTheSpot) {
    Room r;
    r.HideCid();
    NetworkedPlayer* cidSelf = PlayerOn(r.cid, 3);
    auto* ability = cidSelf->HideAbility();
    // The teleport keeps the place cid went in from. It is read while cid is still hidden and
    // compared with the exit below.
    const Vector3 entry = dynamic_cast<game::Teleport*>(ability)->StartingCharacterPos();
    Vector3 out{0.f};
    // The exit is sampled at the moment the ability stops. Gravity is on again after that, and at
    // ordinary gravity a fall of 0.25 m takes about 0.23 s, less than the half second run below.
    r.cid.Do([&] { ability->onAbilityStopped.Add([&] { out = cidSelf->GetTransform().Position(); }); });
    EXPECT_FALSE(cidSelf->Locomotion()->GravityEnabled());

    PressHide(r.cid, cidSelf);
    r.cluster.Run(0.5);
    EXPECT_NEAR(out.x, entry.x, 1e-3f);
    EXPECT_NEAR(out.y, entry.y + 0.25f, 1e-3f);
    EXPECT_NEAR(out.z, entry.z, 1e-3f);
    EXPECT_TRUE(cidSelf->Locomotion()->GravityEnabled());
    EXPECT_EQ(cidSelf->Locomotion()->MotorThrottle(), 1.f) << "free to walk again";
    EXPECT_EQ(HostStates(r.ann)[1], 0);
    for (Machine* m : {&r.ann, &r.bob, &r.cid}) EXPECT_FALSE(PlayerOn(*m, 3)->Hiden()) << m->name;
    // Bob's copy follows streamed positions, hence a wider tolerance than for cid's own exit.
    EXPECT_LT(glm::distance(PlayerOn(r.bob, 3)->GetTransform().Position(), cidSelf->GetTransform().Position()),
              0.3f);
}

TEST(Hiding, ALeaversSpotIsReleasedOnTheHost) {
    Room r;
    r.HideCid();
    ASSERT_EQ(HostStates(r.ann)[1], 3);
    r.cluster.RemoveMachine(r.cid);
    // Nobody presses to come out here: the host has to clear the entry by itself once it learns
    // that cid has left.
    ASSERT_TRUE(r.cluster.RunUntil([&] { return HostStates(r.ann)[1] == 0; }, 5));
    EXPECT_TRUE(r.ann.Logged("Player: 3 leave. Refreshing hiding spots"));
    r.cluster.Run(0.5);
    // Zero means nobody. Bob is not the host, so this shows that the release reached the other
    // machines too.
    EXPECT_EQ(r.bob.Do([&] { return Coordinator(r.bob)->OccupantOf(*SpotOn(r.bob)); }), 0);
}

TEST(Hiding, ABotHearsTheHostsAnswerThroughItsCallback) {
    Room r;
    r.ann.Do([&] {
        r.ann.Network()->SpawnBot(game::playerType::Crewmate);
        r.ann.Network()->SpawnBot(game::playerType::Crewmate);
    });
    // Bots get ids from 101 up in spawn order, apart from the people's 1 to 3.
    ASSERT_TRUE(r.cluster.RunUntil([&] { return PlayerOn(r.ann, 101) && PlayerOn(r.ann, 102); }));
    r.cluster.Run(0.3);
    NetworkedPlayer* first = PlayerOn(r.ann, 101);
    NetworkedPlayer* second = PlayerOn(r.ann, 102);
    Place(r.ann, first, kSpot);
    Place(r.ann, second, kSpot + Vector3{0.6f, 0.f, 0.f});
    r.cluster.Run(0.3);
    // Kept as a list so that the order of the answers and any repeated one show up.
    std::vector<std::pair<int, bool>> answers;
    PressHide(r.ann, first, [&](game::AiController*, bool granted) { answers.push_back({101, granted}); });
    r.cluster.Step();
    PressHide(r.ann, second, [&](game::AiController*, bool granted) { answers.push_back({102, granted}); });
    r.cluster.Run(1.0);
    // An exact count catches a callback that fired twice as well as one that never did, and guards
    // the indexing below.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], (std::pair<int, bool>{101, true}));
    EXPECT_EQ(answers[1], (std::pair<int, bool>{102, false}));
    EXPECT_TRUE(PlayerOn(r.cid, 101)->Hiden());
    EXPECT_EQ(HostStates(r.ann)[1], 101);

    // Coming out is a press without an answer; the old callback is not heard again.
    PressHide(r.ann, first);
    r.cluster.Run(1.0);
    EXPECT_FALSE(PlayerOn(r.cid, 101)->Hiden());
    EXPECT_EQ(answers.size(), 2u);
}

TEST(Hiding, RequestsForSomeoneElsesPlayerAreRefusedWithAWarning) {
    Room r;
    r.HideCid();
    // Sends the messages straight through the coordinator's view, since PressHide only acts for
    // the player it is given. They ask to free cid's spot, to put ann into SpotB, and to tell the
    // others that cid has come out.
    r.bob.Do([&] {
        game::NetworkView* view = Coordinator(r.bob)->GetComponent<game::NetworkView>();
        view->RPC("RequestExitSpotServer", net::RpcTarget::MasterClient,
                  {game::MakeUIntValue(kSpotId), net::Value(std::uint8_t{3})}, true);
        view->RPC("RequestHideSpotServer", net::RpcTarget::MasterClient,
                  {game::MakeUIntValue(3), net::Value(std::uint8_t{1})}, true);
        // This one goes to the other machines directly, so each receiver has to check that the
        // sender is the host; the two requests above are checked by the host for ownership.
        view->RPC("BroadcastExitSpotAll", net::RpcTarget::Others, {net::Value(std::uint8_t{3})}, true);
    });
    r.cluster.Run(0.5);
    EXPECT_TRUE(r.ann.Logged("Refused RequestExitSpotServer for player 3 from player 2, who does not own it"));
    EXPECT_TRUE(r.ann.Logged("Refused RequestHideSpotServer for player 1 from player 2, who does not own it"));
    EXPECT_TRUE(r.cid.Logged("Dropped BroadcastExitSpotAll from player 2, who is not the host"));
    // The table still reads {0, 3}, as it did before the messages.
    EXPECT_EQ(HostStates(r.ann)[1], 3);
    EXPECT_EQ(HostStates(r.ann)[0], 0);
    for (Machine* m : {&r.ann, &r.bob, &r.cid}) {
        EXPECT_TRUE(PlayerOn(*m, 3)->Hiden()) << m->name;
        EXPECT_FALSE(PlayerOn(*m, 1)->Hiden()) << m->name;
    }
}

TEST(Hiding, ALateJoinerSeesWhoIsHiddenFromTheRoom) {
    Room r;
    r.HideCid();
    Machine& dan = Join(r.cluster, "dan");
    ASSERT_TRUE(r.cluster.RunUntil([&] { return PlayerOn(dan, 3) != nullptr; }));
    r.cluster.Run(0.5);
    // The hide was broadcast before dan joined, so the occupant can only come from the state
    // stored in the room.
    EXPECT_EQ(Coordinator(dan)->OccupantOf(*SpotOn(dan)), 3);
    EXPECT_FALSE(Coordinator(dan)->HidingSpotAvailable(*SpotOn(dan)));
    EXPECT_TRUE(PlayerOn(dan, 3)->Hiden());
    // dan's arrival did not reset the host's table.
    EXPECT_EQ(HostStates(r.ann)[1], 3);
}

TEST(Hiding, AfterHostMigrationTheNewHostsBotsHideAgain) {
    // With only two people, bob is the one left to become host.
    Cluster cluster(WithSpots());
    Machine& ann = Join(cluster, "ann");
    Machine& bob = Join(cluster, "bob");
    ann.Do([&] { ann.Network()->SpawnBot(game::playerType::Crewmate); });
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(bob, 101) != nullptr; }));
    cluster.Run(0.5);
    EXPECT_FALSE(PlayerOn(bob, 101)->HideAbility()->Enabled()) << "a copy moves nothing";

    cluster.RemoveMachine(ann);
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.Network()->IsHost(); }, 15));
    // Leaves time for the bot's ownership to pass to bob and its hide ability to be switched on
    // again.
    cluster.Run(0.5);
    NetworkedPlayer* bot = PlayerOn(bob, 101);
    ASSERT_TRUE(bot->IsOwner());
    EXPECT_TRUE(bot->HideAbility()->Enabled());
    Place(bob, bot, kSpot);
    cluster.Run(0.3);
    bool granted = false;
    PressHide(bob, bot, [&](game::AiController*, bool ok) { granted = ok; });
    // By the time the ability is active the answer must have been delivered, as granted is checked
    // without another step.
    ASSERT_TRUE(cluster.RunUntil([&] { return bot->HideAbility()->IsActive(); }, 2));
    EXPECT_TRUE(granted);
    EXPECT_EQ(HostStates(bob)[1], 101);
}

TEST(Hiding, TheKillTestReachesAHiddenCrewmateAndAnEmptySpot) {
    Room r;
    r.HideCid();
    NetworkedPlayer* impostor = PlayerOn(r.ann, 2);  // the host's copy, as the host's kill check uses it
    // Bob, who owns the impostor, moves it to (10, 0, 11.5): 2.5 m from cid inside at z 14, and
    // just past the edge of SpotA's trigger at 11.25. The run that follows lets the host's copy
    // catch up before it is tested.
    Place(r.bob, PlayerOn(r.bob, 2), kInside + Vector3{0.f, 0.f, -2.5f});
    r.cluster.Run(0.5);
    bool hitVent = false;
    NetworkedPlayer* target = r.ann.Do([&] { return impostor->TestTarget(hitVent); });
    EXPECT_EQ(target, PlayerOn(r.ann, 3)) << "a hidden crewmate within reach can be killed";

    Place(r.bob, PlayerOn(r.bob, 2), kEmptySpot);
    r.cluster.Run(0.5);
    // No player is in reach here, so the target is null, and hitVent tells a swing into a spot
    // from a plain miss.
    target = r.ann.Do([&] { return impostor->TestTarget(hitVent); });
    EXPECT_EQ(target, nullptr);
    EXPECT_TRUE(hitVent) << "a swing into an empty spot";
}

}  // namespace
}  // namespace crewfall::test
