/*
 * Turns what happened in the matches into figures: a meter follows one bot's samples and adds up
 * its playing time and its stuck time, and a summary adds up the match records and is printed as
 * RESULT lines. The meter works between two kinds of call, timed samples and notices of progress,
 * and its anchor (a place and a time) marks where the current stretch without progress began. The
 * summary is built in one pass over the records; its shares are worked out on request from the
 * totals, so they need no upkeep, and an empty run gives zeros instead of a division by zero.
 */
#include "apps/crewfall-sim/SimStats.h"

#include <algorithm>

#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace crewfall::sim {

void StuckMeter::Sample(double now, const engine::Vector3& position, bool counted) {
    // The first sample has no earlier one to measure from, so its step is zero.
    const double dt = started_ ? now - last_ : 0.0;
    started_ = true;
    last_ = now;
    if (!counted) {
        // Hiding or dead: the next counted sample starts a fresh stretch.
        anchored_ = false;
        // Clearing this as well keeps hidden time out of the totals: the first counted sample
        // afterwards only sets the anchor and does not add its step.
        counting_ = false;
        return;
    }
    if (!anchored_) {
        // After progress (not after hiding) the step is still time the bot played.
        if (counting_) botSeconds_ += dt;
        counting_ = true;
        anchored_ = true;
        anchor_ = position;
        anchorTime_ = now;
        return;
    }
    botSeconds_ += dt;
    if (glm::distance(position, anchor_) >= kProgressMetres) {
        anchor_ = position;
        anchorTime_ = now;
        return;
    }
    // With samples a second apart on one spot, anchored at 0 s: at 5 s still is 5 and still - dt
    // is 4, so all 5 s are added; at 6 s still - dt is 5, so just that 1 s step is added, 6 s in
    // all.
    const double still = now - anchorTime_;
    if (still < kStuckAfter) return;
    // The sample that crosses five seconds counts the whole stretch so far; later ones their step.
    stuckSeconds_ += still - dt < kStuckAfter ? still : dt;
}

// Drops the anchor but leaves counting_ alone, which is how the next counted sample tells progress
// from hiding. That sample sets a new anchor, so the five seconds start over there.
void StuckMeter::Progressed(double now) {
    anchored_ = false;
    if (started_) last_ = std::max(last_, now);
}

// Takes a copy because it sorts. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and {3, 1, 2} gives 2.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Matches without a winner stay out of the divisor: 3 crew wins and 1 impostor win in 6 matches
// give 0.75.
double RunSummary::CrewWinShare() const {
    const int decided = crewWins + impostorWins;
    return decided == 0 ? 0.0 : static_cast<double>(crewWins) / decided;
}

double RunSummary::StuckShare() const {
    return botSeconds <= 0 ? 0.0 : stuckSeconds / botSeconds;
}

// Leaves meetingsOn false, since no record says whether meetings were played; the caller sets it
// before printing.
RunSummary Summarize(const std::vector<MatchRecord>& records) {
    RunSummary s;
    std::vector<double> lengths;
    for (const MatchRecord& r : records) {
        ++s.matches;
        // Only finished matches give a length, so one cut off by the time limit does not shift the
        // median, though its kills and other counts still add up below.
        if (r.finished) {
            ++s.finished;
            lengths.push_back(r.seconds);
        }
        s.crewWins += r.winner == Winner::Crew;
        s.impostorWins += r.winner == Winner::Impostors;
        s.disagreements += !r.agreed;
        if (!r.failure.empty()) {
            ++s.failures;
            // The counter takes in every failure, while at most ten texts are kept.
            if (s.failureTexts.size() < 10) s.failureTexts.push_back(r.failure);
        }
        s.kills += r.kills;
        s.tasksDone += r.tasksDone;
        s.sabotages += r.sabotages;
        s.meetings += r.meetings;
        s.ejects += r.ejects;
        s.impostorEjects += r.impostorEjects;
        s.botSeconds += r.botSeconds;
        s.stuckSeconds += r.stuckSeconds;
        for (const auto& [name, count] : r.behaviours) s.behaviours[name] += count;
    }
    s.medianSeconds = Median(std::move(lengths));
    return s;
}

void PrintResults(std::ostream& out, const RunSummary& s, double wallSeconds, double simulatedSeconds,
                  const std::vector<std::string>& knownBehaviours) {
    // Like the benchmarks' lines: a name, a value and its unit.
    auto line = [&out](const std::string& key, const std::string& value, const char* unit) {
        out << "RESULT " << key << ' ' << value << ' ' << unit << '\n';
    };
    line("matches", std::to_string(s.matches), "count");
    line("matches_finished", std::to_string(s.finished), "count");
    line("crew_wins", std::to_string(s.crewWins), "count");
    line("impostor_wins", std::to_string(s.impostorWins), "count");
    line("crew_win_share", fmt::format("{:.3f}", s.CrewWinShare()), "share");
    line("median_match_seconds", fmt::format("{:.1f}", s.medianSeconds), "s");
    line("kills", std::to_string(s.kills), "count");
    line("tasks_done", std::to_string(s.tasksDone), "count");
    line("sabotages", std::to_string(s.sabotages), "count");
    if (s.meetingsOn) {
        line("meetings", std::to_string(s.meetings), "count");
        line("meetings_per_match", fmt::format("{:.2f}", s.matches ? double(s.meetings) / s.matches : 0.0), "count");
        line("ejects", std::to_string(s.ejects), "count");
        line("impostor_eject_share", fmt::format("{:.3f}", s.ejects ? double(s.impostorEjects) / s.ejects : 0.0),
             "share");
    }
    line("stuck_share", fmt::format("{:.4f}", s.StuckShare()), "share");
    line("bot_seconds", fmt::format("{:.0f}", s.botSeconds), "s");
    line("winner_disagreements", std::to_string(s.disagreements), "count");
    line("failures", std::to_string(s.failures), "count");
    // Every behaviour the brain knows is listed, entered or not, so a missing one shows as 0.
    std::map<std::string, int> behaviours = s.behaviours;
    // emplace leaves a name that is already there untouched, so real counts survive and only
    // absent names get 0.
    for (const std::string& name : knownBehaviours) behaviours.emplace(name, 0);
    int entered = 0;
    for (const auto& [name, count] : behaviours) {
        line("behaviour_" + name, std::to_string(count), "count");
        entered += count > 0;
    }
    line("behaviours_entered", std::to_string(entered), "count");
    line("behaviours_known", std::to_string(behaviours.size()), "count");
    line("wall_seconds", fmt::format("{:.1f}", wallSeconds), "s");
    line("simulated_match_seconds", fmt::format("{:.0f}", simulatedSeconds), "s");
    // 600 simulated seconds in 60 wall seconds print as 10.00.
    line("speed_vs_real_time", fmt::format("{:.2f}", wallSeconds > 0 ? simulatedSeconds / wallSeconds : 0.0), "x");
    for (const std::string& text : s.failureTexts) out << "FAILURE " << text << '\n';
    out.flush();
}

}  // namespace crewfall::sim
