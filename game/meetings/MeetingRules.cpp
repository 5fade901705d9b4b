/*
 * Works out a meeting's phase, whether a vote or a call is taken, who is ejected and where the
 * seats stand, from the arguments alone and without stored state. PhaseAt turns a time into a
 * phase, which HoldsMatch and VoteRefusal then take as input. The number 0 stands for no meeting,
 * and a count of 0 for nobody ejected.
 */
#include "game/meetings/MeetingRules.h"

#include <cmath>

namespace game {

const char* MeetingPhaseName(MeetingPhase phase) {
    switch (phase) {
        case MeetingPhase::None: return "none";
        case MeetingPhase::Discussion: return "discussion";
        case MeetingPhase::Voting: return "voting";
        case MeetingPhase::Counting: return "counting";
        case MeetingPhase::Result: return "result";
        case MeetingPhase::Over: return "over";
    }
    return "?";
}

MeetingPhase PhaseAt(const MeetingState& meeting, double now, double resultSeconds) {
    if (meeting.number == 0) return MeetingPhase::None;
    // Tested before the voting clock, so a meeting counted early shows its result even if
    // VotingEnd still lies ahead.
    if (meeting.Concluded()) return now < meeting.resultTime + resultSeconds ? MeetingPhase::Result : MeetingPhase::Over;
    if (now < meeting.VotingStart()) return MeetingPhase::Discussion;
    if (now < meeting.VotingEnd()) return MeetingPhase::Voting;
    return MeetingPhase::Counting;
}

bool HoldsMatch(MeetingPhase phase) {
    return phase == MeetingPhase::Discussion || phase == MeetingPhase::Voting || phase == MeetingPhase::Counting ||
           phase == MeetingPhase::Result;
}

// The first failing check gives the text, so a dead player who votes outside the voting time is
// told about being dead.
const char* VoteRefusal(const MeetingState& meeting, MeetingPhase phase, const MatchRoll& roll,
                        const MeetingVote& vote) {
    auto voter = roll.find(vote.voter);
    if (voter == roll.end()) return "not a player of the match";
    if (!voter->second) return "the dead do not vote";
    if (phase != MeetingPhase::Voting) return "not in the voting time";
    if (meeting.VoteOf(vote.voter)) return "already voted";
    // A skip is no player and would not be found in the roll, so it bypasses the lookup.
    if (vote.choice != kSkipVote) {
        auto choice = roll.find(vote.choice);
        if (choice == roll.end() || !choice->second) return "names no living player";
    }
    return nullptr;
}

// One pass keeps the highest count and whether it is shared; a new high clears the tie. With one
// vote each for players 1 and 2 and two for player 3, the tie between the first two is dropped and
// 3 is returned. Two skips on top of that would give 0.
std::uint8_t CountVotes(const MeetingState& meeting) {
    std::map<std::uint8_t, int> tally;
    for (const MeetingVote& v : meeting.votes)
        ++tally[v.choice];
    const int skips = tally.count(kSkipVote) ? tally[kSkipVote] : 0;
    std::uint8_t best = 0;
    int most = 0;
    bool tie = false;
    for (const auto& [choice, n] : tally) {
        if (choice == kSkipVote) continue;
        if (n > most) {
            most = n;
            best = choice;
            tie = false;
        } else if (n == most) {
            tie = true;
        }
    }
    // A highest count of 0 covers both no votes at all and nothing but skips.
    if (most == 0 || tie || skips >= most) return 0;
    return best;
}

// The dead are passed over, so a roll with nobody alive returns true.
bool AllVoted(const MeetingState& meeting, const MatchRoll& roll) {
    for (const auto& [id, alive] : roll)
        if (alive && !meeting.VoteOf(id)) return false;
    return true;
}

CallRefusal CheckCall(const CallFacts& f) {
    if (!f.meetingsOn) return CallRefusal::Off;
    if (!f.matchRunning) return CallRefusal::NotRunning;
    if (f.meetingOn) return CallRefusal::AlreadyOn;
    if (!f.callerKnown) return CallRefusal::NotAPlayer;
    if (!f.callerAlive) return CallRefusal::Dead;
    if (f.report && !f.bodyKnown) return CallRefusal::NoBody;
    // Written as a negated comparison so that a NaN distance is refused too; distance > reach
    // would let it through.
    if (!(f.distance <= f.reach)) return CallRefusal::TooFar;
    // The sabotage lock and the allowance bind only the button: a body can still be reported with
    // both against the caller. With an allowance of 1, the button passes at 0 calls used and is
    // refused at 1.
    if (!f.report && f.sabotageLock) return CallRefusal::SabotageLock;
    if (!f.report && f.callsUsed >= f.allowance) return CallRefusal::NoMeetingsLeft;
    return CallRefusal::None;
}

// Four seats at radius 2 land at +z, +x, -z and -x in turn. A count of 0 never enters the loop, so
// there is no division by zero and the list is empty.
std::vector<Seat> SeatsAround(const engine::Vector3& centre, float radius, std::size_t count) {
    std::vector<Seat> seats;
    constexpr float kPi = 3.14159265358979f;
    for (std::size_t i = 0; i < count; ++i) {
        const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(count);
        const engine::Vector3 offset{std::sin(a) * radius, 0.f, std::cos(a) * radius};
        // Facing the centre: the yaw of the direction back to it.
        const float yaw = std::atan2(-offset.x, -offset.z) * 180.f / kPi;
        seats.push_back({centre + offset, yaw});
    }
    return seats;
}

}  // namespace game
