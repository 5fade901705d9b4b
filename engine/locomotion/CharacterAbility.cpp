// Ability start/stop timing on the fixed-step scheduler, and the detection of objects by trigger.
#include "engine/locomotion/CharacterAbility.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/physics/Physics.h"

namespace engine {

// Runs abilities as a small state machine: a start or stop request acts at once or leaves a
// pending flag and a due time for FixedUpdate. Begin and End do the actual switch, each running
// the virtual hook before the callback. The detecting ability gathers objects from trigger events
// and by default may start only while it holds a live one. Its object list and its inside counts
// share indices, so they must change together.
CharacterLocomotion* CharacterAbility::Character() const {
    return GetComponentInParent<CharacterLocomotion>();
}

void CharacterAbility::StartAbility() {
    // Cleared before the early return, so a start request on an active ability revokes the pending
    // stop and the ability simply runs on.
    stopPending_ = false;
    if (active_ || startPending_) return;
    if (startDelay_ <= 0.f) {
        if (CanStartAbility()) Begin();
        return;
    }
    startPending_ = true;
    // One due time serves both requests, because a pending start and a pending stop never coexist.
    dueTime_ = GetWorld().Time().FixedTime() + startDelay_;
}

void CharacterAbility::StopAbility() {
    // Begin has not run yet, so the request is dropped without any stop callback.
    if (startPending_) {
        startPending_ = false;
        return;
    }
    // A repeated stop keeps the first due time instead of pushing it back.
    if (!active_ || stopPending_) return;
    if (stopDelay_ <= 0.f) {
        End();
        return;
    }
    stopPending_ = true;
    dueTime_ = GetWorld().Time().FixedTime() + stopDelay_;
}

void CharacterAbility::StopAbilityNow() {
    startPending_ = false;
    stopPending_ = false;
    if (active_) End();
}

void CharacterAbility::Begin() {
    // Set before the hook, so the hook and the listeners already see the ability as active.
    active_ = true;
    OnAbilityStart();
    onAbilityStarted.Invoke();
}

void CharacterAbility::End() {
    active_ = false;
    OnAbilityStop();
    onAbilityStopped.Invoke();
}

void CharacterAbility::FixedUpdate() {
    // Half a microsecond of slack: fixed time adds up steps in floating point.
    const double now = GetWorld().Time().FixedTime() + 5e-7;
    // The flag is cleared before Begin, so a hook can file a new request. If CanStartAbility fails
    // now, the start is dropped, not retried.
    if (startPending_ && now >= dueTime_) {
        startPending_ = false;
        if (CanStartAbility()) Begin();
    } else if (stopPending_ && now >= dueTime_) {
        stopPending_ = false;
        End();
    }
    // Checked after the switch: an ability begun in this step gets its first fixed update now, and
    // one just ended gets none.
    if (active_) FixedUpdateAbility();
}

void CharacterAbility::Update() {
    if (active_) UpdateAbility();
}

void CharacterAbility::OnDisable() {
    // A disabled ability keeps its state but forgets requests that would fire later.
    startPending_ = false;
}

// ---- object detection -------------------------------------------------------------------------

void DetectObjectAbility::Awake() {
    Collider* trigger = nullptr;
    std::vector<Collider*> colliders;
    GetGameObject().GetComponents<Collider>(colliders);
    for (Collider* c : colliders)
        if (c->IsTrigger()) {
            trigger = c;
            break;
        }
    if (!trigger) {
        auto* sphere = GetGameObject().AddComponent<SphereCollider>();
        sphere->SetRadius(detectionRadius_);
        sphere->SetTrigger(true);
        trigger = sphere;
    }
    trigger->SetMovingBody(true);
}

bool DetectObjectAbility::ValidateDetectedObject(GameObject& object) {
    const int layer = object.Layer();
    // The range check comes first because shifting a 32-bit value by a negative amount or by 32 or
    // more is undefined. Layer 3 tests mask bit 8.
    if (layer < 0 || layer > 31 || !(detectionLayers_ & (1u << layer))) return false;
    return detectTag_.empty() || object.CompareTag(detectTag_);
}

GameObject* DetectObjectAbility::DetectedObject() const {
    for (auto it = detected_.rbegin(); it != detected_.rend(); ++it)
        if (GameObject* obj = it->Get(); obj && !obj->IsDestroying()) return obj;
    return nullptr;
}

void DetectObjectAbility::OnTriggerEnter(Collider& other) {
    GameObject& object = other.GetGameObject();
    for (size_t i = 0; i < detected_.size(); ++i)
        if (detected_[i].Get() == &object) {
            // Another collider of an accepted object only raises the count, with no new validation
            // or event. With two inside, the first exit leaves 1 and the object stays.
            ++insideCounts_[i];
            return;
        }
    if (!ValidateDetectedObject(object)) return;
    // Stored before the hook and the callback, so DetectedObject() already returns the newcomer
    // there.
    detected_.emplace_back(&object);
    insideCounts_.push_back(1);
    OnDetectedObjectEntered(object);
    onObjectDetected.Invoke(object);
}

void DetectObjectAbility::OnTriggerExit(Collider& other) {
    GameObject& object = other.GetGameObject();
    for (size_t i = 0; i < detected_.size(); ++i) {
        // Objects that were never accepted match no entry and leave silently.
        if (detected_[i].Get() != &object) continue;
        if (--insideCounts_[i] > 0) return;
        detected_.erase(detected_.begin() + static_cast<std::ptrdiff_t>(i));
        insideCounts_.erase(insideCounts_.begin() + static_cast<std::ptrdiff_t>(i));
        OnDetectedObjectLeft(object);
        onObjectLost.Invoke(object);
        return;
    }
}

void DetectObjectAbility::OnDisable() {
    CharacterAbility::OnDisable();
    // The trigger's exits arrive with its own OnDisable; drop what is left either way.
    for (size_t i = 0; i < detected_.size(); ++i)
        if (!detected_[i]) {
            detected_.erase(detected_.begin() + static_cast<std::ptrdiff_t>(i));
            insideCounts_.erase(insideCounts_.begin() + static_cast<std::ptrdiff_t>(i));
            // Stepping back rechecks the element that moved into this slot. At index 0 the
            // unsigned value wraps and the loop's increment brings it back to 0.
            --i;
        }
}

}  // namespace engine
