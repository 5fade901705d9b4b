// Starting a room with free seats: the host's START fills every seat the people left with bots,
// as automatic play does, and draws the impostors among the people and the bots together, so a
// player alone is a crewmate as often as a seat of the crew would make it. The lobby's bot counts
// are the floor; when the people alone cannot make both sides at least one impostor is a bot.
// The draw only decides how many impostor bots there are: which people take the impostor seats
// left to them is still the room's own pick.
#pragma once

namespace engine {
class Random;
class World;
}  // namespace engine

namespace game {

class RoomSettings;

struct SeatPlan {
    int impostorBots = 0;
    int crewmateBots = 0;
    int humanImpostors = 0;  // the impostor seats left to the people
    bool changed = false;    // false: the room was full, its settings stand
};

// The bots and sides for `humans` people in a room of `impostorSeats` + `crewSeats` seats, whose
// lobby asked for at least `impostorBotsFloor` and `crewBotsFloor` bots.
SeatPlan PlanFreeSeats(int humans, int impostorSeats, int crewSeats, int impostorBotsFloor, int crewBotsFloor,
                       engine::Random& random);

// Host: plans the room's seats and writes the bot counts into its settings (saved by the start
// that follows). Returns the plan; logs what it filled.
SeatPlan FillFreeSeats(engine::World& world, RoomSettings& room, int humans);

}  // namespace game
