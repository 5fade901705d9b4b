/*
 * Starts a lobby's match with bots when too few people have come within the waiting time. A
 * scene-load handler puts the component into each lobby scene that loads, and its Update counts
 * the time on the host. Once the wait is over it writes the whole match setup into the room
 * settings and then starts the countdown's match, once per component.
 */
#include "game/ai/LobbyBotFill.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/RoomSession.h"
#include "game/network/RoomSettings.h"
#include "game/settings/MainSettings.h"

namespace game {

void LobbyBotFill::Register(engine::World& world) {
    world.Types()
        .Register<LobbyBotFill>("LobbyBotFill")
        .Field("_waitSeconds", &LobbyBotFill::_waitSeconds)
        .Field("_impostorSeats", &LobbyBotFill::_impostorSeats)
        .Field("_crewmateSeats", &LobbyBotFill::_crewmateSeats)
        .Field("_tasks", &LobbyBotFill::_tasks)
        .Field("_timeLimitMinutes", &LobbyBotFill::_timeLimitMinutes)
        .Field("_killCooldown", &LobbyBotFill::_killCooldown)
        .Field("_sabotageCooldown", &LobbyBotFill::_sabotageCooldown)
        .Field("_abilityCooldown", &LobbyBotFill::_abilityCooldown);
}

void LobbyBotFill::InstallForAutomaticPlay(engine::World& world, float waitSeconds) {
    Register(world);
    // The handler stays subscribed, so every later load of the lobby gets a new component with its
    // own count.
    world.Scenes().sceneLoaded.Add([&world, waitSeconds](engine::Scene& scene, engine::LoadSceneMode) {
        const MainSettings* settings = MainSettings::Instance(world);
        if (!settings || scene.Name() != settings->LobbyScene()) return;
        engine::Scene* previous = world.Scenes().GetActiveScene();
        // The lobby is made active just while the object is created, so that it belongs to that
        // scene, and the former active scene is then put back.
        world.Scenes().SetActiveScene(&scene);
        world.CreateObject("LobbyBotFill")->AddComponent<LobbyBotFill>()->_waitSeconds = waitSeconds;
        world.Scenes().SetActiveScene(previous);
    });
}

void LobbyBotFill::Update() {
    // A negative wait turns the filling off; zero fills on the first step on which the lobby is
    // ready.
    if (filled_ || _waitSeconds < 0.f) return;
    engine::World& world = GetWorld();
    RoomSession* network = RoomSession::Of(world);
    LobbyCountdown* countdown = LobbyCountdown::Instance(world);
    if (!network || !countdown || !network->IsHost() || !network->InRoom() || countdown->Started()) return;
    RoomSettings* room = network->GetRoomSettings();
    // Counted from the host's own character: before it the lobby is not ready to start.
    if (!room || !network->LocalPlayer()) return;
    waited_ += world.Time().DeltaTime();
    if (waited_ < _waitSeconds) return;
    const int humans = static_cast<int>(network->CurrentRoom()->players.size());
    // filled_ stays false here and the time already counted is kept, so if people leave and the
    // number drops below the minimum, the bots come in on the next step.
    if (humans >= countdown->_minPlayers) return;  // the lobby's own start takes it from here
    filled_ = true;
    // Every impostor seat goes to a bot, so the people who came play the crew.
    const int crewBots = std::max(0, static_cast<int>(_crewmateSeats) - humans);
    // With 8 crew seats and 3 people, 5 crew bots join; with more people than seats the count
    // stops at 0. The crewmate total below covers people and bots together.
    room->CustomSettings().Set(true);
    room->TotalTasks().Set(_tasks);
    room->TotalImpostors().Set(_impostorSeats);
    room->TotalCrewmates().Set(_crewmateSeats);
    room->ImpostorBots().Set(_impostorSeats);
    room->CrewmateBots().Set(static_cast<std::uint8_t>(crewBots));
    room->TimeLimit().Set(_timeLimitMinutes);
    room->ImpostorKillCooldown().Set(_killCooldown);
    room->SabotageCooldown().Set(_sabotageCooldown);
    room->CrewmatesAbilityCooldown().Set(_abilityCooldown);
    world.Logger().Info("Nobody else came: starting with " + std::to_string(crewBots + _impostorSeats) +
                        " bots in the free seats");
    // Comes last so that the match starts with the seats and rules already written.
    countdown->StartMatch();
}

}  // namespace game
