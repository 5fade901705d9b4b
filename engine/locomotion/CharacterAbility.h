// Abilities of a locomotion character: a start and a stop that take effect after a delay on the
// fixed-step scheduler, and the object-detecting base whose trigger collects the objects near the
// character that the ability accepts (the hide ability derives from it).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"

namespace engine {

class CharacterLocomotion;
class Collider;
class GameObject;
class TypeRegistry;
void RegisterLocomotionTypes(TypeRegistry& types);

class CharacterAbility : public Component {
public:
    // Asks the ability to start: it starts at the first fixed step at least `startDelay` seconds
    // from now (at once when the delay is 0), provided CanStartAbility() still holds then. A
    // start while active or already starting does nothing; it cancels a pending stop.
    void StartAbility();
    // Asks it to stop, `stopDelay` seconds later on the fixed-step scheduler; cancels a pending
    // start.
    void StopAbility();
    // Stops at once, without the delay.
    void StopAbilityNow();

    bool IsActive() const { return active_; }
    bool IsStarting() const { return startPending_; }
    bool IsStopping() const { return stopPending_; }
    float StartDelay() const { return startDelay_; }
    void SetStartDelay(float seconds) { startDelay_ = seconds; }
    float StopDelay() const { return stopDelay_; }
    void SetStopDelay(float seconds) { stopDelay_ = seconds; }
    // Key name the input handler maps to start/stop (empty: none).
    const std::string& InputKey() const { return inputKey_; }
    void SetInputKey(std::string key) { inputKey_ = std::move(key); }

    // The character this ability belongs to (on this object or a parent).
    CharacterLocomotion* Character() const;

    virtual bool CanStartAbility() { return true; }

    Callback<> onAbilityStarted;
    Callback<> onAbilityStopped;

    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;

protected:
    virtual void OnAbilityStart() {}
    virtual void OnAbilityStop() {}
    // Every frame / fixed step while active.
    virtual void UpdateAbility() {}
    virtual void FixedUpdateAbility() {}

    float startDelay_ = 0.02f;
    float stopDelay_ = 0.02f;
    std::string inputKey_;

private:
    friend void RegisterLocomotionTypes(TypeRegistry& types);
    void Begin();
    void End();
    bool active_ = false;
    bool startPending_ = false;
    bool stopPending_ = false;
    double dueTime_ = 0.0;
};

// Collects the objects that enter the ability's trigger and pass ValidateDetectedObject. The
// trigger is the first trigger collider on the ability's object; without one, a sphere trigger of
// `detectionRadius` is added at Awake. It counts as a moving body, so static objects are seen.
// Put the ability on a child of the character so its trigger is told apart from the capsule.
class DetectObjectAbility : public CharacterAbility {
public:
    // The base validation: the object's layer is in the detection mask and, when a tag is set,
    // the object carries it. Derived abilities add their own rules and may call this.
    virtual bool ValidateDetectedObject(GameObject& object);

    // Accepted objects still inside the trigger, oldest first; DetectedObject() is the newest.
    const std::vector<Ref<GameObject>>& DetectedObjects() const { return detected_; }
    GameObject* DetectedObject() const;
    bool CanStartAbility() override { return DetectedObject() != nullptr; }

    std::uint32_t DetectionLayers() const { return detectionLayers_; }
    void SetDetectionLayers(std::uint32_t mask) { detectionLayers_ = mask; }

    Callback<GameObject&> onObjectDetected;
    Callback<GameObject&> onObjectLost;

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisable() override;

protected:
    virtual void OnDetectedObjectEntered(GameObject& object) {}
    virtual void OnDetectedObjectLeft(GameObject& object) {}

    std::uint32_t detectionLayers_ = kAllLayers;
    std::string detectTag_;
    float detectionRadius_ = 1.f;

private:
    friend void RegisterLocomotionTypes(TypeRegistry& types);
    std::vector<Ref<GameObject>> detected_;
    // How many of the object's colliders are inside (an object may have several).
    std::vector<int> insideCounts_;
};

}  // namespace engine
