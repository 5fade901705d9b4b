#include "game/match/SoloStart.h"

#include <algorithm>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/network/RoomSettings.h"

namespace game {

SeatPlan PlanFreeSeats(int humans, int impostorSeats, int crewSeats, int impostorBotsFloor, int crewBotsFloor,
                       engine::Random& random) {
    SeatPlan plan;
    humans = std::max(humans, 0);
    impostorSeats = std::max(impostorSeats, 0);
    crewSeats = std::max(crewSeats, 0);
    plan.impostorBots = std::max(impostorBotsFloor, 0);
    plan.crewmateBots = std::max(crewBotsFloor, 0);
    const int seats = impostorSeats + crewSeats;
    const int freeSeats = seats - humans - plan.impostorBots - plan.crewmateBots;
    // One person cannot be both sides: some impostor seat has to go to a bot, or a lone player
    // is always the impostor of a crew of bots, or of nobody.
    const bool oneSided = humans < 2 && impostorSeats > 0 && plan.impostorBots == 0;
    if (freeSeats <= 0 && !oneSided) {
        plan.humanImpostors = std::clamp(impostorSeats - plan.impostorBots, 0, humans);
        return plan;
    }
    plan.changed = true;
    const int bots = std::max(seats - humans, plan.impostorBots + plan.crewmateBots);
    // The floor's impostor bots (at least one when the people are one-sided) are impostors before
    // the draw; the other impostor seats are drawn among the people and the remaining bots.
    const int fixedImpostorBots = std::min(std::max(plan.impostorBots, oneSided ? 1 : 0), impostorSeats);
    int openImpostors = std::max(impostorSeats - fixedImpostorBots, 0);
    int peopleLeft = humans;
    int botsLeft = bots - fixedImpostorBots;
    // Keep one crewmate at least: the draw never hands every seat to the impostors.
    openImpostors = std::min(openImpostors, std::max(peopleLeft + botsLeft - 1, 0));
    int humanImpostors = 0;
    for (int i = 0; i < openImpostors; ++i) {
        // A uniform pick among the seats not drawn yet.
        if (random.Range(0, peopleLeft + botsLeft) < peopleLeft) {
            ++humanImpostors;
            --peopleLeft;
        } else {
            --botsLeft;
        }
    }
    plan.humanImpostors = humanImpostors;
    plan.impostorBots = std::max(fixedImpostorBots + openImpostors - humanImpostors, 0);
    plan.crewmateBots = std::max(bots - plan.impostorBots, crewBotsFloor);
    return plan;
}

SeatPlan FillFreeSeats(engine::World& world, RoomSettings& room, int humans) {
    const SeatPlan plan = PlanFreeSeats(humans, room.TotalImpostors().Get(), room.TotalCrewmates().Get(),
                                        room.ImpostorBots().Get(), room.CrewmateBots().Get(), world.Random());
    if (!plan.changed) return plan;
    room.ImpostorBots().Set(static_cast<std::uint8_t>(std::min(plan.impostorBots, 255)));
    room.CrewmateBots().Set(static_cast<std::uint8_t>(std::min(plan.crewmateBots, 255)));
    world.Logger().Info("Free seats filled: " + std::to_string(plan.impostorBots) + " impostor bots and " +
                        std::to_string(plan.crewmateBots) + " crewmate bots");
    return plan;
}

}  // namespace game
