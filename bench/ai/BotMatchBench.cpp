// What the bots cost and how they play. First one fixed step of the host's world in the station
// with 12 bots, beside the same step with none (a host alone), in one run. Then whole matches of
// bots only (the host's own character driven by a brain too) on the cluster's virtual clock:
// who wins, how long a match lasts, kills, tasks done, sabotages, the share of bot-time stuck
// (no progress for 5 s), which behaviours were entered, and how many such matches one core
// simulates in real time. Usage: bench_bots [--matches N] [--seed S]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "game/ai/AiBehaviorBase.h"
#include "game/ai/AiController.h"
#include "game/ai/BehaviorLibrary.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "tests/integration/ai/StationMachines.h"

namespace {

using namespace crewfall::test;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Mean wall time of the host's frame (one physics step at 50 Hz) over `frames` frames.
double MeanStepMs(Cluster& cluster, Machine& host, int frames) {
    // The server and every machine are stepped, but only the host's frame is added to the time, so
    // the cost of simulating the rest stays out of the mean. A total of 0.9 s over 500 frames
    // gives 1.8 ms; frames must be above zero.
    double total = 0;
    for (int i = 0; i < frames; ++i) {
        cluster.StepServer();
        for (Machine* m : cluster.Machines()) {
            const auto t0 = Clock::now();
            m->World().Frame(static_cast<float>(cluster.Frame()));
            if (m == &host) total += Seconds(Clock::now() - t0);
        }
    }
    return total * 1000.0 / frames;
}

struct MatchResult {
    // False when the time limit ended the match; crewWon means something only when this is true.
    bool over = false;
    bool crewWon = false;
    double seconds = 0;
    int kills = 0, tasks = 0, sabotages = 0;
    // Both grow by one second for a living bot at a sample, so their quotient is the share of time
    // stuck.
    double botSeconds = 0, stuckSeconds = 0;
    std::set<std::string> entered;
    std::map<std::string, int> stuckIn;
};

// Progress: the bot moved half a metre within the last five seconds, or it stands where it is
// meant to stand (idle, hidden, working at an open station, dead).
struct Track {
    engine::Vector3 anchor{0.f};
    // Zero stands for a bot not sampled yet; its first sample sets the anchor.
    double anchorTime = 0;
};

MatchResult PlayMatch(std::uint64_t seed) {
    // Declared before the cluster and so destroyed after it, because the behaviour handlers added
    // below keep a reference to this result.
    MatchResult r;
    Cluster cluster(StationClusterOptions(seed));
    BotMatchSettings settings;
    Machine& host = JoinStation(cluster, "host", "ROOM", &settings);
    DriveLocalPlayerByBrain(host);
    SpawnBots(cluster, host, 7, 2);
    std::map<game::AiController*, Track> tracks;
    // Runs after the host's brain and the bots are in place, since only controllers that exist now
    // get a handler.
    for (game::AiController* ai : host.World().FindObjectsOfType<game::AiController>()) {
        if (ai->CurrentBehavior()) r.entered.insert(ai->CurrentBehavior()->Name());  // entered before we listened
        ai->OnBehaviorChanged.Add([&r](game::AiController&, const game::AiBehaviorBase& b) { r.entered.insert(b.Name()); });
    }
    const double start = cluster.Now();
    double nextSample = start + 1.0;
    game::LevelManager* level = host.Level();
    // Limit in virtual seconds, so a match that never ends cannot hold up the bench.
    while (cluster.Now() - start < 420.0) {
        cluster.Step();
        // Asked for again after every step, and it may be null.
        level = host.Level();
        if (level && level->GameOver()) {
            r.over = true;
            r.crewWon = level->Winners() == game::playerType::Crewmate;
            break;
        }
        if (cluster.Now() < nextSample) continue;
        // Moves on by a fixed second instead of restarting from the current time, so samples do
        // not drift. With a start at 10 they fall due at 11, 12, 13.
        nextSample += 1.0;
        host.Do([&] {
            for (game::AiController* ai : host.World().FindObjectsOfType<game::AiController>()) {
                game::NetworkedPlayer* p = ai->GetNetworkedPlayer();
                // Dead characters add neither to the bot time nor to the stuck time.
                if (!p || p->Dead()) continue;
                Track& t = tracks[ai];
                const engine::Vector3 at = p->GetTransform().Position();
                const std::string kind = ai->CurrentBehavior() ? ai->CurrentBehavior()->TypeName() : "";
                const bool resting = kind == "IdleBehavior" || p->Hiden() ||
                                     (kind == "LookForTaskBehavior" && ai->Data().EvaluationB);
                r.botSeconds += 1.0;
                // Distance is measured from the anchor, not from the last sample, so slow movement
                // counts as progress: at 0.2 m a second the third sample is 0.6 m away and sets a
                // new anchor.
                if (resting || glm::distance(at, t.anchor) > 0.5f || t.anchorTime == 0) {
                    t.anchor = at;
                    t.anchorTime = cluster.Now();
                } else if (cluster.Now() - t.anchorTime > 5.0) {
                    // The first five seconds of a standstill are not counted. A bot anchored at 10
                    // that stays put is first counted at about 16.
                    r.stuckSeconds += 1.0;
                    // Prints when the standstill is 6, 26, 46 and so on whole seconds long, so one
                    // stuck bot does not flood the trace.
                    if (std::getenv("BOTS_TRACE") && static_cast<int>(cluster.Now() - t.anchorTime) % 20 == 6) {
                        const auto& d = ai->Data();
                        std::printf("  stuck %s in %s at %.1f,%.1f,%.1f target %.1f,%.1f,%.1f path %d %d/%zu move %.1f turn %.2f next %.1f,%.1f,%.1f frozen %d hidden %d throttle %.1f speed %.1f\n",
                                    p->GetGameObject().Name().c_str(), kind.c_str(), at.x, at.y, at.z, d.Target.x,
                                    d.Target.y, d.Target.z, int(d.Path.Status()), d.Index, d.PathPoints.size(),
                                    ai->MovementInput().y, ai->RotationInput(),
                                    d.PathPoints.empty() ? 0.f : d.PathPoints[0].x, d.PathPoints.empty() ? 0.f : d.PathPoints[0].y,
                                    d.PathPoints.empty() ? 0.f : d.PathPoints[0].z,
                                    int(p->Locomotion() && p->Locomotion()->IsStateActive("DeathStart")), int(p->Hiden()),
                                    p->Locomotion() ? p->Locomotion()->MotorThrottle() : -1.f,
                                    p->Locomotion() ? p->Locomotion()->SpeedMultiplier() : -1.f);
                    }
                    ++r.stuckIn[ai->CurrentBehavior() ? ai->CurrentBehavior()->Name() : "none"];
                }
            }
        });
    }
    r.seconds = cluster.Now() - start;
    // Kills are read from the final state, as crewmates that are dead when the match stops, and
    // not from kill events.
    host.Do([&] {
        for (game::NetworkedPlayer* p : host.World().FindObjectsOfType<game::NetworkedPlayer>())
            if (p->Type() == game::playerType::Crewmate && p->Dead()) ++r.kills;
        if (game::TaskList* list = game::TaskList::Instance(host.World())) {
            r.tasks = list->GetCompletedTasks();
            if (std::getenv("BOTS_TRACE"))
                for (game::BaseTask* t : list->ChosenTasks())
                    if (t->CompletionStatus() != game::BaseTask::completionStatus::Complete) {
                        engine::NavMeshHit hit;
                        // Looks for the navigation mesh within 6 m of an unfinished task; the
                        // trace prints -1 when there is none, which helps to tell an unreachable
                        // task from one the bots did not get to.
                        const bool near = engine::GetNavigation(host.World())->SamplePosition(t->GetTransform().Position(), hit, 6.f, -1);
                        std::printf("  left: %s status %d open %d navmesh %.2f m away\n", t->Describe().c_str(),
                                    int(t->CompletionStatus()), int(t->Opened()), near ? hit.distance : -1.f);
                    }
        }
    });
    // Counted by the text of the host's log, so a change to that message must be made here too, or
    // the count falls to zero.
    r.sabotages = host.CountLog("Accepted sabotage request");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int matches = 10;
    std::uint64_t seed = 1;
    bool verbose = false;
    // Unknown options, and an option missing its value at the end, are ignored. A count that is
    // not a number becomes zero matches, which is why the averages below check their divisors.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--matches") && i + 1 < argc) matches = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--verbose")) verbose = true;
    }

    // ---- one step with 12 bots beside none ----
    double alone = 0, withBots = 0;
    {
        // Lives in its own block, so this cluster is gone before the matches are timed.
        Cluster cluster(StationClusterOptions(seed));
        Machine& host = JoinStation(cluster, "host");
        cluster.Run(1.0);
        // Taken before any bot exists, in the same world as the later measurement, so the
        // difference between the two comes from what the bots add.
        alone = MeanStepMs(cluster, host, 500);
        // Ten and two make the 12 bots named in the results.
        SpawnBots(cluster, host, 10, 2);
        cluster.Run(3.0);
        withBots = MeanStepMs(cluster, host, 1000);
    }
    std::printf("RESULT step_ms_no_bots %.4f ms\n", alone);
    std::printf("RESULT step_ms_12_bots %.4f ms\n", withBots);
    std::printf("RESULT bots_cost_per_step %.4f ms\n", withBots - alone);
    std::printf("RESULT step_ratio_12_bots_to_none %.2f x\n", alone > 0 ? withBots / alone : 0.0);

    // ---- whole matches ----
    std::vector<MatchResult> results;
    // Started after the step measurement. It includes setting up each match, while the simulated
    // time does not, so the real-time factor carries that setup cost.
    const auto t0 = Clock::now();
    double simulated = 0;
    for (int i = 0; i < matches; ++i) {
        // Each match gets its own seed: with --seed 5, match 3 is played with seed 8.
        results.push_back(PlayMatch(seed + static_cast<std::uint64_t>(i)));
        const MatchResult& r = results.back();
        simulated += r.seconds;
        if (verbose) {
            std::printf("match %d: %s in %.0f s, kills %d, tasks %d, sabotages %d, stuck %.0f/%.0f bot-s", i,
                        !r.over ? "unfinished" : r.crewWon ? "crew" : "impostors", r.seconds, r.kills, r.tasks,
                        r.sabotages, r.stuckSeconds, r.botSeconds);
            for (const auto& [name, n] : r.stuckIn) std::printf(" %s:%d", name.c_str(), n);
            std::printf("\n");
        }
    }
    const double wall = Seconds(Clock::now() - t0);
    int crew = 0, impostors = 0, unfinished = 0, kills = 0, tasks = 0, sabotages = 0;
    double bot = 0, stuck = 0;
    std::vector<double> lengths;
    std::set<std::string> entered;
    for (const MatchResult& r : results) {
        // Tested first, because an unfinished match also has crewWon false and would otherwise
        // count as an impostor win.
        if (!r.over) ++unfinished;
        else if (r.crewWon) ++crew;
        else ++impostors;
        kills += r.kills;
        tasks += r.tasks;
        sabotages += r.sabotages;
        bot += r.botSeconds;
        stuck += r.stuckSeconds;
        lengths.push_back(r.seconds);
        entered.insert(r.entered.begin(), r.entered.end());
    }
    std::sort(lengths.begin(), lengths.end());
    std::vector<double> stuckShares;
    // One share for each match. With 0.01, 0.02 and 0.30 the median is 0.02, so a single bad match
    // shows in the overall share but not here.
    for (const MatchResult& r : results) stuckShares.push_back(r.botSeconds > 0 ? r.stuckSeconds / r.botSeconds : 0.0);
    std::sort(stuckShares.begin(), stuckShares.end());
    // For an even count this is the upper of the two middle values: of ten matches, the sixth
    // shortest. Unfinished matches take part with the length they reached.
    const double median = lengths.empty() ? 0 : lengths[lengths.size() / 2];
    const int finished = crew + impostors;
    std::printf("RESULT matches %d count\n", matches);
    std::printf("RESULT crew_wins %d count\n", crew);
    std::printf("RESULT impostor_wins %d count\n", impostors);
    std::printf("RESULT unfinished %d count\n", unfinished);
    // Only finished matches count: 6 crew wins, 3 impostor wins and 1 unfinished give 0.667.
    std::printf("RESULT crew_win_share %.3f share\n", finished ? double(crew) / finished : 0.0);
    std::printf("RESULT median_match_length %.1f s\n", median);
    std::printf("RESULT kills_per_match %.2f count\n", matches ? double(kills) / matches : 0.0);
    std::printf("RESULT tasks_per_match %.2f count\n", matches ? double(tasks) / matches : 0.0);
    std::printf("RESULT sabotages_per_match %.2f count\n", matches ? double(sabotages) / matches : 0.0);
    std::printf("RESULT stuck_share %.4f share\n", bot > 0 ? stuck / bot : 0.0);
    std::printf("RESULT stuck_share_median_match %.4f share\n", stuckShares.empty() ? 0.0 : stuckShares[stuckShares.size() / 2]);
    std::printf("RESULT behaviours_entered %zu count\n", entered.size());
    if (verbose) {
        std::printf("entered:");
        for (const std::string& name : entered) std::printf(" %s", name.c_str());
        std::printf("\n");
    }
    // Virtual seconds played for each second of wall time: 3600 simulated in 60 gives 60.0.
    std::printf("RESULT realtime_factor %.1f x\n", wall > 0 ? simulated / wall : 0.0);
    // One core plays this many matches at once as fast as they happen.
    std::printf("RESULT matches_per_core_in_real_time %.1f count\n", wall > 0 ? simulated / wall : 0.0);
    return 0;
}
