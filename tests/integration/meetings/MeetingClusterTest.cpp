// Meetings across a host and guests: a report opens the same meeting everywhere, the host takes
// each living player's one vote and refuses the rest, counts, ejects, and the win checks follow;
// a host change and a rejoin in the middle of a meeting carry on with its timers and votes.
#include <gtest/gtest.h>

#include "game/match/LevelManager.h"
#include "game/meetings/MeetingOptions.h"
#include "game/meetings/MeetingReplay.h"
#include "game/meetings/MeetingService.h"
#include "game/meetings/MeetingTexts.h"
#include "game/meetings/QuickChat.h"
#include "game/network/MatchHold.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

using engine::Vector3;
using game::MeetingPhase;
using game::MeetingService;

MeetingService& Meetings(Machine& m) {
    return *MeetingService::Of(m.World());
}

// The host's room traffic, recorded as `crewfall --record` does.
std::string HostRecording() {
    return ::testing::TempDir() + "meetings-host.cfrp";
}
ClusterOptions Recorded() {
    ClusterOptions options;
    options.recordFile = [](const std::string& machine) { return machine == "ann" ? HostRecording() : std::string(); };
    return options;
}

// Four machines in one match: ann (the host), cid and dan are crewmates, bob the impostor.
struct MeetingMatch : ::testing::Test {
    Cluster cluster{Recorded()};
    Machine* ann = nullptr;
    Machine* bob = nullptr;
    Machine* cid = nullptr;
    Machine* dan = nullptr;
    static constexpr int kAnn = 1, kBob = 2, kCid = 3, kDan = 4;

    void SetUp() override {
        ann = &JoinPlayWithPlayers(cluster, "ann");
        bob = &JoinPlayWithPlayers(cluster, "bob");
        cid = &JoinPlayWithPlayers(cluster, "cid");
        dan = &JoinPlayWithPlayers(cluster, "dan");
        ASSERT_TRUE(cluster.RunUntil([&] {
            for (Machine* m : cluster.Machines())
                for (int id = 1; id <= 4; ++id)
                    if (!PlayerOn(*m, id)) return false;
            return true;
        }));
        ASSERT_EQ(PlayerOn(*ann, kBob)->Type(), game::playerType::Imposter);
        game::MeetingOptions options;
        options.on = true;
        options.discussionSeconds = 1;
        options.votingSeconds = 3;
        SetOptions(options);
        Place(*ann, kAnn, {5, 0, 5});
        Place(*bob, kBob, {-5, 0, 5});
        Place(*cid, kCid, {5, 0, -5});
        Place(*dan, kDan, {-5, 0, -5});
        cluster.Run(0.5);
    }
    void SetOptions(const game::MeetingOptions& options) {
        ann->Do([&] { ASSERT_TRUE(game::PublishMeetingOptions(ann->World(), options)); });
        cluster.Run(0.2);
    }
    // The owner asks for the meeting (0: the emergency button).
    void Call(Machine& from, int caller, int body = 0) {
        from.Do([&] { Meetings(from).RequestCall(*PlayerOn(from, caller), static_cast<std::uint8_t>(body)); });
        cluster.Run(0.3);
    }
    // The vote as `from` sends it: for any id, also one that names no player (a hostile client).
    void Vote(Machine& from, int voter, int choice) {
        from.Do([&] {
            net::RaiseEventOptions options;
            options.receivers = net::ReceiverGroup::MasterClient;
            from.Network()->Raise(
                game::VoteRequest{{static_cast<std::uint8_t>(voter), static_cast<std::uint8_t>(choice)}}, options);
        });
        cluster.Run(0.2);
    }
    MeetingPhase PhaseOn(Machine& m) {
        return m.Do([&] { return Meetings(m).Phase(); });
    }
    void RunUntilPhase(MeetingPhase phase, double seconds = 10) {
        ASSERT_TRUE(cluster.RunUntil([&] { return PhaseOn(*ann) == phase; }, seconds)) << game::MeetingPhaseName(phase);
    }
    // Bob kills ann's crewmate `victim` (standing next to it), and the body lies down.
    void Kill(Machine& victimOwner, int victim) {
        Place(victimOwner, victim, {20, 0, 0});
        Place(*bob, kBob, {21.5f, 0, 0}, 270.f);
        cluster.Run(0.5);
        for (Machine* m : cluster.Machines())
            PlayerOn(*m, kBob)->AttackCooldownTimer().Clear();
        PlayerOn(*bob, kBob)->SetAiControlled(true);
        PlayerOn(*bob, kBob)->PressKillInput();
        cluster.Run(6.0);
        PlayerOn(*bob, kBob)->SetAiControlled(false);
        ASSERT_TRUE(PlayerOn(*ann, victim)->Dead());
    }
};

TEST_F(MeetingMatch, AReportInReachOpensOneMeetingEverywhereWithTheLivingSeatedAndTheMatchHeld) {
    Kill(*dan, kDan);
    for (Machine* m : cluster.Machines()) {
        ASSERT_EQ(Meetings(*m).Bodies().size(), 1u) << m->name;
        EXPECT_NE(Meetings(*m).Bodies()[0].mark.Get(), nullptr) << m->name;
    }
    // Out of reach of the body: refused by the host, and the caller's screen is told why.
    std::vector<game::CallRefusal> told;
    cid->Do([&] { Meetings(*cid).OnCallRefused.Add([&](game::CallRefusal r) { told.push_back(r); }); });
    Call(*cid, kCid, kDan);
    EXPECT_TRUE(ann->Logged("Refused meeting call for player 3 from player 3: Too far away"));
    EXPECT_EQ(told, std::vector<game::CallRefusal>{game::CallRefusal::TooFar});
    EXPECT_EQ(PhaseOn(*ann), MeetingPhase::None);

    Place(*cid, kCid, {21, 0, 1});
    cluster.Run(0.3);
    cid->Do([&] { EXPECT_EQ(Meetings(*cid).ActionFor(*PlayerOn(*cid, kCid)), MeetingService::UseAction::Report); });
    Call(*cid, kCid, kDan);
    const Vector3 table = Meetings(*ann).Places().table;
    for (Machine* m : cluster.Machines()) {
        SCOPED_TRACE(m->name);
        EXPECT_EQ(PhaseOn(*m), MeetingPhase::Discussion);
        const game::MeetingState& meeting = Meetings(*m).Meeting();
        EXPECT_EQ(meeting.number, 1);
        EXPECT_EQ(meeting.caller, kCid);
        EXPECT_EQ(meeting.body, kDan);
        EXPECT_EQ(Meetings(*m).Roll(), (game::MatchRoll{{1, true}, {2, true}, {3, true}, {4, false}}));
        EXPECT_TRUE(Meetings(*m).Bodies().empty());
        EXPECT_TRUE(game::MatchHold::Active(m->World()));
        for (int id : {kAnn, kBob, kCid}) {
            const Vector3 at = PlayerOn(*m, id)->GetTransform().Position();
            EXPECT_NEAR(std::hypot(at.x - table.x, at.z - table.z), Meetings(*m).Places().seatRadius, 0.3f) << id;
        }
    }
    // A held match grants no kill, whatever a client sends.
    bob->Do([&] { bob->Network()->RequestPlayerKill(*PlayerOn(*bob, kBob)); });
    cluster.Run(0.3);
    EXPECT_TRUE(ann->Logged("Refused kill request for player 2: the match holds for a meeting"));
}

TEST_F(MeetingMatch, TheHostTakesOneVoteFromEachLivingPlayerInTheVotingTimeAndRefusesTheRest) {
    Kill(*dan, kDan);
    Place(*ann, kAnn, {0.5f, 0, 0.5f});
    cluster.Run(0.3);
    Call(*ann, kAnn);  // the emergency button
    ASSERT_EQ(PhaseOn(*cid), MeetingPhase::Discussion);

    Vote(*cid, kCid, kBob);  // too early
    RunUntilPhase(MeetingPhase::Voting);
    Vote(*dan, kDan, kBob);   // the dead
    Vote(*cid, 77, kBob);     // no player of the match
    Vote(*cid, kAnn, kBob);   // another machine's player
    Vote(*cid, kCid, kDan);   // for the dead
    Vote(*cid, kCid, kBob);
    Vote(*cid, kCid, kAnn);   // twice
    const struct {
        const char* line;
    } refusals[] = {
        {"Refused vote from player 3 for 2: not in the voting time"},
        {"Refused vote from player 4 for 2: the dead do not vote"},
        {"Refused vote from player 77 for 2: not a player of the match"},
        {"Refused vote from player 1 for 2: sent by player 3, who does not own it"},
        {"Refused vote from player 3 for 4: names no living player"},
        {"Refused vote from player 3 for 1: already voted"},
    };
    for (const auto& r : refusals) EXPECT_TRUE(ann->Logged(r.line)) << r.line;
    for (Machine* m : cluster.Machines()) {
        ASSERT_EQ(Meetings(*m).Meeting().votes.size(), 1u) << m->name;
        EXPECT_EQ(Meetings(*m).Meeting().votes[0], (game::MeetingVote{kCid, kBob})) << m->name;
    }
    // The voting time runs out with one vote cast: bob is ejected; a vote after is too late.
    RunUntilPhase(MeetingPhase::Result);
    Vote(*ann, kAnn, kBob);
    EXPECT_TRUE(ann->Logged("Refused vote from player 1 for 2: not in the voting time"));
}

// The count, played out: who is ejected, and what the screens say with and without "Confirm ejects".
TEST_F(MeetingMatch, TheCountEjectsTheMostVotedAndNobodyOnATieOrASkipMajority) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> votes;  // voter, choice (0 skip)
        int ejected;
    };
    const Case cases[] = {
        {"most votes", {{kAnn, kCid}, {kBob, kCid}, {kCid, kAnn}}, kCid},
        {"tie", {{kAnn, kCid}, {kCid, kAnn}, {kBob, 0}, {kDan, 0}}, 0},
        {"skip majority", {{kAnn, 0}, {kCid, 0}, {kBob, kCid}}, 0},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (PhaseOn(*ann) != MeetingPhase::None) RunUntilPhase(MeetingPhase::Over, 20);
        Place(*dan, kDan, {0.5f, 0, -0.5f});
        cluster.Run(0.3);
        // Each living player has one emergency meeting; dan calls them in turn with more.
        game::MeetingOptions options;
        options.on = true;
        options.discussionSeconds = 0;
        options.votingSeconds = 5;
        options.emergencyMeetings = 5;
        SetOptions(options);
        Call(*dan, kDan);
        ASSERT_EQ(Meetings(*ann).Meeting().number, ++number);
        RunUntilPhase(MeetingPhase::Voting);
        Machine* owners[] = {nullptr, ann, bob, cid, dan};
        for (auto [voter, choice] : c.votes) Vote(*owners[voter], voter, choice);
        // Everybody living has voted or the time runs out: the host counts and tells everybody.
        RunUntilPhase(MeetingPhase::Result);
        cluster.Run(0.3);
        for (Machine* m : cluster.Machines()) EXPECT_EQ(Meetings(*m).Meeting().outcome, c.ejected) << m->name;
        if (c.ejected) {
            cluster.Run(0.5);
            for (Machine* m : cluster.Machines()) EXPECT_TRUE(PlayerOn(*m, c.ejected)->Dead()) << m->name;
            EXPECT_TRUE(PlayerOn(*ann, c.ejected)->Stats()->GetDead());
        }
    }
    // The end of a meeting lets the match go on, with the impostor's kill cooldown restarted.
    RunUntilPhase(MeetingPhase::Over, 20);
    cluster.Run(0.2);
    for (Machine* m : cluster.Machines()) {
        EXPECT_FALSE(game::MatchHold::Active(m->World())) << m->name;
        EXPECT_TRUE(PlayerOn(*m, kBob)->AttackCoolingDown()) << m->name;
    }
}

TEST_F(MeetingMatch, EjectingTheLastImpostorWinsTheMatchForTheCrew) {
    Place(*ann, kAnn, {0.5f, 0, 0.5f});
    cluster.Run(0.3);
    Call(*ann, kAnn);
    RunUntilPhase(MeetingPhase::Voting);
    Vote(*ann, kAnn, kBob);
    Vote(*cid, kCid, kBob);
    Vote(*dan, kDan, kBob);
    Vote(*bob, kBob, kAnn);
    ASSERT_TRUE(cluster.RunUntil([&] {
        for (Machine* m : cluster.Machines())
            if (!m->Level()->GameOver()) return false;
        return true;
    }));
    for (Machine* m : cluster.Machines()) {
        EXPECT_EQ(m->Level()->Winners(), game::playerType::Crewmate) << m->name;
        EXPECT_TRUE(PlayerOn(*m, kBob)->Dead()) << m->name;
    }
    EXPECT_TRUE(ann->Logged("No impostors left"));
    // The impostor voted out comes back as a ghost, as a killed crewmate does.
    cluster.Run(6.0);
    for (Machine* m : cluster.Machines()) EXPECT_TRUE(PlayerOn(*m, kBob)->Ghost()) << m->name;
    // Its machine may still ask; the host does not let a ghost kill.
    Place(*cid, kCid, PlayerOn(*bob, kBob)->GetTransform().Position() + Vector3{1.f, 0.f, 0.f});
    for (Machine* m : cluster.Machines()) PlayerOn(*m, kBob)->AttackCooldownTimer().Clear();
    bob->Do([&] { bob->Network()->RequestPlayerKill(*PlayerOn(*bob, kBob)); });
    cluster.Run(0.3);
    EXPECT_TRUE(ann->Logged("Refused kill request for player 2: the killer is dead"));
    EXPECT_FALSE(PlayerOn(*ann, kCid)->Dead());

    // The recording holds the meeting and its votes, and the replay's print says them.
    cluster.RemoveMachine(*ann);
    std::string error;
    const std::optional<game::ReplaySummary> summary = game::SummarizeReplayFile(HostRecording(), error);
    ASSERT_TRUE(summary) << error;
    const std::optional<std::string> printed = game::FormatReplayMeetings(HostRecording(), *summary, error);
    ASSERT_TRUE(printed) << error;
    for (const char* line : {"meeting 1 called by P1 (ann) (emergency button)", "meeting 1: P3 (cid) votes P2",
                             "meeting 1: P2 (bob) votes P1 (ann)", "s: meeting 1: P2 (bob)\n"})
        EXPECT_NE(printed->find(line), std::string::npos) << line << " in\n" << *printed;
}

TEST_F(MeetingMatch, AHostChangeInTheMiddleOfAMeetingKeepsItsTimersAndVotes) {
    Place(*cid, kCid, {0.5f, 0, 0.5f});
    cluster.Run(0.3);
    Call(*cid, kCid);
    RunUntilPhase(MeetingPhase::Voting);
    Vote(*cid, kCid, kDan);
    Vote(*dan, kDan, 0);
    const game::MeetingState before = Meetings(*cid).Meeting();
    cluster.RemoveMachine(*ann);  // the host goes; bob (2) takes the room
    ASSERT_TRUE(cluster.RunUntil([&] { return bob->Network()->IsHost(); }));
    EXPECT_EQ(Meetings(*bob).Meeting().start, before.start);
    EXPECT_EQ(Meetings(*bob).Meeting().votes, before.votes);
    // The new host takes the last living player's vote and counts at once.
    Vote(*bob, kBob, kDan);
    ASSERT_TRUE(cluster.RunUntil([&] { return PhaseOn(*cid) == MeetingPhase::Result; }, 5));
    for (Machine* m : {bob, cid, dan}) EXPECT_EQ(Meetings(*m).Meeting().outcome, kDan) << m->name;
}

TEST_F(MeetingMatch, APlayerWhoRejoinsDuringAMeetingFindsItWithItsVotes) {
    Place(*ann, kAnn, {0.5f, 0, 0.5f});
    cluster.Run(0.3);
    game::MeetingOptions options;
    options.on = true;
    options.discussionSeconds = 0;
    options.votingSeconds = 20;
    SetOptions(options);
    Call(*ann, kAnn);
    RunUntilPhase(MeetingPhase::Voting);
    Vote(*ann, kAnn, 0);
    cluster.Cut(*dan, 2.0);
    Vote(*cid, kCid, kBob);
    ASSERT_TRUE(cluster.RunUntil(
        [&] { return dan->Network() && dan->Network()->Client().InRoom() && PlayerOn(*dan, kDan) && dan->Level(); }, 15));
    cluster.Run(1.0);
    EXPECT_EQ(PhaseOn(*dan), MeetingPhase::Voting);
    EXPECT_EQ(Meetings(*dan).Meeting().votes, Meetings(*ann).Meeting().votes);
    EXPECT_EQ(Meetings(*dan).Meeting().start, Meetings(*ann).Meeting().start);
    EXPECT_TRUE(game::MatchHold::Active(dan->World()));
    // It votes as any other.
    Vote(*dan, kDan, kBob);
    EXPECT_EQ(Meetings(*ann).Meeting().votes.size(), 3u);
}

TEST_F(MeetingMatch, CallsAHostileGuestMakesAreRefused) {
    Kill(*dan, kDan);
    Place(*cid, kCid, {0.5f, 0, 0.5f});
    cluster.Run(0.3);
    // Another machine's player, a dead caller, and a report of a body nobody sees.
    Call(*cid, kAnn);
    Call(*dan, kDan);
    Call(*cid, kCid, kAnn);
    EXPECT_TRUE(ann->Logged("Refused meeting call for player 1 from player 3: Only a player of the match calls a meeting"));
    EXPECT_TRUE(ann->Logged("Refused meeting call for player 4 from player 4: The dead call no meetings"));
    EXPECT_TRUE(ann->Logged("Refused meeting call for player 3 from player 3: There is no body to report"));
    EXPECT_EQ(PhaseOn(*ann), MeetingPhase::None);
    // One emergency meeting each: the second is refused.
    Call(*cid, kCid);
    ASSERT_EQ(Meetings(*ann).Meeting().number, 1);
    RunUntilPhase(MeetingPhase::Over, 20);
    Place(*cid, kCid, {0.5f, 0, 0.5f});
    cluster.Run(0.3);
    Call(*cid, kCid);
    EXPECT_TRUE(ann->Logged("Refused meeting call for player 3 from player 3: No emergency meetings left"));
    EXPECT_EQ(Meetings(*ann).Meeting().number, 1);
}

}  // namespace
}  // namespace crewfall::test

namespace crewfall::test {
namespace {

// Every machine's heard lines, joined.
std::string HeardOn(Machine& m) {
    std::string all;
    for (const std::string& line : game::QuickChat::Of(m.World())->Heard()) all += line + "\n";
    return all;
}

TEST_F(MeetingMatch, TheQuickChatPassesCheckedLinesAndAGhostsOnlyToTheDead) {
    auto say = [&](Machine& from, int speaker, int phrase, int colourOf = 0) {
        from.Do([&] {
            net::RaiseEventOptions options;
            options.receivers = net::ReceiverGroup::MasterClient;
            from.Network()->Raise(game::ChatRequest{{static_cast<std::uint8_t>(speaker), static_cast<std::uint8_t>(phrase),
                                                     static_cast<std::uint8_t>(colourOf), game::kNoRoom}},
                                  options);
            from.Network()->Client().Flush();  // as the game's own Say does
        });
        cluster.Run(0.2);
    };
    say(*cid, kCid, 5);  // no meeting yet
    Kill(*dan, kDan);
    Place(*ann, kAnn, {0.5f, 0, 0.5f});
    cluster.Run(0.3);
    Call(*ann, kAnn);
    ASSERT_EQ(PhaseOn(*ann), MeetingPhase::Discussion);

    say(*cid, kCid, 6, kBob);
    const std::string bobColour = game::PlayerMarks::Of(cid->World()).ColourName(PlayerOn(*cid, kBob)->Color());
    for (Machine* m : cluster.Machines())
        EXPECT_NE(HeardOn(*m).find(": Vote " + bobColour), std::string::npos) << m->name << HeardOn(*m);
    // The ghost's line reaches the dead alone.
    say(*dan, kDan, 5);
    EXPECT_NE(HeardOn(*dan).find("(ghost)"), std::string::npos);
    for (Machine* m : {ann, bob, cid}) EXPECT_EQ(HeardOn(*m).find("(ghost)"), std::string::npos) << m->name;

    const struct {
        Machine* from;
        int speaker, phrase, colourOf;
        const char* refusal;
    } refused[] = {
        {cid, kAnn, 5, 0, "Refused chat line from player 1: the sender does not own the speaker"},
        {cid, kCid, 99, 0, "Refused chat line from player 3: no such phrase"},
        {cid, kCid, 5, kBob, "Refused chat line from player 3: the colour slot does not fit the phrase"},
        {cid, kCid, 6, 0, "Refused chat line from player 3: the colour slot does not fit the phrase"},
        {cid, kCid, 1, kBob, "Refused chat line from player 3: the room slot does not fit the phrase"},
    };
    for (const auto& r : refused) {
        say(*r.from, r.speaker, r.phrase, r.colourOf);
        EXPECT_TRUE(ann->Logged(r.refusal)) << r.refusal;
    }
    EXPECT_TRUE(ann->Logged("Refused chat line from player 3: not in a meeting or the lobby"));
    // A few lines at once, then the host holds the speaker back.
    ann->ClearLog();
    for (int i = 0; i < 4; ++i) say(*bob, kBob, 5);
    EXPECT_TRUE(ann->Logged("Refused chat line from player 2: too many lines at once"));
}

}  // namespace
}  // namespace crewfall::test

namespace crewfall::test {
namespace {

constexpr int kBotId = 101;

// A crewmate bot that watched a kill reports the body once it stands by it, says what it saw and
// votes the killer.
TEST(MeetingBots, ACrewmateBotThatSawTheKillReportsTheBodyAndVotesTheKiller) {
    ClusterOptions options = StillBotOptions(Recorded());
    Cluster cluster(options);
    Machine& ann = JoinPlayWithPlayers(cluster, "ann");  // host, crewmate 1
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");  // impostor 2
    Machine& cid = JoinPlayWithPlayers(cluster, "cid");  // crewmate 3
    ann.Do([&] { ann.Network()->SpawnBot(game::playerType::Crewmate); });
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(bob, 101) && PlayerOn(cid, 101) && PlayerOn(ann, 3); }));
    game::MeetingOptions meetings;
    meetings.on = true;
    meetings.discussionSeconds = 3;
    meetings.votingSeconds = 12;
    ann.Do([&] { game::PublishMeetingOptions(ann.World(), meetings); });
    Place(ann, kBotId, {20.5f, 0, -6}, 0.f);  // facing the kill
    Place(ann, 1, {-20, 0, -20});
    Place(cid, 3, {20, 0, 0});
    Place(bob, 2, {21.5f, 0, 0}, 270.f);
    cluster.Run(0.8);
    for (Machine* m : cluster.Machines()) PlayerOn(*m, 2)->AttackCooldownTimer().Clear();
    PlayerOn(bob, 2)->SetAiControlled(true);
    PlayerOn(bob, 2)->PressKillInput();
    cluster.Run(6.0);
    ASSERT_TRUE(PlayerOn(ann, 3)->Dead());
    const game::BotWitness* witness = Meetings(ann).Bots().WitnessOf(kBotId);
    ASSERT_NE(witness, nullptr);
    EXPECT_EQ(witness->killer.player, 2);

    Place(ann, 2, {-10, 0, -20});
    Place(ann, kBotId, {20.5f, 0, -2.5f});
    ASSERT_TRUE(cluster.RunUntil([&] { return Meetings(cid).Phase() == MeetingPhase::Discussion; }, 3));
    EXPECT_EQ(Meetings(cid).Meeting().caller, kBotId);
    EXPECT_EQ(Meetings(cid).Meeting().body, 3);
    ASSERT_TRUE(cluster.RunUntil([&] { return Meetings(ann).Meeting().VoteOf(kBotId) != nullptr; }, 15));
    EXPECT_EQ(Meetings(ann).Meeting().VoteOf(kBotId)->choice, 2);
    // What it says with its vote (and, most times, in the discussion): the killer's colour.
    cluster.Run(0.3);
    const std::string botColour = game::PlayerMarks::Of(ann.World()).ColourName(PlayerOn(ann, kBotId)->Color());
    const std::string bobColour = game::PlayerMarks::Of(ann.World()).ColourName(PlayerOn(ann, 2)->Color());
    const std::string line = botColour + ": Vote " + bobColour;
    const std::string heard = HeardOn(cid);
    EXPECT_NE(heard.find(line), std::string::npos) << heard;
}

}  // namespace
}  // namespace crewfall::test
