// The room's characters by id on one machine: humans under their owner's number, bots under ids
// handed out in order from 101, deaths passed on while a character is registered, and the role
// the host gives the next player.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PlayerRoster.h"
#include "game/network/RoomSettings.h"

namespace game {
namespace {

// A bare character whose role and death the test sets.
class TestPlayer : public NetworkedPlayerBase {
public:
    void Be(playerType type) { _type = type; }
    void Die() { MarkDead(); }
};

class PlayerRosterTest : public ::testing::Test {
protected:
    TestPlayer& Make(playerType type = playerType::Crewmate) {
        auto* p = world.CreateObject("player")->AddComponent<TestPlayer>();
        p->Be(type);
        return *p;
    }
    engine::World world;
    engine::World::Scope scope{world};
};

TEST_F(PlayerRosterTest, HumansKeepTheirNumberBotsTakeTheNextIdAndAnIdGoesWithItsLastHolder) {
    PlayerRoster roster;
    TestPlayer& ann = Make();
    TestPlayer& bot1 = Make();
    TestPlayer& bob = Make();
    TestPlayer& bot2 = Make();
    EXPECT_EQ(roster.Add(ann, false, 1), 1);
    EXPECT_EQ(roster.Add(bot1, true, 1), 101);
    EXPECT_EQ(roster.Add(bob, false, 2), 2);
    EXPECT_EQ(roster.Add(bot2, true, 1), 102);
    EXPECT_EQ(bot2.Id(), 102);
    EXPECT_EQ(roster.GetById(101), &bot1);
    EXPECT_EQ(roster.Players(), (std::vector<NetworkedPlayerBase*>{&ann, &bot1, &bob, &bot2}));

    // A second character under bob's number (his old one still going): removing the old one
    // leaves the id to the new.
    TestPlayer& bobAgain = Make();
    roster.Add(bobAgain, false, 2);
    roster.Remove(bob);
    EXPECT_EQ(roster.GetById(2), &bobAgain);
    EXPECT_EQ(roster.Players().size(), 4u);

    // A character freed without being removed reads as gone.
    world.DestroyImmediate(&bot1.GetGameObject());
    EXPECT_EQ(roster.GetById(101), nullptr);
    EXPECT_EQ(roster.Players().size(), 3u);

    roster.Clear();
    EXPECT_TRUE(roster.Players().empty());
    EXPECT_EQ(roster.Add(Make(), true, 1), 101);  // bot ids start again
}

TEST_F(PlayerRosterTest, DeathsArePassedOnOnlyWhileACharacterIsRegistered) {
    auto roster = std::make_unique<PlayerRoster>();
    std::vector<NetworkedPlayerBase*> died;
    roster->OnPlayerDie.Add([&](NetworkedPlayerBase& p) { died.push_back(&p); });
    TestPlayer& ann = Make();
    TestPlayer& bob = Make();
    TestPlayer& cid = Make();
    roster->Add(ann, false, 1);
    roster->Add(bob, false, 2);
    roster->Add(cid, false, 3);
    ann.Die();
    roster->Remove(bob);
    bob.Die();
    EXPECT_EQ(died, std::vector<NetworkedPlayerBase*>{&ann});
    // The roster goes first (its machine left online play); its characters die later.
    roster.reset();
    cid.Die();
    EXPECT_EQ(died.size(), 1u);
}

TEST_F(PlayerRosterTest, TheNextRoleKeepsAboutOneImpostorForEveryTwoCrewmates) {
    struct Case {
        const char* what;
        int crewmates;
        int impostors;
        bool lobby;
        playerType next;
    };
    const std::vector<Case> cases = {
        {"the first player", 0, 0, false, playerType::Crewmate},
        {"the second", 1, 0, false, playerType::Imposter},
        {"two crewmates to one impostor", 2, 1, false, playerType::Crewmate},
        {"three crewmates to one impostor", 3, 1, false, playerType::Imposter},
        {"four crewmates to two impostors", 4, 2, false, playerType::Crewmate},
        {"in the lobby everybody is a crewmate", 1, 0, true, playerType::Crewmate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRoster roster;
        for (int i = 0; i < c.crewmates; ++i) roster.Add(Make(playerType::Crewmate), true, 1);
        for (int i = 0; i < c.impostors; ++i) roster.Add(Make(playerType::Imposter), true, 1);
        EXPECT_EQ(roster.NextRole(9, c.lobby, nullptr), c.next);
    }

    // The room's custom settings name the impostors, whatever the counts.
    RoomSettings chosen(world, 5, true);
    chosen.CustomSettings().Set(true);
    chosen.ChosenImpostors().Set(net::ByteArray{3});
    PlayerRoster roster;
    EXPECT_EQ(roster.NextRole(3, false, &chosen), playerType::Imposter);
    EXPECT_EQ(roster.NextRole(2, false, &chosen), playerType::Crewmate);
}

}  // namespace
}  // namespace game
