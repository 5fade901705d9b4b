// crewfall-sim: headless bot matches on the room server, several rooms at once, summed up as
// RESULT lines.
#include <iostream>

#include "apps/crewfall-sim/BehaviourCounter.h"
#include "apps/crewfall-sim/SimRun.h"

// Exits with 0 when no match failed, 1 when the run could not be done or a match failed, and
// otherwise with the code the option parser gave.
int main(int argc, char** argv) {
    crewfall::sim::SimOptions options;
    std::string message;
    // A code means stop here: its message goes to standard output for 0 and to standard error for
    // the rest, which keeps errors out of the RESULT lines.
    if (auto code = crewfall::sim::ParseSimOptions(argc, argv, options, message)) {
        (*code == 0 ? std::cout : std::cerr) << message << '\n';
        return *code;
    }
    if (!crewfall::sim::BehaviourCounter::Available())
        std::cerr << "crewfall-sim: this build has no bot brain; bots stand still and no behaviour is counted\n";
    crewfall::sim::RunOutcome run = crewfall::sim::RunMatches(options, std::cerr);
    if (!run.error.empty()) {
        std::cerr << "crewfall-sim: " << run.error << '\n';
        return 1;
    }
    crewfall::sim::RunSummary summary = crewfall::sim::Summarize(run.records);
    // Must come before printing, or the meeting figures are left out.
    summary.meetingsOn = options.meetings;
    crewfall::sim::PrintResults(std::cout, summary, run.wallSeconds, run.simulatedSeconds,
                                crewfall::sim::BehaviourCounter::Known());
    return summary.failures == 0 ? 0 : 1;
}
