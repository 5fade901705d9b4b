// The game executable's command line (kept stable: scripts, tests and benchmarks drive the game
// through it) and its parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace crewfall {

struct AppOptions {
    bool headless = false;
    std::string scene = "Loader";  // the start-up loader, which brings up the next scene
    std::int64_t frames = -1;
    double seconds = -1.0;
    std::string screenshot;
    int screenshotMultiplier = 1;
    std::string server;  // HOST:PORT
    std::string region;
    bool automatic = false;  // --auto
    bool meetings = false;   // --meetings: the rooms this machine holds play with meetings
    double botFillWait = 5.0;  // --bot-fill-wait: --auto alone in the lobby, seconds before bots fill it
    int campaignLevel = -1;
    std::string dataDir;
    std::string configDir;
    std::string contentDir;
    std::uint32_t seed = 1;
    std::string logLevel = "info";
    int width = 1280;
    int height = 720;
    float renderScale = 1.f;
    bool vsync = true;
    int msaaSamples = 4;
    bool presentationKit = true;  // input, UI, audio, minimap and the on-screen controls
    // A headless machine of the match simulator (not a command-line flag: crewfall-sim sets it).
    bool simHost = false;
    std::string record;  // --record FILE: the room traffic of online play (docs/replay.md)
    std::string replay;  // --replay FILE: a recording to play back instead of playing
};

// Parses argv. Returns an exit code when the program should stop at once (0 for --help,
// 2 for a bad argument, with the message in `message`), or nothing to go on.
std::optional<int> ParseAppOptions(int argc, const char* const* argv, AppOptions& out, std::string& message);

}  // namespace crewfall
