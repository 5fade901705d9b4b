/*
 * Makes the menu and HUD component types known to a world, then installs the save notice board and
 * the bot takeover in it. The engine's own UI types go in first, most screens add themselves
 * through their own Register, and FitCanvas and SaveNoticeView are registered here directly. One
 * check at the top guards the whole list, so a repeated call for the same world changes nothing.
 */
#include "game/ui/UiRegistration.h"

#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/BotTakeover.h"
#include "game/ui/ConnectionLost.h"
#include "game/ui/DeathNotice.h"
#include "game/ui/DebugWindow.h"
#include "game/ui/KillTargetMark.h"
#include "game/ui/LobbyPlayerList.h"
#include "game/ui/MainMenu.h"
#include "game/ui/MenuWindows.h"
#include "game/ui/MultiplayerMenu.h"
#include "game/ui/MultiplayerEndPanel.h"
#include "game/ui/MultiplayerUI.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/PlayerLookSensitivity.h"
#include "game/ui/PlayerHud.h"
#include "game/ui/RoleReveal.h"
#include "game/ui/RoomSettingsUI.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/ScreenKit.h"
#include "game/ui/SettingsMenu.h"
#include "game/ui/TaskPointer.h"

namespace game::ui {

void RegisterUiScreens(engine::World& world) {
    // The name "MainMenu" stands for the whole list: if the world already has a type by that name,
    // the rest is taken as done. Registering that type elsewhere beforehand would skip the other
    // types and both installs.
    if (world.Types().Find("MainMenu")) return;
    engine::RegisterUiTypes(world);
    world.Types().Register<FitCanvas>("FitCanvas");
    MessagesManager::Register(world);
    ExitConfirmationWindow::Register(world);
    SettingsMenu::Register(world);
    PlayerLookSensitivity::Register(world);
    MainMenu::Register(world);
    MultiplayerMenu::Register(world);
    ConnectionLost::Register(world);
    RoomSettingsUI::Register(world);
    LobbyPlayerList::Register(world);
    MultiplayerUI::Register(world);
    MultiplayerEndPanel::Register(world);
    RoleReveal::Register(world);
    DeathNotice::Register(world);
    TaskPointer::Register(world);
    KillTargetMark::Register(world);
    PauseMenu::Register(world);
    DebugWindow::Register(world);
    // Before the save loads, so a damaged file found at start-up reaches the screen.
    world.Types().Register<SaveNoticeView>("SaveNoticeView");
    SaveNoticeBoard::Install(world);
    RegisterPlayerHud(world);
    // The debug window hands the local player to the bots' behaviours through it.
    BotTakeover::Install(world);
}

}  // namespace game::ui
