// The bots' part in meetings, run on the machine that runs each brain (the host for the room's
// bots). What a bot saw is kept from its own vision (AiController::CanSeeTarget): a kill it
// watched, who stood near a body it saw, and who it last saw with each player. A crewmate bot
// reports a body in reach and votes on what it saw (the killer, then a player near the body,
// then the one last seen with the victim), otherwise skips; an impostor bot reports a body only
// sometimes and votes for a crewmate it was near, never a fellow impostor. Bots say what they saw
// in the quick chat ("I saw Blue near Galley", "Vote Blue", "Skip this one").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/meetings/MeetingEvents.h"

namespace engine {
class World;
}

namespace game {

class AiController;
class MeetingService;
class NetworkedPlayer;

// The bots' conduct in meetings, from content/settings/Meetings.json ("_bots").
struct MeetingBotSettings {
    float sightRange = 12.f;       // metres a bot notices players and bodies within
    float nearBody = 5.f;          // a player this near a body is "near the body"
    float together = 5.f;          // two players this near each other are seen together
    double lookEvery = 0.5;        // seconds between a bot's looks
    float impostorReportChance = 0.25f;  // per body an impostor bot finds in reach
    float crewReportChance = 1.f;        // per body a crewmate bot finds in reach
    float voteDelayMin = 1.f;      // seconds into the voting time before a bot votes
    float voteDelayMax = 8.f;
    float crewHunchChance = 0.f;   // a crewmate bot with nothing seen votes its last companion
    float chatChance = 0.8f;       // a bot says what it saw in the discussion
};

// One bot's memory of what it saw.
struct BotWitness {
    struct Seen {
        std::uint8_t player = 0;
        double at = -1;
        engine::Vector3 where{0.f};  // where the player was
    };
    Seen killer;                            // the last kill it watched
    std::map<std::uint8_t, Seen> nearBody;  // by victim: a living player it saw by the body
    std::map<std::uint8_t, Seen> with;      // by player: who it last saw together with them
    std::map<std::uint8_t, double> lastSeen;  // by player: when it last saw them
    std::map<std::uint8_t, engine::Vector3> lastPlace;  // by player: where
    std::set<std::uint8_t> bodiesConsidered;  // bodies it has decided about reporting
};

// The choice a bot makes from its memory (0: skip). `self` never votes for itself; an impostor
// never for a fellow impostor (`impostors`).
std::uint8_t BotVote(const BotWitness& witness, bool impostor, std::uint8_t self, std::uint8_t victim,
                     const std::map<std::uint8_t, bool>& alive, const std::set<std::uint8_t>& impostors,
                     bool hunch);

class MeetingBots {
public:
    MeetingBots(engine::World& world, MeetingService& service) : world_(world), service_(service) {}
    MeetingBotSettings& Settings() { return settings_; }
    const BotWitness* WitnessOf(std::uint8_t player) const;

    // Every frame of a match on this machine.
    void Step(double now);
    // A kill the host announced (killer, victim), on every machine.
    void SawKill(std::uint8_t killer, std::uint8_t victim);
    void Opened(const MeetingState& meeting);
    void Forget();

private:
    struct Brain {
        NetworkedPlayer* player = nullptr;
        AiController* ai = nullptr;
    };
    std::vector<Brain> BrainsHere() const;
    void Look(const Brain& brain, double now);
    void ConsiderBodies(const Brain& brain);
    void Vote(const Brain& brain);
    void Talk(const Brain& brain);

    engine::World& world_;
    MeetingService& service_;
    MeetingBotSettings settings_;
    std::map<std::uint8_t, BotWitness> witnesses_;
    std::map<std::uint8_t, double> voteAt_;  // by bot: room time it votes in this meeting
    std::map<std::uint8_t, double> talkAt_;  // by bot: room time it speaks in the discussion
    double lastLook_ = -1;
};

}  // namespace game
