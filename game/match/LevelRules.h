// The level rules of the campaign read from LevelsSettings: the generated level, its reward and
// the challenge timer's length, and the level power the main menu's picker shows.
// RegisterLevelRules puts them in the world's registry.
#pragma once

namespace engine {
class World;
}

namespace game {

// A fresh challenge timer length in seconds: a draw from the task settings' challenge rate.
float DrawChallengeTaskTime(engine::World& world);

// Registers the rules (owned by the registry); without a loaded LevelsSettings it logs and
// registers nothing, so the match controller reports the missing rules by name.
void RegisterLevelRules(engine::World& world);

}  // namespace game
