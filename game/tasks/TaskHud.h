// The two small task HUD components: the impostor's sabotage cooldown as a filling bar, and the
// player's coin balance, refreshed whenever a rewarded video reports.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/runtime/IUpdateable.h"

namespace engine {
class GameObject;
class Image;
class Text;
class World;
}  // namespace engine

namespace game {

// 1 - remaining / full time of the tasks manager's sabotage cooldown, after every frame.
float SabotageCooldownFill(float remaining, float fullTime);

class SabotageTaskCooldownUI : public engine::Component, public Kelvane::Tools::IUpdateable {
public:
    static void Register(engine::World& world);
    void OnEnable() override;
    void OnDisable() override;
    void ManagedUpdate() override;
    void ManagedFixedUpdate() override {}

    engine::Ref<engine::Image> _fillBar;
    // The sabotage control itself: shown only where the tasks are hidden (an impostor online).
    engine::Ref<engine::GameObject> _control;

private:
    int shownFor_ = -1;
};

class PlayerProgressUI : public engine::Component {
public:
    static void Register(engine::World& world);
    void Refresh();
    void AdsEvent(int state, int reward);
    void Start() override;
    void OnDestroy() override;

    engine::Ref<engine::Text> _moneyText;

private:
    void* adsCallback_ = nullptr;
    std::uint64_t adsSubscription_ = 0;
};

}  // namespace game
