// The part of a player entity that online play needs: its role, its id in the network manager's
// registry, the bot flag, colour and hat from the instantiation data, its replicated facts and
// the death callback. The full player (movement, kills, hiding, avatar) derives from it; on its
// own it registers, names itself and keeps the facts, and does nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/network/NetworkTypes.h"
#include "game/network/PlayerStats.h"

namespace engine {
class World;
}

namespace game {

class NetworkView;

class NetworkedPlayerBase : public engine::Component {
public:
    static void Register(engine::World& world);

    playerType Type() const { return _type; }
    std::uint8_t Id() const { return _id; }
    void SetId(std::uint8_t id) { _id = id; }
    bool IsBot() const { return _spawnedBot; }
    std::int32_t Color() const { return _color; }
    std::int32_t Hat() const { return _hat; }
    // This machine's own dead flag (set when it plays the death).
    bool Dead() const { return _dead; }
    // The replicated facts; none until the frame after creation.
    NetworkedPlayerStats* Stats() const { return _stats.get(); }
    NetworkView* View() const;
    // This machine owns the player's network view.
    bool IsMine() const;
    // The network manager's local character is this one.
    bool IsLocalPlayer() const;
    // The name the player goes by on tags and the end panel: a human's nickname in the room (the
    // one it had when it left, once it is gone; "Player N" when it never had one), "Bot N".
    std::string DisplayName() const;

    // Raised when this player dies and when it is destroyed during a match.
    engine::Callback<NetworkedPlayerBase&> OnDeath;

    // Puts the player at a place at once (no walking there): a rejoiner's character goes back
    // where it last stood. The bare entity moves its root; the full player moves its locomotion.
    virtual void SetPositionRotation(const engine::Vector3& position, float yaw);

    // Stops the player at the end of a match (the full player also stops its locomotion).
    virtual void Disable() { SetEnabled(false); }

    // Takes over the replicated facts: on the first frame (a late joiner sees a player who is
    // already dead or hiding as such) and whenever the room reports a change.
    void ApplyFacts(bool firstFrame);

    void Awake() override;
    void OnDestroy() override;

protected:
    // Marks the player dead and raises OnDeath; the full player adds the death sequence.
    virtual void MarkDead();
    // Runs one frame after creation, once the facts exist and the object is named.
    virtual void OnLateSetup() {}
    // The room says the player is dead, and this machine has not played its death: on the first
    // frame it died before this machine knew it; later, the host's kill is on its way. The bare
    // entity just marks itself dead; the full player shows the dead state without a kill.
    virtual void OnReplicatedDeath(bool firstFrame) { MarkDead(); }
    // The room's hidden flag changed (or is read for the first time).
    virtual void OnReplicatedHiding(bool hidden) {}

    playerType _type = playerType::Crewmate;
    std::uint8_t _id = 0;
    bool _spawnedBot = false;
    std::int32_t _color = 0;
    std::int32_t _hat = 0;
    bool _dead = false;
    std::unique_ptr<NetworkedPlayerStats> _stats;

private:
    engine::Routine NameRoutine();
    // The room's nickname for this human as the game shows it (ShownNickname) while it is in
    // the room (empty otherwise).
    std::string RoomNickname() const;
    std::string nickname_;  // the last room nickname seen, kept once the player has left
    bool registered_ = false;
    bool appliedHidden_ = false;
};

}  // namespace game
