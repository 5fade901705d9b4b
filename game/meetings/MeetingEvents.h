// The meeting protocol: its raised events (codes of the game's own, 30-35) and the meeting's
// state as the host publishes it, both as an event and as the room property "MM" that a new host
// and a rejoiner read back. The byte form of each payload is what other machines and recordings
// rely on (docs/protocol.md).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "net/protocol/Value.h"

namespace game {

enum class MeetingEventCode : std::uint8_t {
    CallRequest = 30,
    Opened = 31,
    VoteRequest = 32,
    VoteCast = 33,
    Result = 34,
    CallRefused = 35,
};

// A vote's choice: a player id, or a skip.
inline constexpr std::uint8_t kSkipVote = 0;
// The outcome of a meeting still voting.
inline constexpr std::uint8_t kStillVoting = 255;

struct MeetingVote {
    std::uint8_t voter = 0;
    std::uint8_t choice = kSkipVote;
    bool operator==(const MeetingVote&) const = default;
};

// One meeting of a match as every machine keeps it.
struct MeetingState {
    static constexpr const char* ROOM_KEY = "MM";
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(MeetingEventCode::Opened);

    std::uint8_t number = 0;  // the match's meetings so far, this one included; 0: none yet
    std::uint8_t caller = 0;
    std::uint8_t body = 0;    // the reported body's player; 0: the emergency button
    double start = 0;         // room time the meeting opened
    std::uint8_t discussionSeconds = 30;
    std::uint8_t votingSeconds = 30;
    bool confirmEjects = false;
    std::vector<MeetingVote> votes;  // in the order the host took them
    std::uint8_t outcome = kStillVoting;  // 0: nobody ejected; else the ejected player
    double resultTime = 0;    // room time the host counted
    // One entry per emergency meeting a player called this match (the allowance).
    net::ByteArray emergencyCalls;
    double matchStart = 0;    // the match ("MS") this meeting belongs to
    double heldBefore = 0;    // seconds the match's earlier meetings held it

    // Seconds this meeting holds the match, from its opening until `now` or until its count has
    // been shown for `resultSeconds`.
    double HeldUntil(double now, double resultSeconds) const;

    bool Concluded() const { return outcome != kStillVoting; }
    double VotingStart() const { return start + discussionSeconds; }
    double VotingEnd() const { return VotingStart() + votingSeconds; }
    int EmergencyCallsOf(std::uint8_t player) const;
    const MeetingVote* VoteOf(std::uint8_t voter) const;

    net::Value ToPayload() const;
    static std::optional<MeetingState> FromPayload(const net::Value& payload);
    bool operator==(const MeetingState&) const = default;
};

// Event 30: a living player reports a body (its id) or presses the emergency button (0).
struct MeetingCallRequest {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(MeetingEventCode::CallRequest);
    std::uint8_t caller = 0;
    std::uint8_t body = 0;
    net::Value ToPayload() const;
    static std::optional<MeetingCallRequest> FromPayload(const net::Value& payload);
};

// Event 32: a player's vote, asked of the host.
struct VoteRequest {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(MeetingEventCode::VoteRequest);
    MeetingVote vote;
    net::Value ToPayload() const;
    static std::optional<VoteRequest> FromPayload(const net::Value& payload);
};

// Event 33: a vote the host took, to all (the screens show who has voted).
struct VoteCast {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(MeetingEventCode::VoteCast);
    std::uint8_t number = 0;  // the meeting it belongs to
    MeetingVote vote;
    net::Value ToPayload() const;
    static std::optional<VoteCast> FromPayload(const net::Value& payload);
};

// Event 34: the host's count.
struct MeetingResult {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(MeetingEventCode::Result);
    std::uint8_t number = 0;
    std::uint8_t ejected = 0;  // 0: nobody
    double time = 0;
    net::Value ToPayload() const;
    static std::optional<MeetingResult> FromPayload(const net::Value& payload);
};

// Why the host would not open a meeting (event 35, to the asker alone).
enum class CallRefusal : std::uint8_t {
    None = 0,
    Off = 1,
    NotRunning = 2,
    AlreadyOn = 3,
    NotAPlayer = 4,
    Dead = 5,
    NoBody = 6,
    TooFar = 7,
    SabotageLock = 8,
    NoMeetingsLeft = 9,
};
inline constexpr std::uint8_t kLastCallRefusal = 9;
// What the caller's screen says.
const char* CallRefusalText(CallRefusal reason);

struct MeetingCallRefused {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(MeetingEventCode::CallRefused);
    CallRefusal reason = CallRefusal::None;
    net::Value ToPayload() const { return net::Value(static_cast<std::uint8_t>(reason)); }
    static std::optional<MeetingCallRefused> FromPayload(const net::Value& payload);
};

}  // namespace game
