// The hide ability of the locomotion kit: it finds the hiding spot the character stands at, and
// when it starts it moves the character into the spot and holds it there; when it stops it brings
// the character back out, a little above where it went in. It starts only for a spot handed to
// the player by the crewmate's hide step: online the host grants it, offline (the campaign) the
// scene's coordinator hands it over at once. The kit's own ability key is not used.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/locomotion/CharacterAbility.h"
#include "game/player/HidingProviders.h"

namespace engine {
class World;
}

namespace game {

class HidingPlace;
class NetworkedPlayer;

class Teleport : public engine::DetectObjectAbility, public IHideAbility {
public:
    static void Register(engine::World& world);

    // The spot the ability moves into (the last one it found).
    HidingPlace* HidingSpot() const { return _hidingSpot.Get(); }
    NetworkedPlayer* Player() const { return _player.Get(); }
    const engine::Vector3& StartingCharacterPos() const { return _startingCharacterPos; }

    bool ValidateDetectedObject(engine::GameObject& object) override;
    bool CanStartAbility() override;

    // Metres above the entry point the character comes out.
    static constexpr float kExitLift = 0.25f;

    void Awake() override;

protected:
    void OnDetectedObjectLeft(engine::GameObject& object) override;
    void OnAbilityStart() override;
    void OnAbilityStop() override;
    void UpdateAbility() override;

private:
    NetworkedPlayer* FindPlayer();

    engine::Ref<HidingPlace> _hidingSpot;
    engine::Ref<NetworkedPlayer> _player;
    engine::Vector3 _startingCharacterPos{0.f};
    engine::Quaternion _startingCharacterRot{1, 0, 0, 0};
    // The motor as it was before going in: the kit keeps its throttle and speed until changed.
    float savedThrottle_ = 1.f;
    float savedSpeed_ = 1.f;
};

}  // namespace game
