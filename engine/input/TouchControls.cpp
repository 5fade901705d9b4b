/*
 * Components here register themselves with the world's touch kit when enabled and leave it when
 * disabled, so the kit's lists hold what is running. The kit's update then writes each control's
 * position, capture and readings into its protected fields, while TouchInput reads the merged
 * movement and look back out of the kit. The rest of the code binds the component types to their
 * scene field names and builds a standard rig in code for worlds that want one without a scene.
 */
#include "engine/input/TouchControls.h"

#include "engine/core/World.h"
#include "engine/input/TouchKit.h"

namespace engine {

void TouchControl::OnEnable() {
    TouchKit::Of(GetWorld()).Add(this);
}

// The capture goes first, through the virtual call, so a button or stick also clears its own
// readings. Once removed, the kit no longer updates the control, and a held state left behind
// would stay set.
void TouchControl::OnDisable() {
    ReleaseCapture();
    TouchKit::Of(GetWorld()).Remove(this);
}

// Clears the edges as well as the held state, so a button disabled while pressed reports no
// key-up; code that waits for the release must cope with that.
void TouchButton::ReleaseCapture() {
    TouchControl::ReleaseCapture();
    held_ = down_ = up_ = false;
    simulated_ = 0;
    simulatedHeld_ = false;
}

// The knob returns to the centre of the last layout, since no new one is made while the stick is
// disabled.
void TouchStick::ReleaseCapture() {
    TouchControl::ReleaseCapture();
    value_ = Vector2{0.f};
    knob_ = screenCenter_;
}

void TouchControlRig::Show(bool show) {
    GetGameObject().SetActive(show);
}
// False as well when a parent object is inactive, even after Show(true).
bool TouchControlRig::IsShown() const {
    return GetGameObject().ActiveInHierarchy();
}
void TouchControlRig::OnEnable() {
    TouchKit::Of(GetWorld()).AddRig(this);
}
void TouchControlRig::OnDisable() {
    TouchKit::Of(GetWorld()).RemoveRig(this);
}

Vector2 TouchInput::Movement() const {
    if (!IsActiveAndEnabled()) return Vector2{0.f};
    return TouchKit::Of(GetWorld()).Movement();
}

// Pixels become degrees: with the defaults, a 40 pixel drag gives 40 * 0.25 * 1 = 10 degrees.
Vector2 TouchInput::Look() const {
    if (!IsActiveAndEnabled()) return Vector2{0.f};
    return TouchKit::Of(GetWorld()).LookDelta() * _lookDegreesPerPixel * _lookSensitivityMultiplier;
}

void GamepadManager::OnEnable() {
    TouchKit::Of(GetWorld()).AddGamepad(this);
}
void GamepadManager::OnDisable() {
    TouchKit::Of(GetWorld()).RemoveGamepad(this);
}

void RegisterInputTypes(World& world) {
    TypeRegistry& t = world.Types();
    t.Register<TouchControl>("TouchControl")
        .Field("_anchor", &TouchControl::_anchor)
        .Field("_offset", &TouchControl::_offset)
        .Field("_radius", &TouchControl::_radius)
        .Field("_color", &TouchControl::_color);
    t.Register<TouchButton, TouchControl>("TouchButton")
        .Field("_key", &TouchButton::_key)
        .Field("_label", &TouchButton::_label)
        .Field("_icon", &TouchButton::_icon)
        .Field("_interactable", &TouchButton::_interactable)
        .Field("_disabledAlpha", &TouchButton::_disabledAlpha)
        .Method("SetNeutralSprite", &TouchButton::SetNeutralSprite);
    t.Register<TouchStick, TouchControl>("TouchStick").Field("_deadZone", &TouchStick::_deadZone);
    t.Register<TouchControlRig>("TouchControlRig")
        .Field("_referenceHeight", &TouchControlRig::_referenceHeight)
        .Field("_referenceWidth", &TouchControlRig::_referenceWidth)
        .Method("Show", &TouchControlRig::Show);
    t.Register<TouchInput>("TouchInput")
        .Field("_lookSensitivityMultiplier", &TouchInput::_lookSensitivityMultiplier)
        .Field("_lookDegreesPerPixel", &TouchInput::_lookDegreesPerPixel)
        .Method("SetLookSensitivityMultiplier", &TouchInput::SetLookSensitivityMultiplier);
    t.Register<GamepadManager>("GamepadManager")
        .Field("_southKey", &GamepadManager::_southKey)
        .Field("_westKey", &GamepadManager::_westKey)
        .Field("_northKey", &GamepadManager::_northKey)
        .Field("_eastKey", &GamepadManager::_eastKey)
        .Field("_startKey", &GamepadManager::_startKey)
        .Field("_lookSpeed", &GamepadManager::_lookSpeed);
}

namespace {

// The fields are set after the component is added, which is fine because the kit reads key,
// placement and radius afresh on each use.
TouchButton* AddButton(World& world, GameObject& rig, const char* name, KeyCode key, const char* icon,
                       const char* label, Vector2 anchor, Vector2 offset, float radius) {
    GameObject* obj = world.CreateObject(name, &rig.GetTransform());
    auto* b = obj->AddComponent<TouchButton>();
    b->_key = key;
    b->_icon = icon;
    b->_label = label;
    b->_anchor = anchor;
    b->_offset = offset;
    b->_radius = radius;
    return b;
}

}  // namespace

// Offsets point inward from the anchored corner with y down, so on a 1280x720 screen the stick's
// centre is at (170, 550).
TouchControlRig* CreateDefaultTouchRig(World& world) {
    GameObject* root = world.CreateObject("Touch Controls");
    auto* rig = root->AddComponent<TouchControlRig>();
    GameObject* stickObj = world.CreateObject("Move Stick", &root->GetTransform());
    auto* stick = stickObj->AddComponent<TouchStick>();
    stick->_anchor = Vector2{0.f, 1.f};
    stick->_offset = Vector2{170.f, -170.f};
    stick->_radius = 105.f;
    AddButton(world, *root, "Use Button", KeyCode::F, "Use", "USE", Vector2{1.f, 1.f},
              Vector2{-120.f, -130.f}, 62.f);
    AddButton(world, *root, "Ability Button", KeyCode::Space, "Ability", "ABILITY", Vector2{1.f, 1.f},
              Vector2{-270.f, -90.f}, 52.f);
    // Left of the small minimap, which takes the top-right corner.
    AddButton(world, *root, "Map Button", KeyCode::E, "Map", "MAP", Vector2{1.f, 0.f}, Vector2{-336.f, 64.f},
              40.f);
    AddButton(world, *root, "Pause Button", KeyCode::Escape, "Pause", "", Vector2{0.f, 0.f},
              Vector2{60.f, 60.f}, 34.f);
    // Sits on the rig's root, so hiding the rig also stops the gamepad mapping.
    root->AddComponent<GamepadManager>();
    return rig;
}

}  // namespace engine
