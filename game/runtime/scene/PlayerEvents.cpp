/*
 * Answers scene questions about the local player from two sources: the level manager gives the
 * game mode and a character to snap to, the room session gives the networked player.
 * LocalPlayerEvent and PlayerTypeEvent check the mode before they ask the session, while
 * PlayerFollower uses the level manager alone. Both sources are looked up at each use and may be
 * null.
 */
#include "game/runtime/scene/PlayerEvents.h"

#include "engine/core/World.h"
#include "game/match/LevelManager.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"

namespace game {

namespace {
// With no level manager the mode counts as campaign, so LocalPlayerEvent does not wait and
// PlayerTypeEvent answers crewmate.
gameMode CurrentMode(engine::World& world) {
    LevelManager* level = LevelManager::Instance(world);
    return level ? level->GameMode() : gameMode::Campaing;
}
}  // namespace

void LocalPlayerEvent::Start() {
    if (CurrentMode(GetWorld()) != gameMode::Multiplayer) return;
    StartRoutine(WaitForLocalPlayer());
}

engine::Routine LocalPlayerEvent::WaitForLocalPlayer() {
    // There is no timeout: the session is looked up again each frame, since it or its local player
    // may appear late.
    for (;;) {
        RoomSession* network = RoomSession::Of(GetWorld());
        if (network && network->LocalPlayer()) break;
        co_await engine::NextFrame{};
    }
    RoomSession* network = RoomSession::Of(GetWorld());
    // On another player's character, or with `_player` gone, the routine ends silently.
    if (network && _player && network->LocalPlayer() == _player.Get()) _onLocalPlayer.Invoke();
}

void PlayerTypeEvent::Trigger() {
    engine::World& world = GetWorld();
    if (CurrentMode(world) == gameMode::Campaing) {
        _onCrewmate.Invoke();
        return;
    }
    RoomSession* network = RoomSession::Of(world);
    NetworkedPlayerBase* local = network ? network->LocalPlayer() : nullptr;
    if (!local) return;  // no local character yet: no role to answer with
    if (local->Type() == playerType::Imposter)
        _onImpostor.Invoke();
    else
        _onCrewmate.Invoke();
}

void PlayerFollower::SnapToPlayer() {
    LevelManager* level = LevelManager::Instance(GetWorld());
    engine::GameObject* player = level ? level->Player() : nullptr;
    if (!player) return;
    const engine::Transform& t = player->GetTransform();
    GetTransform().SetPositionAndRotation(t.Position(), t.Rotation());
}

void RegisterPlayerEventTypes(engine::World& world) {
    auto& types = world.Types();
    types.Register<LocalPlayerEvent>("LocalPlayerEvent")
        .Field("_player", &LocalPlayerEvent::_player)
        .Field("_onLocalPlayer", &LocalPlayerEvent::_onLocalPlayer);
    types.Register<PlayerTypeEvent>("PlayerTypeEvent")
        .Field("_onCrewmate", &PlayerTypeEvent::_onCrewmate)
        .Field("_onImpostor", &PlayerTypeEvent::_onImpostor)
        .Method("Trigger", &PlayerTypeEvent::Trigger);
    types.Register<PlayerFollower>("PlayerFollower")
        .Field("_player", &PlayerFollower::_player)
        .Method("SnapToPlayer", &PlayerFollower::SnapToPlayer);
}

}  // namespace game
