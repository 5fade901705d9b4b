#include "game/ui/PlayerHud.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/locomotion/InteractAbility.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/player/ClickableMapItem.h"
#include "game/player/MiniMapManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/TimerField.h"
#include "game/tasks/BaseTask.h"
#include "game/ui/InputManager.h"

namespace game::ui {

namespace {
NetworkedPlayer* LocalPlayer(engine::World& world) {
    LevelManager* level = LevelManager::Instance(world);
    engine::GameObject* player = level ? level->Player() : nullptr;
    return player ? player->GetComponent<NetworkedPlayer>() : nullptr;
}
}  // namespace

// ---- the kill button ----

void KillButon::Register(engine::World& world) {
    world.Types()
        .Register<KillButon>("KillButon")
        .Field("_testRate", &KillButon::_testRate)
        .Field("_dimAlpha", &KillButon::_dimAlpha);
}

void KillButon::Update() {
    NetworkedPlayer* local = LocalPlayer(GetWorld());
    if (!local || local->Type() != playerType::Imposter) return;
    // Twice a second, not every frame: the test is a sphere query around the impostor.
    if (!_testRate.Tick(true)) return;
    Test();
}

void KillButon::Test() {
    NetworkedPlayer* local = LocalPlayer(GetWorld());
    if (!local || local->Type() != playerType::Imposter) return;
    bool enabled = false;
    target_ = engine::Ref<NetworkedPlayer>();
    const Kelvane::Utilities::Timer& cooldown = local->AttackCooldown();
    const float readiness = cooldown.Time() > 0.f ? 1.f - cooldown.CurrentTime() / cooldown.Time() : 1.f;
    // The cooldown is the copy the host's kill announcements restart, so the button goes dark
    // with every kill the host grants and lights again when the host would take the next.
    if (readiness >= 1.f && !local->Dead()) {
        bool hitVent = false;
        NetworkedPlayer* target = local->TestTarget(hitVent);
        target_ = engine::Ref<NetworkedPlayer>(target);
        enabled = target != nullptr || hitVent;
    }
    lit_ = enabled;
    InputManager* input = InputManager::Instance(GetWorld());
    if (engine::TouchButton* button = input ? input->AbilityButton() : nullptr)
        ShowButtonReady(*button, enabled, _dimAlpha);
}

// ---- the station detector ----

void InteractableDetector::Register(engine::World& world) {
    world.Types()
        .Register<InteractableDetector>("InteractableDetector")
        .Field("_detectRate", &InteractableDetector::_detectRate)
        .Field("_startDelay", &InteractableDetector::_startDelay)
        .Field("_detectionLayer", &InteractableDetector::_detectionLayer)
        .Field("_detectDistance", &InteractableDetector::_detectDistance);
}

void InteractableDetector::Start() {
    sinceStart_ = 0.f;
}

void InteractableDetector::Update() {
    if (!running_) {
        sinceStart_ += GetWorld().Time().DeltaTime();
        if (sinceStart_ < _startDelay) return;
        running_ = true;
        _detectRate.Reset();
        Detect();
        return;
    }
    if (_detectRate.Tick(true)) Detect();
}

void InteractableDetector::Detect() {
    engine::World& world = GetWorld();
    NetworkedPlayer* local = LocalPlayer(world);
    engine::PhysicsWorld* physics = engine::GetPhysics(world);
    InputManager* input = InputManager::Instance(world);
    // An impostor online has no use of the crew's stations: nothing to offer it.
    if (!local || !physics || !MachineShowsTasks(world)) return;
    // The station in use keeps the button as it was until its view closes.
    if (LocalStationOpen(world)) return;
    engine::GameObject& character = local->GetGameObject();
    engine::Collider* hits[5] = {};
    const int count = physics->OverlapSphere(character.GetTransform().Position(), _detectDistance, hits, 5,
                                             _detectionLayer, engine::QueryTriggerInteraction::Collide);
    // In the colliders' order: the station in use keeps the button while it still takes the
    // player; the first other one that takes the player gets it.
    for (int i = 0; i < count; ++i) {
        engine::GameObject& object = hits[i]->GetGameObject();
        engine::IInteractable* target = engine::FindInteractable(object);
        if (!target || !target->CanInteract(character)) continue;
        if (&object == _currentTargetObject.Get()) return;
        _currentTarget = target;
        _currentTargetObject = &object;
        auto* station = dynamic_cast<BaseTask*>(target);
        if (input) input->EnableUseButton(true, true, input->UseMessage(), station ? station->Name() : "");
        return;
    }
    // Nothing in reach takes the player (it walked away, or finished the station): the button
    // goes grey rather than offer a station that would refuse.
    if (!_currentTargetObject) return;
    _currentTarget = nullptr;
    _currentTargetObject.Reset();
    if (input) input->EnableUseButton(false, true, "");
}

// ---- the interaction message ----

void InteractMessageUI::Register(engine::World& world) {
    world.Types()
        .Register<InteractMessageUI>("InteractMessageUI")
        .Field("_messageText", &InteractMessageUI::_messageText)
        .Field("_messageTime", &InteractMessageUI::_messageTime)
        .Method("ShowMessage", &InteractMessageUI::ShowMessage);
}

void InteractMessageUI::Awake() {
    engine::World& world = GetWorld();
    if (world.Registry().Get<IInteractMessagePanel>()) {
        duplicate_ = true;
        world.Destroy(this);
        return;
    }
    world.Registry().Set<IInteractMessagePanel>(this);
    _messageTime.Reset();
}

void InteractMessageUI::OnDestroy() {
    if (!duplicate_) GetWorld().Registry().Clear<IInteractMessagePanel>(this);
}

void InteractMessageUI::ShowMessage(const std::string& message) {
    shown_ = message;
    if (engine::Text* text = _messageText.Get()) text->SetText(message);
    _messageTime.Reset();
}

const std::string& InteractMessageUI::Message() const {
    return shown_;
}

void InteractMessageUI::LateUpdate() {
    if (!shown_.empty() && LocalStationOpen(GetWorld())) _messageTime.Clear();
    if (!_messageTime.Running()) {
        if (!shown_.empty()) {
            shown_.clear();
            if (engine::Text* text = _messageText.Get()) text->SetText("");
        }
        return;
    }
    if (!_messageTime.Tick()) return;
    shown_.clear();
    if (engine::Text* text = _messageText.Get()) text->SetText("");
}

// ---- registration ----

void RegisterPlayerHud(engine::World& world) {
    if (world.Types().Find("InputManager")) return;
    InputManager::Register(world);
    KillButon::Register(world);
    InteractableDetector::Register(world);
    InteractMessageUI::Register(world);
    MiniMapManager::Register(world);
    ClickableMapItem::Register(world);
}

}  // namespace game::ui
