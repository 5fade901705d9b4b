// The impostor's kill target, marked while the kill button is lit: a red ring over the crewmate
// the kill would take, so the impostor knows whom the button means. Under the HUD's panels.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Canvas;
class GameObject;
class World;
}  // namespace engine

namespace game {
class NetworkedPlayer;
}

namespace game::ui {

class KillButon;

class KillTargetMark : public engine::Component {
public:
    static void Register(engine::World& world);

    bool Shown() const;
    NetworkedPlayer* Marked() const { return marked_.Get(); }

    // Scene values.
    float _heightAbove = 1.1f;  // metres over the target's feet the ring is centred on
    float _ringSize = 110.f;    // canvas units

    void Start() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::Canvas> canvas_;
    engine::Ref<engine::GameObject> ring_;
    engine::Ref<KillButon> button_;
    engine::Ref<NetworkedPlayer> marked_;
};

}  // namespace game::ui
