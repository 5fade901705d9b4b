// Which colour each person wears in a match. Everybody's first-run colour is the same, and colour
// is how players tell each other apart, so a player whose saved colour is already worn by
// someone who joined earlier wears the first free colour of the table instead (the saved choice
// itself is left alone). Bots keep the colour the host drew for them.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {
class World;
}

namespace game {

struct SavedColorChoice {
    std::int32_t player = 0;  // the room player number: a lower one joined earlier
    std::int32_t saved = 0;   // the colour index the player chose
};

// The worn colour of each choice, in the order given. Players are served in ascending player
// number; a saved colour outside the table counts as taken. When every colour is worn the saved
// one is kept.
std::vector<std::int32_t> WornColors(const std::vector<SavedColorChoice>& choices, int tableSize);

// Applies the rule to the people of this machine's network manager (players repaint themselves
// when their colour changes). Called whenever a person's character is created.
void ResolveWornColors(engine::World& world);

}  // namespace game
