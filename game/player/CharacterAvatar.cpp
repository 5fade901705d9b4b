#include "game/player/CharacterAvatar.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace game {

namespace {
engine::Transform* FindDepthFirst(engine::Transform& t, const std::string& name) {
    for (engine::Transform* child : t.Children())
        if (child->GetGameObject().Name() == name) return child;
    for (engine::Transform* child : t.Children())
        if (engine::Transform* found = FindDepthFirst(*child, name)) return found;
    return nullptr;
}
}  // namespace

void CharacterAvatar::Register(engine::World& world) {
    world.Types()
        .Register<CharacterAvatar>("CharacterAvatar")
        .Field("_colorParts", &CharacterAvatar::_colorParts)
        .Field("_accentParts", &CharacterAvatar::_accentParts)
        .Field("_accentColor", &CharacterAvatar::_accentColor)
        .Field("_accentEmission", &CharacterAvatar::_accentEmission)
        .Field("_shadeParts", &CharacterAvatar::_shadeParts)
        .Field("_shadeColor", &CharacterAvatar::_shadeColor);
}

CharacterAvatar* CharacterAvatar::Create(engine::World& world, const std::string& templateName,
                                         const engine::Vector3& position,
                                         const engine::Quaternion& rotation) {
    if (templateName.empty()) return nullptr;
    engine::GameObject* go = world.Instantiate(templateName, position, rotation);
    if (!go) return nullptr;
    CharacterAvatar* avatar = go->GetComponent<CharacterAvatar>();
    return avatar ? avatar : go->AddComponent<CharacterAvatar>();
}

void CharacterAvatar::Awake() {
    animator_ = GetComponentInChildren<engine::Animator>(true);
    for (const std::string& part : _accentParts) {
        Paint(part, "_NewColor", _accentColor);
        Paint(part, "_EmissionColor", _accentEmission);
    }
    for (const std::string& part : _shadeParts)
        Paint(part, "_NewColor", _shadeColor);
}

void CharacterAvatar::Paint(const std::string& part, const char* property, const engine::Color& color) {
    engine::Transform* t = FindDescendant(part);
    if (!t) return;
    if (auto* r = t->GetGameObject().GetComponent<engine::Renderer>())
        for (const auto& m : r->Materials())
            if (m) m->SetColor(property, color);
}

engine::Animator* CharacterAvatar::GetAnimator() const {
    return animator_.Get();
}

void CharacterAvatar::SetMoving(bool moving) {
    moving_ = moving;
    if (engine::Animator* a = animator_.Get()) a->SetBool("Moving", moving);
}

void CharacterAvatar::SetColor(const engine::Color& color) {
    for (const std::string& part : _colorParts) {
        Paint(part, "_NewColor", color);
    }
}

void CharacterAvatar::SetVisible(bool visible) {
    visible_ = visible;
    std::vector<engine::Renderer*> renderers;
    GetGameObject().GetComponentsInChildren<engine::Renderer>(renderers, true);
    for (engine::Renderer* r : renderers)
        r->SetEnabled(visible);
}

engine::Transform* CharacterAvatar::FindDescendant(const std::string& name) const {
    return FindDepthFirst(GetTransform(), name);
}

}  // namespace game
