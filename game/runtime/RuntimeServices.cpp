/*
 * Gathers the registration of the sound, display and loader components behind one call; each
 * module keeps its own list of types and fields, and this only passes the world along.
 */
#include "game/runtime/RuntimeServices.h"

#include "game/runtime/AudioComponents.h"
#include "game/runtime/DisplayComponents.h"
#include "game/runtime/GameSettingsManager.h"
#include "game/runtime/LoadingScreen.h"
#include "game/runtime/MusicManager.h"
#include "game/runtime/UiClickSounds.h"

namespace game {

void RegisterRuntimeServices(engine::World& world) {
    MusicManager::Register(world);
    RegisterAudioComponents(world);
    RegisterUiClickSounds(world);
    GameSettingsManager::Register(world);
    RegisterDisplayComponents(world);
    LoadingScreen::Register(world);
}

}  // namespace game
