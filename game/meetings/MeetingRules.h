// The meeting's rules as pure steps over its state: which phase a room time falls in, whether the
// host takes a vote or a call, the count, and the seats around the table. The host runs them on
// what it holds itself; nothing here trusts a field a guest wrote.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "game/meetings/MeetingEvents.h"

namespace game {

enum class MeetingPhase {
    None,        // no meeting this match yet
    Discussion,  // talking, no votes yet
    Voting,
    Counting,    // the voting time is over and the host has not counted yet
    Result,      // the count is shown
    Over,        // play goes on
};
const char* MeetingPhaseName(MeetingPhase phase);

// `resultSeconds`: how long the count stays on screen.
MeetingPhase PhaseAt(const MeetingState& meeting, double now, double resultSeconds);
// The match holds still: from the opening until the count has been shown.
bool HoldsMatch(MeetingPhase phase);

// The players of the match by id, and whether each is alive, as the host sees them.
using MatchRoll = std::map<std::uint8_t, bool>;

// Why the host refuses a vote (the end of the log line "Refused vote from player V for C: ..."),
// or null when it takes it.
const char* VoteRefusal(const MeetingState& meeting, MeetingPhase phase, const MatchRoll& roll,
                        const MeetingVote& vote);

// The ejected player, or 0: the most votes eject that player; a tie at the top, or skips at
// least as many as the most voted player, eject nobody.
std::uint8_t CountVotes(const MeetingState& meeting);

// Every living player has voted (the host counts at once).
bool AllVoted(const MeetingState& meeting, const MatchRoll& roll);

// What the host knows when a call arrives.
struct CallFacts {
    bool meetingsOn = false;
    bool matchRunning = false;   // an online match that is not over
    bool meetingOn = false;      // a meeting is open or its count still shown
    bool callerKnown = false;    // the caller is a player of the match
    bool callerAlive = false;
    bool report = false;         // a body, not the button
    bool bodyKnown = false;      // a body of that player lies on this machine's floor
    float distance = 0.f;        // from the caller to the body or the button
    float reach = 0.f;
    bool sabotageLock = false;
    int callsUsed = 0;
    int allowance = 0;
};
CallRefusal CheckCall(const CallFacts& facts);

struct Seat {
    engine::Vector3 position{0.f};
    float yaw = 0.f;  // degrees, facing the table's centre
};
// `count` seats evenly around `centre` at `radius`, the first towards +z.
std::vector<Seat> SeatsAround(const engine::Vector3& centre, float radius, std::size_t count);

}  // namespace game
