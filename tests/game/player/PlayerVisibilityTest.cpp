// Who sees whose body and minimap icon, for every pairing of the local character's role and
// state with the other player's.
#include <gtest/gtest.h>

#include "game/player/PlayerVisibility.h"

using namespace game;

namespace {
constexpr playerType C = playerType::Crewmate;
constexpr playerType I = playerType::Imposter;
}  // namespace

TEST(AvatarVisibility, EveryPairing) {
    struct Case {
        PlayerFacts player, local;
        bool visible;
    } cases[] = {
        // Living crewmates: crewmates always see them; impostors lose them while invisible or hidden.
        {{C, false, false, false}, {C, false}, true},
        {{C, false, true, false}, {C, false}, true},
        {{C, false, false, true}, {C, false}, true},
        {{C, false, false, false}, {I, false}, true},
        {{C, false, true, false}, {I, false}, false},
        {{C, false, false, true}, {I, false}, false},
        {{C, false, true, false}, {C, true}, true},  // a dead crewmate still sees an invisible one
        // Impostors are seen by all.
        {{I, false, false, false}, {C, false}, true},
        {{I, false, false, false}, {I, false}, true},
        {{I, false, false, false}, {C, true}, true},
        // Dead bodies show only to the dead.
        {{C, true, false, false}, {C, false}, false},
        {{C, true, false, false}, {I, false}, false},
        {{C, true, false, false}, {C, true}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AvatarVisible(c.player, &c.local), c.visible)
            << "player " << int(c.player.type) << " dead " << c.player.dead << " invisible "
            << c.player.invisible << " hidden " << c.player.hidden << " / local " << int(c.local.type)
            << " dead " << c.local.dead;
    EXPECT_TRUE(AvatarVisible({C, false, true, true}, nullptr));
    EXPECT_FALSE(AvatarVisible({C, true, false, false}, nullptr));
}

TEST(MinimapIconVisibility, EveryPairing) {
    struct Case {
        PlayerFacts player, local;
        bool visible;
    } cases[] = {
        {{C, false}, {C, false}, true},  {{C, false}, {I, false}, false}, {{I, false}, {I, false}, true},
        {{I, false}, {C, false}, false}, {{C, false}, {C, true}, true},   {{I, false}, {C, true}, false},
        {{C, true}, {C, false}, false},  {{C, true}, {I, false}, false},  {{C, true}, {C, true}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MinimapIconVisible(c.player, &c.local), c.visible)
            << "player " << int(c.player.type) << " dead " << c.player.dead << " / local "
            << int(c.local.type) << " dead " << c.local.dead;
    EXPECT_FALSE(MinimapIconVisible({C, false}, nullptr).has_value());
}
