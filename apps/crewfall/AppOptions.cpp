/*
 * Turns the command line into an AppOptions, or into an exit code with a message to show. CLI11
 * does the first pass: it checks ranges and choices flag by flag and writes the values into the
 * caller's struct. Checks that go beyond a single range or choice follow once that has succeeded:
 * text encoding, then the form of the server address. Nothing is printed here, so the caller
 * decides where the message goes.
 */
#include "apps/crewfall/AppOptions.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

#include "engine/core/Utf8.h"
#include "engine/core/Version.h"

namespace crewfall {

// The options are bound to the fields of `out`, so flags not given keep the values already there,
// and after an error `out` may be partly filled and should not be used.
std::optional<int> ParseAppOptions(int argc, const char* const* argv, AppOptions& out, std::string& message) {
    CLI::App app{"Crewfall: crewmates, impostors and a station to keep running", "crewfall"};
    app.set_version_flag("--version", std::string("crewfall ") + engine::kProjectVersion, "Print the version and stop");
    app.add_flag("--headless", out.headless, "Run without a window (null render backend)");
    app.add_option("--scene", out.scene, "Scene to open")->capture_default_str();
    auto* frames =
        app.add_option("--frames", out.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
    auto* seconds = app.add_option("--seconds", out.seconds, "Stop after S seconds of game time")
                        ->check(CLI::NonNegativeNumber);
    // A run has one budget at most: giving both flags is a usage error. With neither, both fields
    // stay at -1, meaning no limit.
    frames->excludes(seconds);
    app.add_option("--screenshot", out.screenshot, "Save a PNG of the last frame to FILE");
    app.add_option("--screenshot-multiplier", out.screenshotMultiplier, "Screenshot size multiplier")
        ->check(CLI::Range(1, 8));
    app.add_option("--server", out.server, "Room server HOST:PORT");
    app.add_option("--region", out.region, "Region code");
    app.add_flag("--auto", out.automatic, "Network manager's automatic mode");
    app.add_flag("--meetings", out.meetings, "Rooms this machine holds play with meetings (reports, votes, ejects)");
    // The validator may rewrite the text before it becomes a number, which is how the word 'never'
    // reaches a double field, as -1.
    app.add_option("--bot-fill-wait", out.botFillWait,
                   "With --auto, seconds alone in the lobby before bots fill the free seats and the match "
                   "starts; 'never' waits for people")
        ->transform(CLI::Validator(
            [](std::string& value) -> std::string {
                if (value == "never") {
                    value = "-1";
                    return {};
                }
                char* end = nullptr;
                const double seconds = std::strtod(value.c_str(), &end);
                // Text left over after the number ("5s") is refused, and so is an empty value,
                // which strtod would read as 0. The range is written as a negated test so that
                // NaN, which fails every comparison, is refused too. A typed -1 is out of range,
                // so 'never' is the one way to get it.
                if (value.empty() || *end != '\0' || !(seconds >= 0.0 && seconds <= 1e9))
                    return "wants seconds (0 or more) or 'never', got '" + value + "'";
                return {};
            },
            "SECONDS|never"))
        ->capture_default_str();
    app.add_option("--record", out.record, "Record the room traffic of online play to FILE (docs/replay.md)");
    app.add_option("--replay", out.replay, "Play a recorded match back; headless, print its kills and winners");
    app.add_option("--campaign", out.campaignLevel, "Start the offline campaign at LEVEL")
        ->check(CLI::PositiveNumber);
    app.add_option("--data-dir", out.dataDir, "Folder for saves and screenshots");
    app.add_option("--config-dir", out.configDir, "Folder for preferences");
    app.add_option("--content-dir", out.contentDir, "Folder of the game's content");
    app.add_option("--seed", out.seed, "Random seed");
    app.add_option("--log-level", out.logLevel, "info, warning or error")
        ->check(CLI::IsMember({"info", "warning", "error"}))
        ->capture_default_str();
    app.add_option("--width", out.width, "Window width")->check(CLI::Range(64, 16384));
    app.add_option("--height", out.height, "Window height")->check(CLI::Range(64, 16384));
    app.add_option("--render-scale", out.renderScale, "Render scale of the main camera")
        ->check(CLI::Range(0.1f, 1.f));
    // The leading '!' makes CLI11 store false when the flag is given, so vsync stays true unless
    // --no-vsync appears; --no-hud works the same way on presentationKit.
    app.add_flag("!--no-vsync", out.vsync, "Do not wait for the display's refresh");
    app.add_flag("!--no-hud", out.presentationKit, "No input, UI, audio or minimap (the bare scene)");
    app.add_option("--msaa", out.msaaSamples, "Samples per pixel for smooth edges (0: off)")
        ->check(CLI::IsMember({0, 2, 4, 8}));
    // Help and version requests arrive as exceptions derived from ParseError, so they are caught
    // first; after the general handler they would come out as errors with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        message = app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        message = e.what();
        return 0;
    } catch (const CLI::ParseError& e) {
        message = std::string(e.what()) + "\nRun with --help for more information.";
        return 2;
    }
    // Names end up in the preferences file and the room service, which take UTF-8 only: a bad
    // byte is refused here, with the flag named, rather than failing somewhere later.
    for (const auto& [flag, text] : {std::pair<const char*, const std::string&>{"--region", out.region},
                                     {"--scene", out.scene},
                                     {"--server", out.server}})
        if (!engine::IsValidUtf8(text)) {
            message = std::string(flag) + " must be UTF-8 text; byte " +
                      std::to_string(engine::FirstInvalidUtf8(text) + 1) + " of its value is not";
            return 2;
        }
    // An empty server is allowed and skips the address check.
    if (!out.server.empty()) {
        // Splits at the last colon, so only what follows it is read as the port. ":7000" and
        // "host:" are refused because one side is empty.
        auto colon = out.server.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == out.server.size()) {
            message = "--server wants HOST:PORT, got '" + out.server + "'";
            return 2;
        }
        try {
            int port = std::stoi(out.server.substr(colon + 1));
            // Thrown only to reach the handler below, which gives a port out of range, such as
            // 70000, the same message as text that stoi cannot read.
            if (port < 1 || port > 65535) throw std::out_of_range("port");
        } catch (const std::exception&) {
            message = "--server wants a port from 1 to 65535, got '" + out.server + "'";
            return 2;
        }
    }
    // No code means the program goes on; 0 would mean a clean early stop.
    return std::nullopt;
}

}  // namespace crewfall
