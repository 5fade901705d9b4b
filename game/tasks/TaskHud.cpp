/*
 * Feeds two HUD elements from game state. The cooldown bar is polled through the update manager
 * while its component is enabled, whereas the coin label is written at start, on request and on
 * each change of the ads state.
 */
#include "game/tasks/TaskHud.h"

#include <string>

#include "engine/core/Callback.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "game/runtime/UpdateManager.h"
#include "game/tasks/TaskSeams.h"
#include "game/tasks/TasksManager.h"

namespace game {

// With 15 of 60 seconds remaining the fill is 0.75, and at 0 remaining it is full. A full time of
// zero also gives a full bar and avoids the division.
float SabotageCooldownFill(float remaining, float fullTime) {
    return fullTime != 0.f ? 1.f - remaining / fullTime : 1.f;
}

void SabotageTaskCooldownUI::Register(engine::World& world) {
    world.Types()
        .Register<SabotageTaskCooldownUI>("SabotageTaskCooldownUI")
        .Field("_fillBar", &SabotageTaskCooldownUI::_fillBar)
        .Field("_control", &SabotageTaskCooldownUI::_control);
}

void SabotageTaskCooldownUI::OnEnable() {
    if (auto* updates = Kelvane::Tools::UpdateManager::Instance(GetWorld()))
        updates->AddUpdateable(this, true);
}

void SabotageTaskCooldownUI::OnDisable() {
    if (auto* updates = Kelvane::Tools::UpdateManager::Instance(GetWorld())) updates->RemoveUpdateable(this);
}

void SabotageTaskCooldownUI::ManagedUpdate() {
    if (engine::GameObject* control = _control.Get()) {
        // shownFor_ starts at -1, which matches neither 0 nor 1, so the first update sets the
        // control's visibility. After that SetActive is called only when the role's answer
        // changes, not every frame.
        const int impostor = MachineShowsTasks(GetWorld()) ? 0 : 1;
        if (impostor != shownFor_) control->SetActive(impostor == 1);
        shownFor_ = impostor;
    }
    engine::Image* bar = _fillBar.Get();
    TasksManager* manager = TasksManager::Instance(GetWorld());
    if (!bar || !manager) return;
    const auto& cooldown = manager->SabotageCooldown();
    bar->SetFillAmount(SabotageCooldownFill(cooldown.CurrentTime(), cooldown.Time()));
}

void PlayerProgressUI::Register(engine::World& world) {
    world.Types()
        .Register<PlayerProgressUI>("PlayerProgressUI")
        .Field("_moneyText", &PlayerProgressUI::_moneyText)
        .Method("Refresh", &PlayerProgressUI::Refresh);
}

// Without a label or a balance provider the text stays as it was.
void PlayerProgressUI::Refresh() {
    engine::Text* text = _moneyText.Get();
    auto* money = GetWorld().Provider<IMoneyBalance>(kMoneyBalanceName);
    if (text && money) text->SetText(std::to_string(money->LoadPlayerMoney()));
}

void PlayerProgressUI::AdsEvent(int, int) {
    Refresh();
}

void PlayerProgressUI::Start() {
    Refresh();
    if (auto* ads = GetWorld().Provider<IRewardedAdsEvents>(kRewardedAdsEventsName)) {
        // The event's address is kept with the subscription id, because the id belongs to that
        // event alone; OnDestroy compares the address before it removes the listener.
        adsCallback_ = &ads->OnAdsStateChanged();
        adsSubscription_ =
            ads->OnAdsStateChanged().Add([this](int state, int reward) { AdsEvent(state, reward); });
    }
}

void PlayerProgressUI::OnDestroy() {
    // The ads service lives as long as the app; the label may go first.
    if (auto* ads = GetWorld().Registry().Get<IRewardedAdsEvents>();
        ads && adsCallback_ == &ads->OnAdsStateChanged())
        ads->OnAdsStateChanged().Remove(adsSubscription_);
}

}  // namespace game
