// The game as the kill test runs it: the real boot (settings, save manager, first scene) from the
// game's own command line, then a forced save of one more coin every frame until it is killed.
// It reports on stdout with one unbuffered write per line, so whatever it said before the kill is
// in its output file: "loaded N" after the boot, "saved N" after each write that returned,
// "read-only" when another process holds the data folder.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "apps/crewfall/CrewfallApp.h"
#include "game/saving/SaveManager.h"
#include "game/saving/SaveableAssetLibrary.h"

namespace {

void Say(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(1, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
    crewfall::AppOptions options;
    std::string message;
    if (auto code = crewfall::ParseAppOptions(argc, argv, options, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return *code;
    }
    crewfall::CrewfallApp app(options);
    if (!app.Boot()) return 1;
    engine::World& world = app.GetWorld();
    auto* manager = Kelvane::Saving::SaveManager::Instance(world);
    auto money = Kelvane::Saving::SaveableAssetLibrary::Of(world).FindAs<Kelvane::Saving::SaveableAssetInt>(
        "PlayerMoney");
    if (!manager || !money) {
        std::fprintf(stderr, "the game has no save manager or no PlayerMoney value\n");
        return 1;
    }
    if (manager->ReadOnly()) Say("read-only");
    Say("loaded " + std::to_string(money->Value()));
    app.Loop().afterFrame.push_back([&](engine::World&) {
        money->Saveable().Value = money->Value() + 1;
        if (manager->Save(true)) Say("saved " + std::to_string(money->Value()));
    });
    return app.Run();
}
