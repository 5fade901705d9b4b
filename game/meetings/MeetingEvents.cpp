/*
 * Meeting records are turned into net::Value payloads and read back from them. Writers and readers
 * agree only through the order and type of the entries, so the two sides of a record must change
 * together. Reading goes through the small helpers at the top, which give null for a wrong shape
 * or type, and a payload that fails a check yields nullopt rather than a half-filled record. The
 * rest answers questions about a meeting's state and words the refusals.
 */
#include "game/meetings/MeetingEvents.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
// The size must match exactly, which is what lets callers index the entries without further
// checks. The pointer refers into `v` and lives no longer than it.
const net::ObjectArray* Array(const net::Value& v, std::size_t size) {
    const net::ObjectArray* a = v.TryGet<net::ObjectArray>();
    return a && a->size() == size ? a : nullptr;
}
// Null if the entry is not a byte. The index is not checked here, so call Array first.
const std::uint8_t* Byte(const net::ObjectArray& a, std::size_t i) {
    return a[i].TryGet<std::uint8_t>();
}
// NaN and infinity are refused: these times go into sums and comparisons, where a NaN would make
// every ordering test false.
const double* Time(const net::ObjectArray& a, std::size_t i) {
    const double* t = a[i].TryGet<double>();
    return t && std::isfinite(*t) ? t : nullptr;
}
// The [voter, choice] form shared by VoteRequest and VoteCast; VoteFrom reads it back.
net::Value PairOf(const MeetingVote& v) {
    return net::Value(net::ObjectArray{net::Value(v.voter), net::Value(v.choice)});
}
std::optional<MeetingVote> VoteFrom(const net::Value& v) {
    const net::ObjectArray* a = Array(v, 2);
    if (!a) return std::nullopt;
    const std::uint8_t* voter = Byte(*a, 0);
    const std::uint8_t* choice = Byte(*a, 1);
    if (!voter || !choice) return std::nullopt;
    return MeetingVote{*voter, *choice};
}
}  // namespace

// Counts entries, since a player appears once per call: with [3, 5, 3], player 3 has made 2.
int MeetingState::EmergencyCallsOf(std::uint8_t player) const {
    int n = 0;
    for (std::uint8_t id : emergencyCalls)
        n += id == player;
    return n;
}

// Covers this meeting alone, without heldBefore. Opened at 100, counted at 160 and shown for 5
// seconds, it gives 30 at time 130, 63 at 163, and stays at 65 from 165 on. A `now` before the
// start gives 0.
double MeetingState::HeldUntil(double now, double resultSeconds) const {
    if (number == 0) return 0.0;
    const double end = Concluded() ? std::min(now, resultTime + resultSeconds) : now;
    return std::max(0.0, end - start);
}

// Null means no vote yet; a skip is a vote with choice 0 and is found like any other. The pointer
// is good only until `votes` changes.
const MeetingVote* MeetingState::VoteOf(std::uint8_t voter) const {
    for (const MeetingVote& v : votes)
        if (v.voter == voter) return &v;
    return nullptr;
}

// [number u8, caller u8, body u8, start f64, discussion u8, voting u8, confirm bool,
//  votes byte array (voter, choice pairs), outcome u8, result time f64, emergency calls byte
//  array, match start f64, held before f64]
net::Value MeetingState::ToPayload() const {
    // Votes are flattened in the order taken: (3, 5) and (4, 0) become 3, 5, 4, 0.
    net::ByteArray pairs;
    for (const MeetingVote& v : votes) {
        pairs.push_back(v.voter);
        pairs.push_back(v.choice);
    }
    return net::Value(net::ObjectArray{
        net::Value(number), net::Value(caller), net::Value(body), net::Value(start),
        net::Value(discussionSeconds), net::Value(votingSeconds), net::Value(confirmEjects),
        net::Value(pairs), net::Value(outcome), net::Value(resultTime), net::Value(emergencyCalls),
        net::Value(matchStart), net::Value(heldBefore)});
}

std::optional<MeetingState> MeetingState::FromPayload(const net::Value& payload) {
    // Must equal the number of entries ToPayload writes; a new field changes both, and the indexes
    // below with them.
    const net::ObjectArray* a = Array(payload, 13);
    if (!a) return std::nullopt;
    const std::uint8_t *number = Byte(*a, 0), *caller = Byte(*a, 1), *body = Byte(*a, 2);
    const std::uint8_t *discussion = Byte(*a, 4), *voting = Byte(*a, 5), *outcome = Byte(*a, 8);
    const double *start = Time(*a, 3), *result = Time(*a, 9), *match = Time(*a, 11), *held = Time(*a, 12);
    const bool* confirm = (*a)[6].TryGet<bool>();
    const net::ByteArray* pairs = (*a)[7].TryGet<net::ByteArray>();
    const net::ByteArray* calls = (*a)[10].TryGet<net::ByteArray>();
    // Nothing is dereferenced until its own null test has passed, so the order within this
    // condition matters. An odd count of vote bytes would leave half a vote, number 0 means no
    // meeting yet, and a voting time of 0 is refused, while a discussion of 0 seconds is accepted.
    if (!number || !caller || !body || !discussion || !voting || !outcome || !start || !result || !match || !held || *held < 0 ||
        !confirm || !pairs || !calls || pairs->size() % 2 != 0 || *number == 0 || *voting == 0)
        return std::nullopt;
    MeetingState s;
    s.number = *number;
    s.caller = *caller;
    s.body = *body;
    s.start = *start;
    s.discussionSeconds = *discussion;
    s.votingSeconds = *voting;
    s.confirmEjects = *confirm;
    // The even size checked above keeps i + 1 within the array.
    for (std::size_t i = 0; i < pairs->size(); i += 2)
        s.votes.push_back({(*pairs)[i], (*pairs)[i + 1]});
    s.outcome = *outcome;
    s.resultTime = *result;
    s.emergencyCalls = *calls;
    s.matchStart = *match;
    s.heldBefore = *held;
    return s;
}

net::Value MeetingCallRequest::ToPayload() const {
    return net::Value(net::ObjectArray{net::Value(caller), net::Value(body)});
}

std::optional<MeetingCallRequest> MeetingCallRequest::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = Array(payload, 2);
    if (!a) return std::nullopt;
    const std::uint8_t* caller = Byte(*a, 0);
    const std::uint8_t* body = Byte(*a, 1);
    if (!caller || !body) return std::nullopt;
    return MeetingCallRequest{*caller, *body};
}

net::Value VoteRequest::ToPayload() const {
    // The bare pair, with no array around it, unlike VoteCast.
    return PairOf(vote);
}

std::optional<VoteRequest> VoteRequest::FromPayload(const net::Value& payload) {
    std::optional<MeetingVote> v = VoteFrom(payload);
    if (!v) return std::nullopt;
    return VoteRequest{*v};
}

net::Value VoteCast::ToPayload() const {
    // The pair is nested, as [number, [voter, choice]], so the array has two entries, not three.
    return net::Value(net::ObjectArray{net::Value(number), PairOf(vote)});
}

std::optional<VoteCast> VoteCast::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = Array(payload, 2);
    if (!a) return std::nullopt;
    const std::uint8_t* number = Byte(*a, 0);
    std::optional<MeetingVote> v = VoteFrom((*a)[1]);
    if (!number || !v) return std::nullopt;
    return VoteCast{*number, *v};
}

net::Value MeetingResult::ToPayload() const {
    return net::Value(net::ObjectArray{net::Value(number), net::Value(ejected), net::Value(time)});
}

std::optional<MeetingResult> MeetingResult::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = Array(payload, 3);
    if (!a) return std::nullopt;
    const std::uint8_t* number = Byte(*a, 0);
    const std::uint8_t* ejected = Byte(*a, 1);
    const double* time = Time(*a, 2);
    // 255 marks a meeting still voting, so it cannot be the result of one; 0, nobody ejected, is
    // accepted.
    if (!number || !ejected || !time || *ejected == kStillVoting) return std::nullopt;
    return MeetingResult{*number, *ejected, *time};
}

std::optional<MeetingCallRefused> MeetingCallRefused::FromPayload(const net::Value& payload) {
    const std::uint8_t* r = payload.TryGet<std::uint8_t>();
    // Checked before the cast, so the enum holds one of its named reasons; 0 is no refusal. A new
    // reason must also raise kLastCallRefusal, or it is dropped here.
    if (!r || *r == 0 || *r > kLastCallRefusal) return std::nullopt;
    return MeetingCallRefused{static_cast<CallRefusal>(*r)};
}

const char* CallRefusalText(CallRefusal reason) {
    switch (reason) {
        case CallRefusal::None: return "";
        case CallRefusal::Off: return "Meetings are off in this room";
        case CallRefusal::NotRunning: return "No meeting now: the match is not on";
        case CallRefusal::AlreadyOn: return "A meeting is already on";
        case CallRefusal::NotAPlayer: return "Only a player of the match calls a meeting";
        case CallRefusal::Dead: return "The dead call no meetings";
        case CallRefusal::NoBody: return "There is no body to report";
        case CallRefusal::TooFar: return "Too far away";
        case CallRefusal::SabotageLock: return "No emergency meeting during a sabotage";
        case CallRefusal::NoMeetingsLeft: return "No emergency meetings left";
    }
    // Reached only by a value outside the enum. With no default case above, compilers can warn
    // when a new reason has no text.
    return "";
}

}  // namespace game
