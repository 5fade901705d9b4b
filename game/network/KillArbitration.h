// The kill protocol of raised events 4-6: their payloads, and what the host's arbitration asks of
// a player entity (its cooldown, its target test, its pose, and playing the kill and the death).
// The kill service decides and announces kills (KillService.cpp); the full player implements
// IKillParticipant, so this folder never needs to know how a kill looks.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/Math.h"
#include "game/network/NetworkTypes.h"
#include "net/protocol/Value.h"

namespace game {

class NetworkedPlayerBase;

class IKillParticipant {
public:
    virtual ~IKillParticipant() = default;
    // The first living, visible crewmate in the attack sphere; `hitVent` tells whether a hiding
    // spot was in reach before it.
    virtual NetworkedPlayerBase* KillTarget(bool& hitVent) = 0;
    virtual bool AttackCoolingDown() const = 0;
    // Restarts the attack cooldown at its full time, then ticks it by `elapsed` (a negative
    // amount lengthens it).
    virtual void RestartAttackCooldown(float elapsed) = 0;
    // Lets the player attack again at once.
    virtual void ClearAttackCooldown() = 0;
    virtual bool KillInvisible() const = 0;
    virtual engine::Vector3 KillPosition() const = 0;
    virtual float KillYaw() const = 0;  // degrees about the vertical axis
    virtual void PlaceForKill(const engine::Vector3& position, float yaw) = 0;
    // The killer's kill sequence and the victim's death, on every machine.
    virtual void PlayKill(NetworkedPlayerBase& target) = 0;
    virtual void PlayDeath(NetworkedPlayerBase& killer) = 0;
};

// Event 4: the killer's owner asks the host to kill with this player.
struct KillRequest {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(NetworkEvents::KillPlayerRequest);
    std::uint8_t killer = 0;
    net::Value ToPayload() const { return net::Value(killer); }
    static std::optional<KillRequest> FromPayload(const net::Value& payload) {
        const std::uint8_t* k = payload.TryGet<std::uint8_t>();
        if (!k) return std::nullopt;
        return KillRequest{*k};
    }
};

// Event 5: the host's accepted kill, with both characters where the host saw them.
struct KillResponse {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(NetworkEvents::KillPlayerResponse);
    std::uint8_t killer = 0;
    std::uint8_t target = 0;
    double timestamp = 0;  // the host's room time when it decided
    engine::Vector3 killerPos{0.f};
    float killerRot = 0.f;
    engine::Vector3 targetPos{0.f};

    net::Value ToPayload() const;
    static std::optional<KillResponse> FromPayload(const net::Value& payload);
};

// Event 6: a refused swing into a hiding spot, to the killer's owner.
struct FailedKill {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(NetworkEvents::FailedKillResponse);
    bool resetCooldown = true;
    double timestamp = 0;

    net::Value ToPayload() const;
    static std::optional<FailedKill> FromPayload(const net::Value& payload);
};

}  // namespace game
