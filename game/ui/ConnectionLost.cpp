/*
 * Shows the reason for the lost connection in a message box as the component starts, and the box's
 * callback loads the main menu. With no message box the text goes to the log instead.
 */
#include "game/ui/ConnectionLost.h"

#include "engine/core/World.h"
#include "game/match/MatchSeams.h"
#include "game/settings/MainSettings.h"
#include "game/ui/MenuWindows.h"

namespace game::ui {

void ConnectionLost::Register(engine::World& world) {
    world.Types().Register<ConnectionLost>("ConnectionLost").Method("Return", &ConnectionLost::Return);
}

std::string ConnectionLost::ErrorMessage(engine::World& world) {
    // The game:: record in the registry, not this component of the same name.
    const game::ConnectionLost* lost = world.Registry().Get<game::ConnectionLost>();
    return lost ? lost->ErrorMessage : std::string();
}

void ConnectionLost::Start() {
    engine::World& world = GetWorld();
    std::string message = ErrorMessage(world);
    if (message.empty()) message = "The connection to the room was lost.";
    if (MessagesManager* box = MessagesManager::Instance(world))
        box->ShowMessage(message, [this] { Return(); });
    else
        world.Logger().Warning("No message box to show: " + message);
}

void ConnectionLost::Return() {
    engine::World& world = GetWorld();
    const MainSettings* settings = MainSettings::Instance(world);
    // Without settings or a scene name nothing loads and the player stays here.
    if (settings && !settings->MainMenuScene().empty()) world.Scenes().LoadScene(settings->MainMenuScene());
}

}  // namespace game::ui
