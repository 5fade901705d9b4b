// Roles, room properties and player facts across machines.
#include <gtest/gtest.h>

#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PlayerStats.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

using game::playerType;

// Six machines join one after another, and each of them must come to the same roles without any
// message choosing them. The expected pattern repeats every three arrivals as crewmate, impostor,
// crewmate, so ids 2 and 5 are the impostors.
TEST(Roles, WithoutCustomSettingsTheyFollowTheArrivalOrder) {
    Cluster cluster;
    std::vector<Machine*> machines;
    for (const char* name : {"p1", "p2", "p3", "p4", "p5", "p6"})
        machines.push_back(&cluster.JoinPlay(name));
    // This waits for the first machine only. The others learn of the six players in their own
    // time, so the loop below waits again for each one before it reads any roles.
    ASSERT_TRUE(cluster.RunUntil([&] { return machines.front()->Players().size() == 6; }));
    const std::vector<playerType> expected = {playerType::Crewmate, playerType::Imposter,
                                              playerType::Crewmate, playerType::Crewmate,
                                              playerType::Imposter, playerType::Crewmate};
    for (Machine* m : machines) {
        ASSERT_TRUE(cluster.RunUntil([&] { return m->Players().size() == 6; })) << m->name;
        // The list counts from 0 and the player ids from 1, so expected[1] belongs to id 2 and
        // expected[4] to id 5.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            game::NetworkedPlayerBase* p = m->Network()->GetPlayerById(static_cast<int>(i) + 1);
            ASSERT_NE(p, nullptr) << m->name << " id " << i + 1;
            EXPECT_EQ(p->Type(), expected[i]) << m->name << " id " << i + 1;
        }
        EXPECT_EQ(m->Network()->TotalImposters(), 2);
        EXPECT_EQ(m->Network()->TotalCrewmates(), 4);
        EXPECT_EQ(m->Network()->GetCrewmates(false).size(), 4u);
    }
    // Impostors spawn at the impostor points, which are not reused.
    game::NetworkManager& host = *machines.front()->Network();
    // Ids 2 and 5 are the two impostors found above, so they are the pair that would collide if a
    // spawn point were given out twice.
    EXPECT_NE(host.GetPlayerById(2)->GetTransform().Position(),
              host.GetPlayerById(5)->GetTransform().Position());
    EXPECT_FLOAT_EQ(host.GetPlayerById(2)->GetTransform().Position().z, 20.f);
    EXPECT_EQ(machines.front()->CountLog("Spawning at impostor point: "), 2);
}

// Three humans and three bots make up the six seats: two impostors (one of them a bot) and four
// crewmates (two of them bots). Humans have the ids 1 to 3, bots count from 101 with the crewmates
// first, so 103 is the impostor bot.
TEST(Roles, WithCustomSettingsTheChosenHumansAreImpostorsAndTheBotsFillTheSeats) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& bob = cluster.JoinLobby("bob");
    Machine& cid = cluster.JoinLobby("cid");
    host.Do([&] {
        game::RoomSettings* room = host.Network()->GetRoomSettings();
        room->TotalImpostors().Set(2);  // one human and one bot
        room->CrewmateBots().Set(2);
        room->SaveSettings();
    });
    // Gives the saved settings time to go round before the match is started from them.
    cluster.Run(0.2);
    host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
    ASSERT_TRUE(
        cluster.RunUntil([&] { return cid.ActiveScene() == "Play" && cid.Players().size() == 6; }, 15));
    cluster.Run(0.2);
    // Each byte in this array is the id of a human picked as impostor. The test doesn't assume
    // which of the three it is: it reads the pick from the host and then holds every machine to
    // it.
    net::ByteArray chosen = host.Network()->GetRoomSettings()->ChosenImpostors().Get();
    ASSERT_EQ(chosen.size(), 1u);
    for (Machine* m : {&host, &bob, &cid}) {
        ASSERT_TRUE(cluster.RunUntil([&] { return m->Players().size() == 6; })) << m->name;
        for (int id = 1; id <= 3; ++id) {
            playerType want = id == chosen[0] ? playerType::Imposter : playerType::Crewmate;
            EXPECT_EQ(m->Network()->GetPlayerById(id)->Type(), want) << m->name << " P" << id;
        }
        EXPECT_EQ(m->Network()->GetPlayerById(101)->Type(), playerType::Crewmate);
        EXPECT_EQ(m->Network()->GetPlayerById(102)->Type(), playerType::Crewmate);
        EXPECT_EQ(m->Network()->GetPlayerById(103)->Type(), playerType::Imposter);
    }
}

// Checks the full set of room properties on the host, then what a guest reads, and last who is
// allowed to write.
TEST(RoomProperties, AFreshRoomHoldsEveryDefaultAndClientsReadThem) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    const net::PropertyTable& table = host.Network()->GetRoomSettings()->LocalTable();
    // The loop below compares position by position, so this list has to follow the order of the
    // host's table. A property that is added, dropped or moved in the table needs the same change
    // here.
    const std::vector<std::string> keys = {"C",  "TT", "TI", "TC", "IS", "CS", "IK", "SC", "CA",
                                           "IB", "CB", "TL", "MS", "CI", "HS", "OT", "PR", "BS"};
    ASSERT_EQ(table.Size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(std::get<std::string>(table.Entries()[i].first), keys[i]);
    // On the guest only the presence of each key counts, not its position.
    const net::PropertyTable& replicated = guest.Network()->Client().CurrentRoom()->properties;
    for (const std::string& key : keys)
        EXPECT_TRUE(replicated.Contains(key)) << key;

    game::RoomSettings& view = *guest.Network()->GetRoomSettings();
    EXPECT_EQ(view.TotalTasks().Get(), 1);
    EXPECT_EQ(view.TimeLimit().Get(), 1);
    EXPECT_FALSE(view.Private().Get());
    EXPECT_TRUE(view.ChosenImpostors().Get().empty());
    // The lobby switched the custom settings on; "MS" is the host's lobby start.
    EXPECT_TRUE(view.CustomSettings().Get());
    EXPECT_NE(view.MatchStartTime().Get(), 1.0);
    EXPECT_GT(view.MatchStartTime().Get(), 0.0);

    // A client's write is ignored; the host's reaches everybody with the next save.
    guest.Do([&] { view.TotalTasks().Set(9); });
    // SaveSettings tells a machine that isn't the host about the refusal through its return value.
    EXPECT_FALSE(guest.Do([&] { return view.SaveSettings(); }));
    host.Do([&] {
        host.Network()->GetRoomSettings()->TotalTasks().Set(6);
        host.Network()->GetRoomSettings()->SaveSettings();
    });
    // The view is the guest's own settings object, asked afresh on each pass, so it turns to 6
    // only once the host's save has arrived.
    ASSERT_TRUE(cluster.RunUntil([&] { return view.TotalTasks().Get() == 6; }));
}

// The room size is the sum of the impostor and crewmate seats, cut at the configured limit of 3.
// Here 2 + 5 = 7 gives 3, and later 1 + 1 = 2 gives 2. Neither block calls SaveSettings: setting
// the seat counts is enough for the guest to see the new size.
TEST(RoomProperties, SeatsCapTheRoomSizeByTheHumanLimit) {
    ClusterOptions options;
    options.mainSettings = {{"_multiplayerMaxPlayers", 3}};
    Cluster cluster(options);
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    host.Do([&] {
        auto* room = host.Network()->GetRoomSettings();
        room->TotalImpostors().Set(2);
        room->TotalCrewmates().Set(5);
    });
    ASSERT_TRUE(cluster.RunUntil([&] { return guest.Network()->Client().CurrentRoom()->maxPlayers == 3; }));
    // The sum is now below the limit, so the sum itself must come through. This also shows that
    // the size can shrink again after it was capped.
    host.Do([&] {
        auto* room = host.Network()->GetRoomSettings();
        room->TotalImpostors().Set(1);
        room->TotalCrewmates().Set(1);
    });
    ASSERT_TRUE(cluster.RunUntil([&] { return guest.Network()->Client().CurrentRoom()->maxPlayers == 2; }));
}

// The number of humans picked is the impostor seats minus the impostor bots, never below 0 and
// never above the four humans in the room. So 2 - 1 gives 1, 2 - 2 gives 0, 1 - 3 also gives 0,
// and 9 - 0 is cut to 4.
TEST(RoomProperties, PickImpostorsKeepsTheHumanSeatsLeftByTheBots) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("p1");
    for (const char* name : {"p2", "p3", "p4"})
        cluster.JoinLobby(name);
    struct Case {
        int impostors, bots;
        std::size_t chosen;
    };
    // The case {1, 3} guards the subtraction: the counts are stored as bytes, and 1 - 3 kept in a
    // byte would wrap to 254 and pick everybody instead of nobody.
    for (Case c : {Case{2, 1, 1}, Case{2, 2, 0}, Case{1, 3, 0}, Case{4, 0, 4}, Case{9, 0, 4}}) {
        // The log checks at the end of the loop count lines, so lines from the case before must be
        // gone.
        host.ClearLog();
        host.Do([&] {
            auto* room = host.Network()->GetRoomSettings();
            room->TotalImpostors().Set(static_cast<std::uint8_t>(c.impostors));
            room->ImpostorBots().Set(static_cast<std::uint8_t>(c.bots));
            room->PickImpostors();
            net::ByteArray chosen = room->ChosenImpostors().Get();
            EXPECT_EQ(chosen.size(), c.chosen) << "TI " << c.impostors << " IB " << c.bots;
            // The four humans hold the ids 1 to 4, so a pick outside that range would name a
            // player who doesn't exist.
            for (std::uint8_t n : chosen) {
                EXPECT_GE(n, 1);
                EXPECT_LE(n, 4);
            }
        });
        EXPECT_TRUE(host.Logged("Chosen impostors:"));
        // The heading "Chosen impostors:" has no capital P, so it doesn't add to this count, and
        // an empty pick must give 0.
        EXPECT_EQ(host.CountLog("P"), static_cast<int>(c.chosen) + 0) << "one line per chosen player";
    }
}

// The host saves its settings and leaves. The heir must then hold the same values in its own
// table, because from that moment its table is the one that gets saved.
TEST(RoomProperties, HostMigrationFetchesTheRoomIntoTheNewHostsTable) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& heir = cluster.JoinLobby("bob");
    int migrations = 0;
    // Added before the host leaves, so that the count below covers the whole change and would show
    // a second call.
    heir.Network()->OnHostMigration.Add([&] { ++migrations; });
    host.Do([&] {
        auto* room = host.Network()->GetRoomSettings();
        room->CustomSettings().Set(true);
        room->TotalTasks().Set(7);
        room->TimeLimit().Set(3);
        room->SaveSettings();
    });
    // The save has to reach the room before the host goes, since the heir can take over only what
    // is there.
    cluster.Run(0.3);
    cluster.RemoveMachine(host);
    ASSERT_TRUE(cluster.RunUntil([&] { return heir.Network()->IsHost(); }));
    cluster.Run(0.1);
    EXPECT_TRUE(heir.Logged("Host changed! Id: 2"));
    EXPECT_EQ(migrations, 1);
    game::RoomSettings& room = *heir.Network()->GetRoomSettings();
    // Reads the raw entry by its key first. The accessor on the next line also works on a guest,
    // so on its own it would not prove that the new host's own table was filled.
    EXPECT_EQ(room.LocalTable().Find(std::string("TT"))->GetOr<std::uint8_t>(0), 7);
    EXPECT_EQ(room.TotalTasks().Get(), 7);
    EXPECT_EQ(room.TimeLimit().Get(), 3);
    // "C" comes along: a running match keeps its time limit under its new host.
    EXPECT_TRUE(room.CustomSettings().Get());
    // The new host writes from now on.
    heir.Do([&] {
        room.TotalTasks().Set(2);
        // The same call returns false on a guest, so true here shows that the right to write has
        // moved.
        EXPECT_TRUE(room.SaveSettings());
    });
}

// Follows bob's facts from the host to his own machine, and then to a machine that joins after
// they were set.
TEST(PlayerFacts, TheHostsWritesReachEveryMachineAndAScoreWrapsAfter255) {
    Cluster cluster;
    Machine& host = cluster.JoinPlay("ann");
    Machine& guest = cluster.JoinPlay("bob");
    cluster.Run(0.2);
    game::NetworkedPlayerBase* bobOnHost = host.Network()->GetPlayerById(2);
    game::NetworkedPlayerBase* bobOnGuest = guest.Network()->GetPlayerById(2);
    ASSERT_TRUE(bobOnHost && bobOnHost->Stats() && bobOnGuest && bobOnGuest->Stats());
    int heard = 0;
    // The comparison adds 1 for a change to player 2 and 0 for anyone else.
    guest.Network()->OnPlayerFactsChanged.Add([&](game::NetworkedPlayerBase& p) { heard += p.Id() == 2; });
    host.Do([&] {
        // The score is a byte: 255 calls bring it to 255 and the 256th takes it back to 0. All the
        // calls are made before the single Update, so they travel together.
        for (int i = 0; i < 256; ++i)
            bobOnHost->Stats()->AddScore();
        bobOnHost->Stats()->SetDead(true);
        EXPECT_TRUE(bobOnHost->Stats()->Update());
    });
    // Waits for the dead flag because a score of 0 looks the same before and after the update.
    // Once the flag is there, the 0 on the next line is the wrapped value.
    ASSERT_TRUE(cluster.RunUntil([&] { return bobOnGuest->Stats()->GetDead(); }));
    EXPECT_EQ(bobOnGuest->Stats()->GetScore(), 0);
    // The change is heard live: the copy takes the dead state.
    EXPECT_GE(heard, 1);
    EXPECT_TRUE(bobOnGuest->Dead());
    // One more point must give 1, which shows that counting simply goes on after the wrap.
    host.Do([&] {
        bobOnHost->Stats()->AddScore();
        bobOnHost->Stats()->Update();
    });
    ASSERT_TRUE(cluster.RunUntil([&] { return bobOnGuest->Stats()->GetScore() == 1; }));

    // A machine that creates bob's character later does not clear his facts.
    Machine& late = cluster.JoinPlay("cid");
    // The character and its stats can turn up after the join itself, so both are waited for before
    // any fact is read.
    ASSERT_TRUE(cluster.RunUntil([&] {
        auto* p = late.Network()->GetPlayerById(2);
        return p && p->Stats();
    }));
    cluster.Run(0.3);
    EXPECT_TRUE(late.Network()->GetPlayerById(2)->Stats()->GetDead());
    EXPECT_TRUE(late.Network()->GetPlayerById(2)->Dead());  // dead from its first frame
    EXPECT_FALSE(late.Network()->GetPlayerById(1)->Dead());
    // Bob's own machine is asked again, since the late join must not have reset the facts for
    // those who already had them.
    EXPECT_TRUE(guest.Network()->GetPlayerById(2)->Stats()->GetDead());
}

// Two humans and the default bots give four players. The bot with id 101 gets its facts changed on
// the host, and the guest must see them only after Update.
TEST(PlayerFacts, ABotsFactsTravelInTheRoomTableWithTheNextSave) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
    ASSERT_TRUE(
        cluster.RunUntil([&] { return guest.ActiveScene() == "Play" && guest.Players().size() == 4; }, 15));
    cluster.Run(0.3);
    game::NetworkedPlayerBase* botOnHost = host.Network()->GetPlayerById(101);
    game::NetworkedPlayerBase* botOnGuest = guest.Network()->GetPlayerById(101);
    ASSERT_TRUE(botOnHost && botOnHost->Stats() && botOnGuest && botOnGuest->Stats());
    host.Do([&] {
        botOnHost->Stats()->SetHiden(true);
        botOnHost->Stats()->AddScore();
    });
    // Long enough for a change to arrive if the setters sent it by themselves, which gives the
    // check for "not yet" its meaning.
    cluster.Run(0.3);
    EXPECT_TRUE(botOnHost->Stats()->GetHiden());
    EXPECT_FALSE(botOnGuest->Stats()->GetHiden());  // not saved yet
    host.Do([&] { EXPECT_TRUE(botOnHost->Stats()->Update()); });
    ASSERT_TRUE(cluster.RunUntil([&] { return botOnGuest->Stats()->GetHiden(); }));
    // The score was changed beside the hidden flag and must arrive in the same save, while the
    // untouched dead flag stays false.
    EXPECT_EQ(botOnGuest->Stats()->GetScore(), 1);
    EXPECT_FALSE(botOnGuest->Stats()->GetDead());
}

// The guest goes past PlayerStats and writes through the room client directly, so it is the room
// that has to turn the write down and not a check in the game code.
TEST(PlayerFacts, TheRoomRefusesAGuestsWriteOfItsOwnFacts) {
    Cluster cluster;
    Machine& host = cluster.JoinPlay("ann");
    Machine& guest = cluster.JoinPlay("bob");
    cluster.Run(0.3);
    game::NetworkedPlayerBase* bobOnHost = host.Network()->GetPlayerById(2);
    ASSERT_TRUE(bobOnHost && bobOnHost->Stats());
    // Bob tries to make himself a high scorer and his rival dead.
    guest.Do([&] {
        net::RoomClient& client = guest.Network()->Client();
        client.SetPlayerProperties(2, net::PropertyTable{{std::string("Sc"), net::Value(std::uint8_t{200})}});
        client.SetPlayerProperties(1, net::PropertyTable{{std::string("De"), net::Value(true)}});
    });
    // A fixed time and not RunUntil, because the expected result is that nothing changes.
    cluster.Run(0.5);
    EXPECT_EQ(bobOnHost->Stats()->GetScore(), 0);
    EXPECT_FALSE(host.Network()->GetPlayerById(1)->Stats()->GetDead());
    EXPECT_FALSE(host.Network()->GetPlayerById(1)->Dead());
    // The host's own writes still go through.
    host.Do([&] {
        bobOnHost->Stats()->AddScore();
        bobOnHost->Stats()->Update();
    });
    // The score must be exactly 1. Had the refused 200 been taken, the host's point would have led
    // to 201.
    ASSERT_TRUE(cluster.RunUntil([&] { return guest.Network()->GetPlayerById(2)->Stats()->GetScore() == 1; }));
}

}  // namespace
}  // namespace crewfall::test
