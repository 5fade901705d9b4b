// crewfall: the game. See AppOptions.h for the command line.
#include <atomic>
#include <csignal>
#include <cstdio>

#include "apps/crewfall/CrewfallApp.h"
#include "apps/crewfall/ReplayPlayback.h"

namespace {
// The only process-wide state: a signal can only reach the process, not one world.
std::atomic<bool> gStop{false};
void OnSignal(int) {
    gStop.store(true);
}
}  // namespace

int main(int argc, char** argv) {
    crewfall::AppOptions options;
    std::string message;
    if (auto code = crewfall::ParseAppOptions(argc, argv, options, message)) {
        std::fprintf(*code == 0 ? stdout : stderr, "%s\n", message.c_str());
        return *code;
    }
    if (!options.replay.empty()) {
        // Headless: what happened, printed. In the window: the match played back.
        int printed = crewfall::PrintReplay(options.replay, stdout, stderr);
        if (printed != 0 || options.headless) return printed;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    crewfall::CrewfallApp app(options);
    if (!app.Boot()) return 1;
    return app.Run(&gStop);
}
