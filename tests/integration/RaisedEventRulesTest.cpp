// Who may raise an event, checked on the receiving machines: the host's word, the owner of the
// player an event names, and anyone; a refused event is logged naming its code and sender and
// never reaches its handler. A test's own events show how a feature declares its events in the
// world's table from its own file.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RaisedEvents.h"
#include "game/network/SessionEvents.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

using game::EventInfo;
using game::EventOwner;
using game::EventSender;

// One byte naming a player, under a code of the test's own.
template <std::uint8_t C>
struct Signal {
    // The code is part of the type, so Signal<40> and Signal<41> are separate types and can carry
    // separate rules in the event table.
    static constexpr std::uint8_t kCode = C;
    std::uint8_t player = 0;
    net::Value ToPayload() const { return net::Value(player); }
    // Yields nothing unless the payload holds exactly a byte. That is how the text "hooray" below
    // ends up logged as a malformed payload.
    static std::optional<Signal> FromPayload(const net::Value& payload) {
        const std::uint8_t* p = payload.TryGet<std::uint8_t>();
        if (!p) return std::nullopt;
        return Signal{*p};
    }
};
using Siren = Signal<40>;  // only the host
using Wave = Signal<41>;   // only the owner of the named player
using Cheer = Signal<42>;  // anyone

// What one machine's handlers took: (code, sender).
struct Taken {
    // Kept in order of arrival and never emptied, so tests compare sizes before and after, and
    // back() is the latest event.
    std::vector<std::pair<int, int>> events;
};

// Options whose prepare hook gives every new machine its own Taken and its own three event rules.
// The rules have to be on each machine because the receivers do the checking.
ClusterOptions WithSignals() {
    ClusterOptions options;
    options.prepare = [](engine::World& world) {
        // The world's registry owns the record. The handlers keep a reference to it, so it must
        // stay there as long as events can arrive.
        Taken& taken = world.Registry().Emplace<Taken>();
        game::RaisedEventTable& events = game::RaisedEventTable::Of(world);
        // The second parameter is generic, so this one handler serves all three event types and
        // ignores what they carry.
        auto record = [&taken](const EventInfo& info, const auto&) {
            taken.events.emplace_back(info.code, info.sender);
        };
        events.Add<Siren>({EventSender::Host}, record);
        // The name given here is the word that appears in the refusal, as in "Refused wave for
        // player 2 from player 3".
        events.Add<Wave>({EventSender::Owner, false, false, "wave"}, record,
                         [&world](const Wave& w) -> std::optional<EventOwner> {
                             game::NetworkManager* network = game::NetworkManager::Instance(world);
                             game::NetworkedPlayerBase* player =
                                 network ? network->GetPlayerById(w.player) : nullptr;
                             game::NetworkView* view = player ? player->View() : nullptr;
                             // A player this machine doesn't know, or whose view is not bound yet,
                             // has no owner to report.
                             if (!view || !view->IsBound()) return std::nullopt;
                             return EventOwner{w.player, view->OwnerNumber()};
                         });
        events.Add<Cheer>({EventSender::Anyone}, record);
    };
    return options;
}

// Returns a copy of the list. The machine must come from a cluster made with WithSignals, which
// puts the Taken in its registry.
std::vector<std::pair<int, int>> TakenOn(Machine& m) {
    return m.World().Registry().Get<Taken>()->events;
}

// Raises through the typed path, with the sender among the receivers, so the sender's own machine
// applies the rules too.
template <class P>
void RaiseToAll(Machine& m, const P& payload) {
    m.Do([&] {
        net::RaiseEventOptions all;
        all.receivers = net::ReceiverGroup::All;
        m.Network()->Raise(payload, all);
    });
}

// Runs a table of events through three machines and checks on each of them that the event was
// either taken once or refused once with the expected line.
TEST(RaisedEventRules, EachSenderRuleLetsItsSendersThroughAndRefusesTheOthers) {
    Cluster cluster(WithSignals());
    Machine& ann = cluster.JoinLobby("ann");  // the host, player 1
    Machine& bob = cluster.JoinLobby("bob");  // player 2
    Machine& cid = cluster.JoinLobby("cid");  // player 3
    // The owner rule looks the named player up on each receiver, so all three machines must know
    // all three players before a wave is sent.
    ASSERT_TRUE(cluster.RunUntil([&] {
        for (Machine* m : {&ann, &bob, &cid})
            if (m->Players().size() != 3) return false;
        return true;
    }));
    cluster.Run(0.2);

    struct Case {
        const char* what;
        Machine* sender;
        std::function<void(Machine&)> raise;
        bool taken;
        const char* refusal;  // logged by every receiver when refused
    };
    // The host's wave about player 3 is refused as well: being the host does not stand in for
    // owning the player.
    const std::vector<Case> cases = {
        {"the host's siren", &ann, [](Machine& m) { RaiseToAll(m, Siren{1}); }, true, nullptr},
        {"a guest's siren", &bob, [](Machine& m) { RaiseToAll(m, Siren{2}); }, false,
         "Dropped event 40 from player 2: only the host sends it"},
        {"a wave about one's own player", &bob, [](Machine& m) { RaiseToAll(m, Wave{2}); }, true, nullptr},
        {"a wave about another's player", &cid, [](Machine& m) { RaiseToAll(m, Wave{2}); }, false,
         "Refused wave for player 2 from player 3, who does not own it"},
        {"the host's wave about a guest's player", &ann, [](Machine& m) { RaiseToAll(m, Wave{3}); }, false,
         "Refused wave for player 3 from player 1, who does not own it"},
        {"a guest's cheer", &cid, [](Machine& m) { RaiseToAll(m, Cheer{3}); }, true, nullptr},
        {"a cheer of the wrong shape", &bob,
         [](Machine& m) {
             // Uses the untyped RaiseEvent, because a Cheer can only turn itself into a byte and
             // could not produce a wrong payload.
             m.Do([&] {
                 net::RaiseEventOptions all;
                 all.receivers = net::ReceiverGroup::All;
                 m.Network()->RaiseEvent(static_cast<game::NetworkEvents>(Cheer::kCode), net::Value("hooray"),
                                         all);
             });
         },
         false, "Dropped event 42 from player 2: malformed payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::size_t> before;
        // Logs are cleared so that a refusal counted below belongs to this case. The event lists
        // keep growing across cases, so their sizes are noted instead.
        for (Machine* m : {&ann, &bob, &cid}) {
            m->ClearLog();
            before.push_back(TakenOn(*m).size());
        }
        c.raise(*c.sender);
        cluster.Run(0.3);
        std::size_t i = 0;
        for (Machine* m : {&ann, &bob, &cid}) {
            SCOPED_TRACE(m->name);
            const std::size_t now = TakenOn(*m).size();
            // `i` walks the machines in the order in which `before` was filled; both loops must
            // list them alike.
            EXPECT_EQ(now - before[i++], c.taken ? 1u : 0u);
            if (c.refusal) {
                EXPECT_EQ(m->CountLog(c.refusal), 1);
            } else {
                EXPECT_FALSE(m->Logged("only the host sends it"));
                EXPECT_FALSE(m->Logged("who does not own it"));
            }
        }
        if (c.taken) {
            const int sender = c.sender->Network()->Client().LocalPlayerNumber();
            // One new event was expected above, so the last entry is this case's. Its sender must
            // be the number the room gave that machine.
            EXPECT_EQ(TakenOn(cid).back().second, sender);
        }
    }
}

// Sends a well-formed spawn answer from one guest to another, so that the sender is the only
// ground for refusing it.
TEST(RaisedEventRules, AGuestCannotAnswerAnotherGuestsSpawn) {
    Cluster cluster;
    Machine& ann = cluster.JoinLobby("ann");
    Machine& bob = cluster.JoinLobby("bob");
    Machine& cid = cluster.JoinLobby("cid");
    ASSERT_TRUE(cluster.RunUntil([&] { return cid.Players().size() == 3; }));
    // Joining left a real spawn confirmation in this log. Without clearing it the last check would
    // fail on that line.
    cid.ClearLog();
    bob.Do([&] {
        net::RaiseEventOptions toCid;
        // Player numbers follow the order of joining, so 3 is cid, and the answer goes to that
        // machine alone.
        toCid.targets = std::vector<std::int32_t>{3};
        bob.Network()->Raise(game::SpawnAnswer{game::playerType::Imposter, 0}, toCid);
    });
    cluster.Run(0.3);
    EXPECT_TRUE(cid.Logged("Dropped event 3 from player 2: only the host sends it"));
    EXPECT_FALSE(cid.Logged("Received spawn confirmation from server"));
    (void)ann;
}

}  // namespace
}  // namespace crewfall::test
