// The task stations of the game's own station played online, with the shipped player templates:
// the furnace's burners opened after its wiring, the host's answers reaching the asker alone, the
// deck's count with refills, and a hostile guest claiming completions it never earned.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/core/Transform.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/WireTypes.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "game/tasks/minigames/InputStations.h"
#include "net/protocol/MessageCodec.h"
#include "net/protocol/Replay.h"
#include "tests/integration/ai/StationMachines.h"
#include "tests/integration/player/PlayerTestMachines.h"
#include "tests/integration/tasks/TaskTestMachines.h"

namespace crewfall::test {
namespace {

namespace fs = std::filesystem;
using game::BaseTask;
using Status = BaseTask::completionStatus;

constexpr std::uint32_t kWiring = 9;    // "Rewire the furnace panel"
constexpr std::uint32_t kBurners = 19;  // its follow-up, "Tune the furnace burners"

struct Recordings {
    fs::path dir = fs::temp_directory_path() / ("crewfall-station-tasks-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    Recordings() { fs::create_directories(dir); }
    ~Recordings() { fs::remove_all(dir); }
    fs::path Of(const std::string& machine) const { return dir / (machine + ".rec"); }
    // Calls of `method` the machine received over the room, as its own recording holds them.
    int CallsReceived(const std::string& machine, const std::string& method) const {
        std::string error;
        std::optional<net::Replay> replay = net::ReadReplayFile(Of(machine).string(), error);
        EXPECT_TRUE(replay) << error;
        int n = 0;
        if (!replay) return n;
        net::Limits limits;
        for (const net::ReplayRecord& r : replay->records) {
            net::ServerMessage message;
            if (net::DecodeServerMessage(r.message, {limits}, false, message) != net::DecodeError::None)
                continue;
            if (const auto* call = std::get_if<net::RpcCallMsg>(&message)) n += call->method == method;
        }
        return n;
    }
};

// Three machines in the station: the host (player 1, a crewmate), an impostor (2) and a crewmate
// (3). With this seed the host deals the furnace's wiring.
struct StationTasks : ::testing::Test {
    Recordings recordings;
    std::unique_ptr<Cluster> cluster;
    std::vector<Tasks> all;

    void Start(const BotMatchSettings* settings = nullptr) {
        ClusterOptions options = StationClusterOptions(1);
        options.recordFile = [this](const std::string& machine) { return recordings.Of(machine).string(); };
        cluster = std::make_unique<Cluster>(options);
        for (const char* name : {"host", "imp", "crew"})
            all.push_back(TasksOn(JoinStation(*cluster, name, "ROOM", settings)));
        ASSERT_TRUE(cluster->RunUntil([&] {
            for (const Tasks& t : all)
                if (t.Deck().size() != 6 || t.m->Players().size() != 3) return false;
            return true;
        }));
    }
    void SetUp() override {
        Start();
        ASSERT_EQ(imp().Player()->Type(), game::playerType::Imposter);
        ASSERT_EQ(crew().Player()->Type(), game::playerType::Crewmate);
    }
    Tasks& host() { return all[0]; }
    Tasks& imp() { return all[1]; }
    Tasks& crew() { return all[2]; }

    bool Dealt(std::uint32_t id) {
        const auto deck = host().Deck();
        return std::find(deck.begin(), deck.end(), id) != deck.end();
    }
    // A deck station other than the furnace's, still to do.
    std::uint32_t Free(int skip = 0) {
        for (std::uint32_t id : host().Deck())
            if (id != kWiring && host().Station(id)->CompletionStatus() == Status::Idle && skip-- == 0)
                return id;
        return 0;
    }
    std::uint8_t HeldBy(std::uint32_t station) {
        return host().m->Do([&]() -> std::uint8_t {
            for (std::uint8_t p = 1; p <= 3; ++p)
                if (host().Manager()->GetOpenedTaskByPlayer(p) == station) return p;
            return 0;
        });
    }
    // Walks up to the station and asks for it; true when the host granted it.
    bool Open(Tasks& who, std::uint32_t id) {
        BaseTask* station = who.Station(id);
        if (!station) return false;
        StandAt(*cluster, who, *station);
        who.m->Do([&] { who.Manager()->OpenTask(*station); });
        cluster->Run(0.4);
        return who.Manager()->CurrentTask() == station || HeldBy(id) == who.PlayerId();
    }
    void Finish(Tasks& who, std::uint32_t id) {
        who.m->Do([&] { who.Station(id)->SetProgress(1.f); });
        cluster->Run(0.4);
    }
    // The close request exactly as the guest's machine sends it, whatever the guest's game says.
    void ClaimDone(Tasks& who, std::uint32_t id, std::uint8_t player) {
        who.m->Do([&] {
            who.List()->GetComponent<game::NetworkView>()->RPC(
                "RequestCloseTaskServer", net::RpcTarget::MasterClient,
                {game::MakeUIntValue(id), net::Value(true), net::Value(player)}, true);
        });
        cluster->Run(0.4);
    }
    std::vector<int> Counts() {
        std::vector<int> counts;
        for (const Tasks& t : all)
            counts.push_back(t.List()->GetCompletedTasks());
        return counts;
    }
    int ScoreOf(std::uint8_t player) {
        return host().m->Network()->GetPlayerById(player)->Stats()->GetScore();
    }
};

TEST_F(StationTasks, TheFurnacesBurnersOpenOnlineOnceItsWiringIsDoneAndServeItOnEveryMachine) {
    ASSERT_TRUE(Dealt(kWiring)) << "this seed deals the furnace's wiring";
    EXPECT_FALSE(Open(crew(), kBurners)) << "no burners before the wiring";

    ASSERT_TRUE(Open(crew(), kWiring));
    Finish(crew(), kWiring);
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1}));
    for (Tasks& t : all) {
        SCOPED_TRACE(t.m->name);
        ASSERT_NE(t.Station(kBurners), nullptr) << "found by its id though it is switched off";
        EXPECT_EQ(t.Station(kWiring)->CompletionStatus(), Status::WaitSubtask);
        EXPECT_EQ(t.Station(kBurners)->CompletionStatus(), Status::Idle);
    }
    // The wiring's panel finishing again in the same deal adds nothing.
    crew().m->Do([&] { crew().Station(kWiring)->SetProgress(1.f); });
    cluster->Run(0.4);
    EXPECT_EQ(crew().List()->GetCompletedTasks(), 1);

    ASSERT_TRUE(Open(crew(), kBurners));
    EXPECT_EQ(crew().Manager()->CurrentTask(), crew().Station(kBurners));
    EXPECT_EQ(HeldBy(kBurners), crew().PlayerId());
    Finish(crew(), kBurners);
    EXPECT_EQ(crew().Manager()->CurrentTask(), nullptr);
    EXPECT_EQ(HeldBy(kBurners), 0);
    for (Tasks& t : all) {
        SCOPED_TRACE(t.m->name);
        EXPECT_EQ(t.Station(kWiring)->CompletionStatus(), Status::Complete);
        EXPECT_EQ(t.Station(kBurners)->CompletionStatus(), Status::Complete);
        EXPECT_EQ(t.List()->GetCompletedTasks(), 1)
            << "the follow-up finishes its wiring, it is not a task of its own";
    }
}

// The hull diagnostic's countdown runs on after its player leaves; its end then finishes nothing
// that the host could not credit, so every machine still agrees. Stayed through, it counts once.
TEST_F(StationTasks, AHullDiagnosticLeftRunningEndsWithoutCountingAndCountsOnceWhenStayedThrough) {
    constexpr std::uint32_t kDiagnostic = 10;
    ASSERT_TRUE(Dealt(kDiagnostic)) << "this seed deals the hull diagnostic";
    auto* timer = dynamic_cast<game::TimerTask*>(crew().Station(kDiagnostic));
    ASSERT_NE(timer, nullptr);
    int ended = 0;
    timer->_onTimerEnds.AddListener([&] { ++ended; });

    ASSERT_TRUE(Open(crew(), kDiagnostic));
    crew().m->Do([&] {
        timer->StartTimer();
        crew().Manager()->CloseTask(false);
    });
    cluster->Run(timer->_timer.Time() + 0.5f);
    EXPECT_EQ(ended, 1) << "the countdown ran on with the station closed";
    EXPECT_TRUE(crew().m->Logged("finished while not held here, not counted"));
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0}));
    for (Tasks& t : all)
        EXPECT_EQ(t.Station(kDiagnostic)->CompletionStatus(), Status::Idle) << t.m->name;

    ASSERT_TRUE(Open(crew(), kDiagnostic));
    crew().m->Do([&] { timer->StartTimer(); });
    cluster->Run(timer->_timer.Time() + 0.5f);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(crew().Manager()->CurrentTask(), nullptr);
    for (Tasks& t : all)
        EXPECT_EQ(t.Station(kDiagnostic)->CompletionStatus(), Status::Complete) << t.m->name;
}

TEST_F(StationTasks, TheHostsGrantsAndClosesReachTheAskerAlone) {
    const std::uint32_t first = Free(), second = Free(1);
    ASSERT_TRUE(Open(crew(), first));
    crew().m->Do([&] { crew().Manager()->CloseTask(false); });
    cluster->Run(0.4);
    ASSERT_TRUE(Open(crew(), second));
    Finish(crew(), second);
    ASSERT_EQ(Counts(), (std::vector<int>{1, 1, 1}));
    struct Seen {
        const char* machine;
        int grants, closes, completions;
    };
    for (const Seen& s : {Seen{"host", 0, 0, 0}, Seen{"imp", 0, 0, 1}, Seen{"crew", 2, 2, 1}}) {
        SCOPED_TRACE(s.machine);
        EXPECT_EQ(recordings.CallsReceived(s.machine, "ConfirmOpenTaskClient"), s.grants);
        EXPECT_EQ(recordings.CallsReceived(s.machine, "ConfirmCloseTaskClient"), s.closes);
        EXPECT_EQ(recordings.CallsReceived(s.machine, "CompleteTaskOnClient"), s.completions);
    }
}

TEST_F(StationTasks, AHostileGuestsClaimsCountForNothingAndAnHonestFinishCountsOnce) {
    const std::uint32_t never = Free(), afar = Free(1), honest = Free(2), faked = Free(3), haunted = Free(4);
    const std::uint8_t crewId = crew().PlayerId(), impId = imp().PlayerId();
    auto refused = [&](const std::string& why) { return host().m->CountLog(why); };

    // A station it never opened, standing at it.
    StandAt(*cluster, crew(), *crew().Station(never));
    ClaimDone(crew(), never, crewId);
    EXPECT_EQ(refused("Task not opened by this player"), 1);

    // Opened at the station, then claimed from across the map: the station closes, no credit.
    ASSERT_TRUE(Open(crew(), afar));
    Place(*crew().m, crewId, {30.f, 0.f, 0.f});
    cluster->Run(0.4);
    ClaimDone(crew(), afar, crewId);
    EXPECT_EQ(refused("the player is out of the station's reach"), 1);
    EXPECT_EQ(HeldBy(afar), 0);
    EXPECT_EQ(crew().Manager()->CurrentTask(), nullptr) << "its view comes back";
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0}));

    // The honest finish counts once; claiming it twice more counts nothing.
    ASSERT_TRUE(Open(crew(), honest));
    Finish(crew(), honest);
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ScoreOf(crewId), 1);
    ClaimDone(crew(), honest, crewId);
    ClaimDone(crew(), honest, crewId);
    EXPECT_EQ(refused("Task not opened by this player"), 3);

    // An impostor at a station it was granted.
    ASSERT_TRUE(Open(imp(), faked));
    ClaimDone(imp(), faked, impId);
    EXPECT_EQ(refused("the player is not a crewmate"), 1);
    EXPECT_EQ(ScoreOf(impId), 0);

    // A ghost: the crewmate is killed (the host writes the fact), then asks and claims.
    host().m->Do([&] {
        game::NetworkedPlayerBase* copy = host().m->Network()->GetPlayerById(crewId);
        copy->Stats()->SetDead(true);
        copy->Stats()->Update();
    });
    cluster->Run(1.5);
    ASSERT_TRUE(crew().Player()->Dead());
    ASSERT_TRUE(Open(crew(), haunted));
    ClaimDone(crew(), haunted, crewId);
    EXPECT_EQ(refused("the player is dead"), 1);

    // The host's own announcements, forged by the guest: a completion, a new deck, a lock.
    const std::vector<std::uint32_t> deck = host().Deck();
    struct Forged {
        const char* method;
        net::ObjectArray args;
    };
    for (const Forged& f :
         {Forged{"CompleteTaskOnClient", {game::MakeUIntValue(faked), net::Value(true), net::Value(impId)}},
          Forged{"BroadcastTasks", {game::MakeUIntValue(12345)}},
          Forged{"ResponseSabotageClient", {net::Value(std::uint8_t{0})}}}) {
        SCOPED_TRACE(f.method);
        crew().m->Do([&] {
            crew().List()->GetComponent<game::NetworkView>()->RPC(f.method, net::RpcTarget::AllBuffered,
                                                                  f.args, true);
        });
        cluster->Run(0.4);
        for (Tasks& t : all)
            EXPECT_TRUE(
                t.m->Logged(std::string("Dropped ") + f.method + " from P: " + std::to_string(crewId)))
                << t.m->name;
    }
    for (Tasks& t : all) {
        SCOPED_TRACE(t.m->name);
        EXPECT_EQ(t.Deck(), deck);
        EXPECT_FALSE(t.Manager()->TasksLocked());
    }

    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ScoreOf(crewId), 1);
    for (std::uint32_t id : {never, afar, faked, haunted})
        for (Tasks& t : all)
            EXPECT_EQ(t.Station(id)->CompletionStatus(), Status::Idle) << t.m->name << " " << id;
    EXPECT_FALSE(host().m->Level()->GameOver());
}

// The station deals all six of its tasks at once: no refill is left, so the deck's count of
// tasks left stays at none while the crew finishes them, and the sixth finish ends the match.
TEST_F(StationTasks, TasksLeftInTheDeckNeverGoBelowNoneAndEachFinishCountsOnceEverywhere) {
    const std::vector<std::uint32_t> deck = host().Deck();
    for (std::size_t done = 1; done <= deck.size(); ++done) {
        Tasks& who = done % 2 ? crew() : host();
        const std::uint32_t id = deck[done - 1];
        ASSERT_TRUE(Open(who, id)) << id;
        Finish(who, id);
        EXPECT_EQ(Counts(), std::vector<int>(3, static_cast<int>(done))) << id;
    }
    for (Tasks& t : all) {
        SCOPED_TRACE(t.m->name);
        std::vector<std::string> left;
        for (const std::string& line : t.m->Log())
            if (auto at = line.find("Tasks left in deck: "); at != std::string::npos)
                left.push_back(line.substr(at + 20));
        EXPECT_EQ(left, std::vector<std::string>(deck.size(), "0"));
        EXPECT_TRUE(t.m->Level()->GameOver());
        EXPECT_EQ(t.m->Level()->Winners(), game::playerType::Crewmate);
    }
}

}  // namespace
}  // namespace crewfall::test
