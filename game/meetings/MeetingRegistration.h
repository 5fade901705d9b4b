// Meetings for every world of the game: the service with its raised events, and the types of
// the meeting's screen, prompt and bots.
#pragma once

namespace engine {
class World;
}

namespace game {

void RegisterMeetings(engine::World& world);
// --meetings: the machine's rooms play with meetings on.
void AskForMeetings(engine::World& world);

}  // namespace game
