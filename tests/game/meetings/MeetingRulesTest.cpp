// The meeting's rules as tables: the count, the host's check of a call, the phases of a meeting
// by room time, and the payloads other machines and recordings rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/meetings/MeetingBots.h"
#include "game/meetings/MeetingEvents.h"
#include "game/meetings/MeetingLobbyPanel.h"
#include "game/meetings/MeetingRules.h"

namespace game {
namespace {

// Each vote is the voter's id, then the id voted for: {1, 3} is player 1 voting for player 3. The
// number is set because a meeting numbered 0 stands for no meeting at all.
MeetingState WithVotes(std::vector<MeetingVote> votes) {
    MeetingState m;
    m.number = 1;
    m.votes = std::move(votes);
    return m;
}

// A player goes only with strictly more votes than every other player and more than the skips.
// With {1, 3}, {2, 3}, {3, 1}, {4, 0}, player 3 has two votes against one for player 1 and one
// skip, so 3 is ejected. With {1, 3}, {2, 0} it is one against one, and nobody goes.
TEST(MeetingCount, TheMostVotedIsEjectedUnlessATieOrTheSkipsStandInTheWay) {
    const struct {
        const char* name;
        std::vector<MeetingVote> votes;
        // 0 means nobody is ejected; as the second number of a vote, 0 is a skip.
        std::uint8_t ejected;
    } cases[] = {
        {"no votes", {}, 0},
        {"one vote", {{1, 3}}, 3},
        {"most votes", {{1, 3}, {2, 3}, {3, 1}, {4, 0}}, 3},
        {"tie at the top", {{1, 3}, {2, 3}, {3, 1}, {4, 1}}, 0},
        {"as many skips as the most voted", {{1, 3}, {2, 0}}, 0},
        {"skip majority", {{1, 0}, {2, 0}, {3, 4}}, 0},
        {"a tie below the top does not matter", {{1, 3}, {2, 3}, {3, 3}, {4, 1}, {5, 2}}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(CountVotes(WithVotes(c.votes)), c.ejected) << c.name;
}

TEST(MeetingCall, TheHostRefusesEachCallItCannotBelieve) {
    // The call that passes each check. Most rows below change a single fact of it, so the refusal
    // that comes back can only stem from that fact.
    CallFacts ok;
    ok.meetingsOn = ok.matchRunning = ok.callerKnown = ok.callerAlive = true;
    ok.distance = 1.f;
    ok.reach = 2.5f;
    ok.allowance = 1;
    // Copied once the shared facts are filled in, so a report differs from the button only in its
    // two body facts. The rows show what that earns it: neither the sabotage lock nor a spent
    // allowance stops a report, while reach still does.
    CallFacts report = ok;
    report.report = report.bodyKnown = true;
    // The facts come in by value, so a row's change never leaks into ok, report or another row.
    auto with = [](CallFacts f, auto change) {
        change(f);
        return f;
    };
    // The reach is inclusive: 2.5 of 2.5 passes, 3.1 does not. NaN needs its own row because each
    // ordered comparison with it is false, so a plain "distance > reach" would let it through.
    const struct {
        const char* name;
        CallFacts facts;
        CallRefusal refusal;
    } cases[] = {
        {"the button", ok, CallRefusal::None},
        {"a report", report, CallRefusal::None},
        {"meetings off", with(ok, [](CallFacts& f) { f.meetingsOn = false; }), CallRefusal::Off},
        {"no match", with(ok, [](CallFacts& f) { f.matchRunning = false; }), CallRefusal::NotRunning},
        {"a meeting on", with(ok, [](CallFacts& f) { f.meetingOn = true; }), CallRefusal::AlreadyOn},
        {"not the caller's owner", with(ok, [](CallFacts& f) { f.callerKnown = false; }), CallRefusal::NotAPlayer},
        {"dead", with(ok, [](CallFacts& f) { f.callerAlive = false; }), CallRefusal::Dead},
        {"no such body", with(report, [](CallFacts& f) { f.bodyKnown = false; }), CallRefusal::NoBody},
        {"just in reach", with(ok, [](CallFacts& f) { f.distance = 2.5f; }), CallRefusal::None},
        {"out of reach", with(report, [](CallFacts& f) { f.distance = 3.1f; }), CallRefusal::TooFar},
        {"a distance that is no number", with(ok, [](CallFacts& f) { f.distance = NAN; }), CallRefusal::TooFar},
        {"the button in a sabotage", with(ok, [](CallFacts& f) { f.sabotageLock = true; }), CallRefusal::SabotageLock},
        {"a report in a sabotage", with(report, [](CallFacts& f) { f.sabotageLock = true; }), CallRefusal::None},
        {"the button past the allowance", with(ok, [](CallFacts& f) { f.callsUsed = 1; }), CallRefusal::NoMeetingsLeft},
        {"a report past the allowance", with(report, [](CallFacts& f) { f.callsUsed = 1; }), CallRefusal::None},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckCall(c.facts), c.refusal) << c.name;
}

// Each phase takes its first instant and leaves its last to the next. From a start of 100 with 30
// and 20 seconds, discussion runs up to 130, voting up to 150, and counting from 150 on.
TEST(MeetingPhases, ARoomTimeFallsInDiscussionVotingCountingResultOrOver) {
    MeetingState m;
    EXPECT_EQ(PhaseAt(m, 5.0, 6.0), MeetingPhase::None);
    m.number = 1;
    m.start = 100;
    m.discussionSeconds = 30;
    m.votingSeconds = 20;
    const struct {
        double now;
        MeetingPhase phase;
    } open[] = {{100, MeetingPhase::Discussion}, {129.9, MeetingPhase::Discussion}, {130, MeetingPhase::Voting},
                {149.9, MeetingPhase::Voting},   {150, MeetingPhase::Counting},     {400, MeetingPhase::Counting}};
    // No outcome has been set yet, so counting still holds at 400: it is the result that ends it,
    // not the clock.
    for (const auto& c : open) EXPECT_EQ(PhaseAt(m, c.now, 6.0), c.phase) << c.now;
    // An outcome of 0, nobody ejected, is still a decided meeting. By the clock 145 would fall in
    // voting, yet the result wins; it shows for the 6 seconds passed in, from 140 up to 146.
    m.outcome = 0;
    m.resultTime = 140;  // every living player had voted
    EXPECT_EQ(PhaseAt(m, 145, 6.0), MeetingPhase::Result);
    EXPECT_EQ(PhaseAt(m, 146, 6.0), MeetingPhase::Over);
}

TEST(MeetingPayloads, TheMeetingReadsBackAsItWasAndAnyOtherShapeIsRefused) {
    MeetingState m;
    m.number = 2;
    m.caller = 3;
    m.body = 101;
    m.start = 12.5;
    m.confirmEjects = true;
    m.votes = {{3, 101}, {4, kSkipVote}};
    m.emergencyCalls = {3};
    m.matchStart = 2.25;
    // FromPayload gives an optional, and an empty one never equals a state, so a refused payload
    // fails here too.
    EXPECT_EQ(MeetingState::FromPayload(m.ToPayload()), m);

    // The array is copied out within this statement, because the payload it points into is a
    // temporary that ends with it.
    net::ObjectArray good = *m.ToPayload().TryGet<net::ObjectArray>();
    // Swaps one field in a fresh copy of the good payload, so each bad row is wrong in one place
    // only. The index is the field's place on the wire, so reordering the fields breaks these
    // rows.
    auto changed = [&](std::size_t i, net::Value v) {
        net::ObjectArray a = good;
        a[i] = std::move(v);
        return net::Value(a);
    };
    const struct {
        const char* name;
        net::Value payload;
    } bad[] = {
        {"not an array", net::Value(std::uint8_t{2})},
        {"one field short", net::Value(net::ObjectArray(good.begin(), good.end() - 1))},
        {"meeting 0", changed(0, net::Value(std::uint8_t{0}))},
        {"no voting time", changed(5, net::Value(std::uint8_t{0}))},
        {"half a vote", changed(7, net::Value(net::ByteArray{3}))},
        {"a start that is no number", changed(3, net::Value(std::numeric_limits<double>::infinity()))},
        {"a caller of another type", changed(1, net::Value(std::int32_t{3}))},
    };
    for (const auto& b : bad) EXPECT_FALSE(MeetingState::FromPayload(b.payload)) << b.name;
    // A result has to carry a decision, so the still-voting mark is refused as an outcome.
    EXPECT_FALSE(MeetingResult::FromPayload(MeetingResult{1, kStillVoting, 3.0}.ToPayload()));
    EXPECT_FALSE(MeetingCallRefused::FromPayload(net::Value(std::uint8_t{kLastCallRefusal + 1})));
}

// Stepped returns the changed options and leaves o as it was, so o changes only where the test
// assigns to it. The second argument picks the setting, the third the direction.
TEST(MeetingLobbySettings, TheHostsStepsStayInRange) {
    MeetingOptions o;
    EXPECT_TRUE(MeetingLobbyPanel::Stepped(o, 0, 1).on);
    EXPECT_EQ(MeetingLobbyPanel::Stepped(o, 1, 1).discussionSeconds, 45);
    o.discussionSeconds = 0;
    EXPECT_EQ(MeetingLobbyPanel::Stepped(o, 1, -1).discussionSeconds, 0);
    o.votingSeconds = 15;
    EXPECT_EQ(MeetingLobbyPanel::Stepped(o, 2, -1).votingSeconds, 15);  // a vote needs time
    o.emergencyMeetings = 0;
    EXPECT_EQ(MeetingLobbyPanel::Stepped(o, 4, -1).emergencyMeetings, 0);
    EXPECT_EQ(MeetingOptions::Read(nullptr), MeetingOptions{});
    // By now o holds zeros for the discussion and the emergency meetings; they have to come back
    // as zeros, not be taken for missing values.
    const net::PropertyTable table = o.ToTable();
    EXPECT_EQ(MeetingOptions::Read(&table), o);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(MeetingBotVotes, ACrewmateVotesOnWhatItSawAndAnImpostorNeverForAFellowImpostor) {
    // 1 is the bot, 2 and 3 impostors, 4 and 5 crewmates, 6 the victim (dead).
    const std::map<std::uint8_t, bool> alive{{1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, false}};
    // Every row gets this set, crewmates too, yet a crewmate must not profit from it: the one that
    // saw nothing skips although 2 and 3 are listed here.
    const std::set<std::uint8_t> impostors{2, 3};
    BotWitness saw;
    saw.killer = {2, 10};
    BotWitness nearBody;
    nearBody.nearBody[6] = {4, 11};
    BotWitness with;
    with.with[6] = {5, 9};
    // Serves two rows. A crewmate skips, as merely seeing players accuses nobody. An impostor
    // takes the highest second number: 3 has 20 but is a fellow, so 5 with 15 beats 4 with 12.
    BotWitness nothing;
    nothing.lastSeen = {{3, 20}, {4, 12}, {5, 15}};
    BotWitness deadKiller;
    deadKiller.killer = {6, 10};
    const struct {
        const char* name;
        const BotWitness& witness;
        bool impostor;
        std::uint8_t vote;
    } cases[] = {
        {"saw the kill", saw, false, 2},
        {"saw a player by the body", nearBody, false, 4},
        {"last saw the victim with a player", with, false, 5},
        {"saw nothing: skips", nothing, false, kSkipVote},
        {"its witness is dead: skips", deadKiller, false, kSkipVote},
        {"an impostor votes the crewmate it saw last, not its fellow", nothing, true, 5},
        {"an impostor that saw nobody skips", saw, true, kSkipVote},
    };
    // The 1 is the voting bot and the 6 the victim, the key under which nearBody and with hold
    // their sightings.
    for (const auto& c : cases)
        EXPECT_EQ(BotVote(c.witness, c.impostor, 1, 6, alive, impostors, false), c.vote) << c.name;
}

}  // namespace
}  // namespace game
