// Automatic play's lone host: when nobody else has joined the lobby after a short wait, the host
// fills the free seats with bots (the lobby's settings put in force with bot counts) and starts
// the match as the lobby window's start button would. A second person in time starts the usual
// way (the lobby's own automatic start).
#pragma once

#include <cstdint>

#include "engine/core/Component.h"

namespace engine {
class World;
}

namespace game {

class LobbyBotFill : public engine::Component {
public:
    static void Register(engine::World& world);
    // Adds the filler to every lobby scene this world loads from now on; it waits `waitSeconds`
    // alone in the lobby before it fills the seats (a negative wait never fills them).
    static void InstallForAutomaticPlay(engine::World& world, float waitSeconds = 5.f);

    void Update() override;
    bool Filled() const { return filled_; }

    // Scene values. A negative wait leaves the lobby waiting for people.
    float _waitSeconds = 5.f;
    std::uint8_t _impostorSeats = 2;
    std::uint8_t _crewmateSeats = 8;
    std::uint8_t _tasks = 24;
    std::uint8_t _timeLimitMinutes = 5;
    std::uint8_t _killCooldown = 15;
    std::uint8_t _sabotageCooldown = 45;
    std::uint8_t _abilityCooldown = 20;

private:
    float waited_ = 0.f;
    bool filled_ = false;
};

}  // namespace game
