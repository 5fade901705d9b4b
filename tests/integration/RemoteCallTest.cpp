// Remote calls on components across machines: receivers and the server-stamped sender, calls that
// wait for their view, buffered calls for late joiners, and scene calls that end with their match.
#include <gtest/gtest.h>

#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/RemoteCalls.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

// A scene object that records the calls it takes.
class Beacon : public engine::Component {
public:
    struct Call {
        std::int32_t value;
        std::int32_t sender;
    };
    // Stores the value with the sender from the call's info rather than from an argument.
    void Ping(const game::RpcInfo& info, std::int32_t value) { calls.push_back({value, info.sender}); }
    // In order of arrival and with repeats, so comparing the whole list also catches calls that
    // are reordered or delivered twice.
    std::vector<Call> calls;
};

// The expected log texts spell this number out as "view 7", so they have to change with it.
constexpr std::int32_t kBeaconView = 7;

// Sets up two ways to get a beacon: a scene object with the fixed view id, and the "BeaconObject"
// template, which has no fixed id and is instantiated over the network by a test. The preparation
// makes the component type, the remote method and the template known to a world under the names
// that the JSON and the calls use.
ClusterOptions WithBeacon() {
    ClusterOptions options;
    options.prepare = [](engine::World& w) {
        w.Types().Register<Beacon>("Beacon");
        game::RemoteCallTable::Of(w).Add("Ping", &Beacon::Ping);
        w.Templates().Register("BeaconObject", engine::Json{{"name", "BeaconObject"},
                                                            {"components", {{{"type", "NetworkView"}},
                                                                            {{"type", "Beacon"}}}}});
    };
    options.scenes.extraObjects = {
        {{"name", "Beacon"},
         {"components", {{{"type", "NetworkView"}, {"_sceneViewId", kBeaconView}}, {{"type", "Beacon"}}}}}};
    return options;
}

// The values received so far, in order. A machine without a beacon also gives an empty list, so an
// empty result alone does not show that a beacon was there to be called.
std::vector<std::int32_t> Values(Machine& m) {
    std::vector<std::int32_t> out;
    if (Beacon* b = m.Find<Beacon>())
        for (const Beacon::Call& c : b->calls) out.push_back(c.value);
    return out;
}

// Calls through the view that sits on the same object as the beacon. The machine must already have
// its beacon, as the lookup is not checked for null.
void Send(Machine& m, const std::string& method, net::RpcTarget target, net::ObjectArray args) {
    m.Do([&] { m.Find<Beacon>()->GetComponent<game::NetworkView>()->RPC(method, target, args); });
}

TEST(RemoteCalls, ReachTheirReceiversWithTheStampedSender) {
    Cluster cluster(WithBeacon());
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    Machine& third = cluster.JoinLobby("cid");
    ASSERT_TRUE(host.Find<Beacon>()->GetComponent<game::NetworkView>()->IsMine());
    ASSERT_FALSE(guest.Find<Beacon>()->GetComponent<game::NetworkView>()->IsMine());

    // The guest sends one value per target: 1 goes to the host alone, 2 to everybody including the
    // sender, 3 to everybody but the sender. That gives 1, 2, 3 on the host, 2 on the guest and 2,
    // 3 on the third machine.
    Send(guest, "Ping", net::RpcTarget::MasterClient, {net::Value(std::int32_t{1})});
    Send(guest, "Ping", net::RpcTarget::All, {net::Value(std::int32_t{2})});
    Send(guest, "Ping", net::RpcTarget::Others, {net::Value(std::int32_t{3})});
    cluster.Run(0.5);
    EXPECT_EQ(Values(host), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(Values(guest), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(Values(third), (std::vector<std::int32_t>{2, 3}));
    // The sender must read 2 on every machine, the guest's own local delivery included.
    for (Machine* m : cluster.Machines())
        for (const Beacon::Call& c : m->Find<Beacon>()->calls) EXPECT_EQ(c.sender, 2) << m->name;
}

TEST(RemoteCalls, AnUnknownMethodOrArgumentsOfTheWrongShapeAreDroppedWithAWarning) {
    Cluster cluster(WithBeacon());
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    Send(guest, "Explode", net::RpcTarget::MasterClient, {});
    // Text where the method takes a 32-bit integer; the next call has no argument at all. Both end
    // in the same warning, hence the count of 2 below.
    Send(guest, "Ping", net::RpcTarget::MasterClient, {net::Value("seven")});
    Send(guest, "Ping", net::RpcTarget::MasterClient, {});
    cluster.Run(0.5);
    EXPECT_TRUE(Values(host).empty());
    EXPECT_TRUE(host.Logged("Dropped call Explode on view 7 from player 2: 'Beacon' has no such method"));
    EXPECT_EQ(host.CountLog("Dropped call Ping on view 7 from player 2: arguments of the wrong shape"), 2);
}

TEST(RemoteCalls, ABufferedSceneCallReachesALateJoinerOnceItsSceneHasLoaded) {
    Cluster cluster(WithBeacon());
    Machine& host = cluster.JoinLobby("ann");
    Send(host, "Ping", net::RpcTarget::AllBuffered, {net::Value(std::int32_t{5})});
    // Skips the host itself, which is why it holds just the 5, but is kept for later joiners: to
    // them the host is another player, so "bob" gets 5 and then 6.
    Send(host, "Ping", net::RpcTarget::OthersBuffered, {net::Value(std::int32_t{6})});
    cluster.Run(0.5);
    EXPECT_EQ(Values(host), (std::vector<std::int32_t>{5}));

    Machine& late = cluster.JoinLobby("bob");
    cluster.Run(1.0);
    EXPECT_EQ(Values(late), (std::vector<std::int32_t>{5, 6}));
    // Calls that arrived before the scene was ready must have been handed over, not left waiting.
    EXPECT_EQ(late.Network()->HeldCalls(), 0u);
    EXPECT_FALSE(late.Logged("Dropped call"));
}

TEST(RemoteCalls, ACallForAViewNotCreatedYetWaitsAndIsDeliveredOnce) {
    Cluster cluster(WithBeacon());
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    // The next view the host makes; the call for it reaches the guest first.
    const std::int32_t viewId = 1 * 1000 + 2;
    // Handing the call straight to the guest's manager makes it arrive before the object exists,
    // an order that ordinary sending would not guarantee.
    guest.Do([&] {
        net::ReceivedRpc call;
        call.viewId = viewId;
        call.method = "Ping";
        call.args = {net::Value(std::int32_t{9})};
        call.sender = 1;
        guest.Network()->OnRpc(call);
    });
    cluster.Run(0.2);
    // Still held after 0.2 s, neither dropped nor given to the scene's own beacon.
    EXPECT_EQ(guest.Network()->HeldCalls(), 1u);
    engine::GameObject* made = host.Do([&] {
        return host.Network()->NetworkInstantiate("BeaconObject", engine::Vector3{0.f}, engine::Quaternion{1, 0, 0, 0},
                                                  {});
    });
    ASSERT_NE(made, nullptr);
    // The id was worked out in advance as 1 * 1000 + 2 = 1002. If the host comes to create another
    // view before this one, the number above has to change, or the held call waits for the wrong
    // object.
    ASSERT_EQ(made->GetComponent<game::NetworkView>()->ViewId(), viewId);
    cluster.Run(1.0);
    // Looked up by view id, because the guest now has two beacons and a search by type could
    // return the scene's.
    game::NetworkView* copy = guest.Network()->FindView(viewId);
    ASSERT_NE(copy, nullptr);
    const auto& calls = copy->GetComponent<Beacon>()->calls;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, 9);
    EXPECT_EQ(guest.Network()->HeldCalls(), 0u);
}

TEST(RemoteCalls, ACallForAViewThatNeverComesIsDroppedWithAWarning) {
    Cluster cluster(WithBeacon());
    Machine& host = cluster.JoinLobby("ann");
    Send(host, "Ping", net::RpcTarget::OthersBuffered, {net::Value(std::int32_t{1})});
    host.Do([&] {
        net::ReceivedRpc call;
        call.viewId = 555;
        call.method = "Ping";
        call.sender = 2;
        host.Network()->OnRpc(call);
    });
    // One second beyond the holding time, so the call for view 555 has expired and the warning is
    // written.
    cluster.Run(game::NetworkManager::kHeldCallSeconds + 1.0);
    EXPECT_TRUE(host.Logged("Dropped call Ping on view 555 from player 2: no such view"));
    EXPECT_EQ(host.Network()->HeldCalls(), 0u);
}

TEST(RemoteCalls, TheLastMatchsBufferedSceneCallsAreGoneAfterARematch) {
    Cluster cluster(WithBeacon());
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    host.Do([&] {
        game::RoomSettings* room = host.Network()->GetRoomSettings();
        room->TotalCrewmates().Set(6);  // seats for a newcomer after the rematch
        room->SaveSettings();
    });
    // The three stages are told apart by value: 1 in the first lobby, 2 in the match, 3 in the
    // lobby after the rematch. A newcomer that received 1 or 2 would show that an old buffered
    // call had survived.
    Send(host, "Ping", net::RpcTarget::AllBuffered, {net::Value(std::int32_t{1})});  // the lobby's
    cluster.Run(0.3);
    host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
    ASSERT_TRUE(cluster.RunUntil([&] {
        for (Machine* m : cluster.Machines())
            if (m->ActiveScene() != "Play" || !m->Network()->LocalPlayer()) return false;
        return true;
    }, 15));
    Send(host, "Ping", net::RpcTarget::AllBuffered, {net::Value(std::int32_t{2})});  // the match's
    cluster.Run(0.3);

    host.Do([&] { host.Network()->HostRematch(); });
    // The guest does not follow the host by itself: it first has to be offered the rematch and
    // then accept it.
    ASSERT_TRUE(cluster.RunUntil([&] { return guest.Level()->RematchFired(); }));
    guest.Do([&] { guest.Level()->AcceptRematch(); });
    ASSERT_TRUE(cluster.RunUntil([&] { return guest.ActiveScene() == "Lobby" && guest.Level(); }));
    // The room must be open again before "cid" tries to join.
    ASSERT_TRUE(cluster.RunUntil([&] { return host.Network()->Client().CurrentRoom()->open; }));
    Send(host, "Ping", net::RpcTarget::AllBuffered, {net::Value(std::int32_t{3})});  // the new lobby's
    cluster.Run(0.3);
    // A newcomer to the lobby after the rematch gets this lobby's call only.
    Machine& next = cluster.JoinLobby("cid");
    cluster.Run(0.5);
    // Confirms the join first, so that a failed one is reported with the scene it ended in, not as
    // a wrong list of values.
    ASSERT_TRUE(next.Network()->Client().InRoom()) << next.ActiveScene();
    EXPECT_EQ(Values(next), (std::vector<std::int32_t>{3}));
}

TEST(RemoteCalls, TwoSceneObjectsWithOneViewIdAreALoadErrorNamingBoth) {
    ClusterOptions options = WithBeacon();
    // Added behind the first beacon with the same view id, so "Beacon" comes first in the scene
    // and is the one expected to keep the id.
    options.scenes.extraObjects.push_back(
        {{"name", "EchoBeacon"},
         {"components", {{{"type", "NetworkView"}, {"_sceneViewId", kBeaconView}}, {{"type", "Beacon"}}}}});
    Cluster cluster(options);
    Machine& host = cluster.JoinLobby("ann");
    EXPECT_TRUE(host.Logged("Scene view id 7 is used twice: by 'Beacon' and by 'EchoBeacon'"));
    // The first keeps its identity and takes the calls.
    Send(host, "Ping", net::RpcTarget::All, {net::Value(std::int32_t{4})});
    cluster.Run(0.3);
    EXPECT_EQ(host.Network()->FindView(kBeaconView)->GetGameObject().Name(), "Beacon");
}

}  // namespace
}  // namespace crewfall::test
