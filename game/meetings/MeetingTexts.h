// What the meeting's screens say: a player's colour name and shape mark (the ones its name tag
// shows, from the PlayerTag template) and the lines of the count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game {

struct PlayerMarks {
    std::vector<std::string> colourNames;  // by colour index
    std::vector<std::string> shapes;       // the shape sprite by colour index
    // From the name tag's template; empty lists when the game has none.
    static PlayerMarks Of(engine::World& world);
    std::string ColourName(int colour) const;
    std::string Shape(int colour) const;
};

// "Red was ejected." or "No one was ejected." (an empty colour).
std::string EjectLine(const std::string& colour);
// With "Confirm ejects": "Red was an impostor." / "Red was not an impostor."
std::string ConfirmLine(const std::string& colour, bool impostor);

}  // namespace game
