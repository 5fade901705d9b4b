// A bare headless game machine for the whole-process test: a world with the game's online
// install and nothing else (no renderer, no presentation), stepped for a number of frames.
//   crewfall_match_client --server HOST:PORT [--auto] [--frames N] [--config-dir DIR] [--name NAME]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/World.h"
#include "game/match/GameInstall.h"

int main(int argc, char** argv) {
    game::GameOptions options;
    long frames = 600;
    std::string configDir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--server")
            options.server = value();
        else if (arg == "--auto")
            options.automatic = true;
        else if (arg == "--frames")
            frames = std::strtol(value().c_str(), nullptr, 10);
        else if (arg == "--config-dir")
            configDir = value();
        else if (arg == "--name")
            options.nickname = value();
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    engine::WorldOptions wo;
    wo.name = options.nickname.empty() ? "client" : options.nickname;
    wo.configDir = configDir;
    wo.dataDir = configDir;
    engine::World world(wo);
    engine::World::Scope scope(world);
    world.Scenes().RegisterScene("Boot", engine::Json{{"name", "Boot"}, {"objects", engine::Json::array()}});
    world.Scenes().LoadSceneNow("Boot");
    // A bare client: the networked entity alone stands in for the full player templates.
    for (int role : {0, 1})
        world.Templates().Register(role == 0 ? "CrewmatePlayer" : "ImpostorPlayer",
                                   engine::Json{{"name", role == 0 ? "CrewmatePlayer" : "ImpostorPlayer"},
                                                {"components",
                                                 {{{"type", "NetworkView"}},
                                                  {{"type", "NetworkedPlayerBase"}, {"_type", role}}}}});
    if (!game::InstallGame(world, options)) return 1;
    for (long f = 0; f < frames && !world.QuitRequested(); ++f)
        world.Frame(1.f / 60.f);
    return 0;
}
