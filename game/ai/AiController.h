// A bot's brain: on the bot's player entity on every machine, run only where the bot's network
// view is owned (the host). Each physics step it lets the current behaviour decide, turns the
// behaviour's movement and turning into the bot's command (the same command path a person's
// controls take) and looks at one player to spot opponents. Behaviours switch only through
// SetBehavior; OnBehaviorChanged announces every switch (the match simulator counts them).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/ai/AiControllerData.h"
#include "game/network/NetworkTypes.h"
#include "game/network/RoomSession.h"
#include "game/runtime/IUpdateable.h"

namespace engine {
class CharacterLocomotion;
class Random;
class World;
}  // namespace engine

namespace game {

class AiBehaviorBase;
class NetworkedPlayer;

class AiController : public engine::Component, public Kelvane::Tools::IUpdateable {
public:
    static void Register(engine::World& world);

    // ---- read-only ----
    AiControllerData& Data() { return _data; }
    playerType Role() const;
    NetworkedPlayer* GetNetworkedPlayer() const { return _networkedPlayer.Get(); }
    const AiBehaviorBase* CurrentBehavior() const { return _currentBehavior; }
    const AiBehaviorBase* DefaultBehavior() const { return defaultAsset_; }
    bool BehaviorSet() const { return _behaviorSet; }
    const engine::Vector2& MovementInput() const { return _movementInput; }
    float RotationInput() const { return _rotationInput; }
    float RotationSpeed() const { return _rotationSpeed; }
    std::int32_t CurrentTargetIndex() const { return _currentTargetIndex; }
    // The machine runs this brain: it owns the bot's network view.
    bool RunsHere() const;
    // Level time (seconds) and the length of a physics step, as the behaviours measure them.
    double Now() const;
    float StepTime() const;
    engine::Random& Random() const;

    // ---- behaviours ----
    // Exit of the current behaviour, then start of `behavior` (none leaves the bot without one).
    void SetBehavior(const AiBehaviorBase* behavior);
    void SetMovementInput(const engine::Vector2& input);
    void SetRotationInput(float input);
    // At most one roll per second for the whole bot: false without rolling within a second of
    // the last roll, else a uniform number in [0, 0.99] below `chances`.
    bool TryRandomChance(float chances);
    // The target is visible, alive, within the vision angle and the first thing the line from
    // the eyes meets on the vision layers.
    bool CanSeeTarget(NetworkedPlayer& target);
    bool CheckVisionAngle(NetworkedPlayer& target) const;

    // ---- set-up ----
    // Takes the vision and pace settings of another controller (the bot template's), the
    // turning speed scaled by the room's multiplier and, with `withBehavior`, its default
    // behaviour as default and current one (without starting it).
    void CopySettings(const AiController& from, bool withBehavior);
    // The room's turning multiplier for this bot's role ("IS" or "CS" into the speed table).
    float LoadRotationSpeed() const;
    // The asset named `_defaultBehavior` in the world's behaviour library (resolved at creation).
    void ResolveDefaultBehavior();

    // Raised whenever the current behaviour changes to another one.
    engine::Callback<AiController&, const AiBehaviorBase&> OnBehaviorChanged;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void ManagedUpdate() override {}
    void ManagedFixedUpdate() override;

    // ---- scene values ----
    std::string _defaultBehavior;  // an asset name of content/behaviours
    float _thinkRate = 0.1f;
    float _rotationSpeed = 1000.f;  // degrees per second at full turning input
    std::uint32_t _visionLayer = 1u;
    double _visionRate = 0.5;
    engine::Vector3 _eyesOffset{0.f, 0.5f, 0.5f};
    float _visionAngle = 100.f;
    static constexpr float _randomChanceRate = 1.f;

private:
    void EnsureInit();
    void LocomotionStep();
    void LeaveForgottenSpot(NetworkedPlayer& player);
    void VisionStep();
    void OnHostMigration();

    const AiBehaviorBase* defaultAsset_ = nullptr;
    const AiBehaviorBase* _currentBehavior = nullptr;
    AiControllerData _data;
    engine::Ref<NetworkedPlayer> _networkedPlayer;
    bool _behaviorSet = false;
    engine::Ref<engine::CharacterLocomotion> _locomotion;
    engine::Vector2 _movementInput{0.f};
    float _rotationInput = 0.f;
    double _lastVision = 0.0;
    double _lastRandomChance = 0.0;
    std::int32_t _currentTargetIndex = 0;
    bool _init = false;
    int switchDepth_ = 0;
    double lastSpotLeave_ = -1.0;
    bool warnedLoop_ = false;
    RoomSessionRef hostSource_;
    engine::SubscriptionId hostSubscription_ = 0;
};

}  // namespace game
