// A bot's colour is one nobody in the room wears while a free one remains.
#include <gtest/gtest.h>

#include <set>

#include "game/network/BotColours.h"

namespace {

TEST(BotColours, ABotTakesAFreeColourWhileOneRemainsThenAnyColour) {
    struct Case {
        const char* what;
        std::vector<int> worn;
        int colours;
        std::set<int> allowed;
    };
    const Case cases[] = {
        {"an empty room: any", {}, 4, {0, 1, 2, 3}},
        {"one free colour left", {0, 1, 3}, 4, {2}},
        {"a colour worn twice still counts once", {1, 1, 2}, 4, {0, 3}},
        {"every colour taken: any, as before", {0, 1, 2}, 3, {0, 1, 2}},
        {"a colour out of the list is nobody's", {7}, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        engine::Random random(11);
        for (int i = 0; i < 64; ++i) {
            const int colour = game::DrawFreeColor(c.worn, c.colours, random);
            EXPECT_TRUE(c.allowed.count(colour)) << c.what << ": drew " << colour;
        }
    }
    // Twelve bots in turn in a room of twelve colours: all different.
    engine::Random random(3);
    std::vector<int> worn;
    for (int i = 0; i < 12; ++i) worn.push_back(game::DrawFreeColor(worn, 12, random));
    EXPECT_EQ(std::set<int>(worn.begin(), worn.end()).size(), 12u);
}

}  // namespace
