/*
 * Sets up meetings in a world by registering three component types and installing two services,
 * and passes the wish for meetings on to the service that Install returns.
 */
#include "game/meetings/MeetingRegistration.h"

#include "game/meetings/MeetingLobbyPanel.h"
#include "game/meetings/MeetingScreen.h"
#include "game/meetings/MeetingService.h"
#include "game/meetings/QuickChat.h"
#include "game/meetings/QuickChatWheel.h"

namespace game {

void RegisterMeetings(engine::World& world) {
    MeetingScreen::Register(world);
    MeetingLobbyPanel::Register(world);
    QuickChatWheel::Register(world);
    MeetingService::Install(world);
    QuickChat::Install(world);
}

void AskForMeetings(engine::World& world) {
    MeetingService::Install(world).AskForMeetings();
}

}  // namespace game
