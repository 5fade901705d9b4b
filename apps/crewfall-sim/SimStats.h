// What the match simulator records of each bot match and how a run's matches add up: winners,
// length, kills, tasks, sabotages, the bots' stuck time and the behaviours they entered, printed
// as RESULT lines for scripts to read.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace crewfall::sim {

enum class Winner { None, Crew, Impostors };

struct MatchRecord {
    bool finished = false;  // winners announced before the room's time ran out
    Winner winner = Winner::None;
    bool agreed = true;  // every machine still in the room announced the same winners
    double seconds = 0;  // from the play scene's start to the winners, on the room's clock
    int kills = 0;
    int tasksDone = 0;
    int sabotages = 0;
    int meetings = 0;         // meetings the host opened
    int ejects = 0;           // players the host's counts ejected
    int impostorEjects = 0;   // of them, impostors
    double botSeconds = 0;    // bot-time alive and out of hiding
    double stuckSeconds = 0;  // of it, time in stretches of 5 s or more without progress
    std::map<std::string, int> behaviours;  // behaviour name -> times entered
    double lostSceneSeconds = 0;  // a killed server: until the last machine showed the lost scene
    std::string failure;  // empty when the match went as it should (faults check more)
};

// Stuck time of one bot: progress is moving half a metre from where it last made progress, or a
// change of behaviour; a stretch without progress counts once it reaches five seconds, the five
// seconds included. Dead and hidden bots are neither stuck nor counted.
class StuckMeter {
public:
    static constexpr double kStuckAfter = 5.0;
    static constexpr float kProgressMetres = 0.5f;

    // One sample at `now` (seconds); `counted` false while the bot is dead or hidden.
    void Sample(double now, const engine::Vector3& position, bool counted);
    // A behaviour change is progress even where the bot stands.
    void Progressed(double now);
    double BotSeconds() const { return botSeconds_; }
    double StuckSeconds() const { return stuckSeconds_; }

private:
    bool started_ = false;
    double last_ = 0;
    double anchorTime_ = 0;
    engine::Vector3 anchor_{0.f};
    bool anchored_ = false;
    bool counting_ = false;  // the last sample was counted (alive, not hiding)
    double botSeconds_ = 0;
    double stuckSeconds_ = 0;
};

// The median of the values (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

struct RunSummary {
    int matches = 0;
    int finished = 0;
    int crewWins = 0;
    int impostorWins = 0;
    int disagreements = 0;
    int failures = 0;
    double medianSeconds = 0;
    long kills = 0;
    long tasksDone = 0;
    long sabotages = 0;
    bool meetingsOn = false;  // the rooms played with meetings: their figures are printed
    long meetings = 0;
    long ejects = 0;
    long impostorEjects = 0;
    double botSeconds = 0;
    double stuckSeconds = 0;
    std::map<std::string, int> behaviours;
    std::vector<std::string> failureTexts;  // the first few, for the log

    // Share of finished matches the crew won; 0 when none finished.
    double CrewWinShare() const;
    double StuckShare() const;
};

RunSummary Summarize(const std::vector<MatchRecord>& records);

// RESULT lines of a run (wall seconds and the room-clock seconds simulated give the speed).
void PrintResults(std::ostream& out, const RunSummary& summary, double wallSeconds, double simulatedSeconds,
                  const std::vector<std::string>& knownBehaviours);

}  // namespace crewfall::sim
