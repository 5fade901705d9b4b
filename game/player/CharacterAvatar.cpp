/*
 * Runs the visible body of a character. Awake finds the animator and paints the fixed tints, and
 * Start remembers the materials worn at that point. Invisible swaps materials and layer on the
 * listed renderers and later restores them from that memory, which is taken afresh each time the
 * body goes from visible to invisible. Swallow hides the shadow and starts a routine that shrinks
 * the body over the following frames along a curve. The named parts to tint are found by a
 * depth-first search of the body's transforms.
 */
#include "game/player/CharacterAvatar.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Effects.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/Renderer.h"
#include "game/settings/MainSettings.h"

namespace game {

namespace {
// Checks all direct children before descending, so a direct child wins over a deeper descendant of
// the same name. The starting transform itself is not tested.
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
        .Field("_invisibilityMaterialIndex", &CharacterAvatar::_invisibilityMaterialIndex)
        .Field("_invisibilityAbilityRenderers", &CharacterAvatar::_invisibilityAbilityRenderers)
        .Field("_shadow", &CharacterAvatar::_shadow)
        .Field("_swallowShrinkAnimation", &CharacterAvatar::_swallowShrinkAnimation)
        .Field("_swallowShrinkSpeed", &CharacterAvatar::_swallowShrinkSpeed)
        .Field("_accentParts", &CharacterAvatar::_accentParts)
        .Field("_accentColor", &CharacterAvatar::_accentColor)
        .Field("_accentEmission", &CharacterAvatar::_accentEmission)
        .Field("_shadeParts", &CharacterAvatar::_shadeParts)
        .Field("_shadeColor", &CharacterAvatar::_shadeColor);
}

CharacterAvatar* CharacterAvatar::Create(engine::World& world, const std::string& templateName,
                                         const engine::Vector3& position,
                                         const engine::Quaternion& rotation) {
    // An empty name counts as no template, so callers must be ready for null here as well as when
    // Instantiate fails.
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

// A part that is missing or has no renderer is skipped silently, so one list of names can serve
// bodies that lack some of the parts.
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

void CharacterAvatar::Start() {
    // After the player's skinner painted the body, so the remembered materials are the coloured ones.
    RememberOriginals();
    // The player places this body every step, so its own rigidbody is kept out of collisions.
    if (engine::Rigidbody* body = GetComponent<engine::Rigidbody>()) body->SetDetectCollisions(false);
}

// Does nothing while remembered_ is set; Invisible clears that flag to force a new snapshot.
void CharacterAvatar::RememberOriginals() {
    if (remembered_) return;
    remembered_ = true;
    _originalMaterials.clear();
    originalSlots_.clear();
    // One entry is stored per listed renderer, an empty one for a null reference, because
    // Invisible looks the entries up by the same index.
    for (const auto& ref : _invisibilityAbilityRenderers) {
        engine::Renderer* r = ref.Get();
        const std::vector<engine::MaterialPtr> slots =
            r ? r->SharedMaterials() : std::vector<engine::MaterialPtr>{};
        const auto index = static_cast<std::size_t>(std::max(_invisibilityMaterialIndex, 0));
        _originalMaterials.push_back(index < slots.size() ? slots[index] : nullptr);
        originalSlots_.push_back(slots);
    }
    // The first renderer's layer stands for the whole list: giving visibility back puts every
    // listed renderer on it, so they should share one layer.
    if (!_invisibilityAbilityRenderers.empty())
        if (engine::Renderer* first = _invisibilityAbilityRenderers.front().Get())
            _originalLayer = first->GetGameObject().Layer();
}

void CharacterAvatar::Invisible(bool on) {
    // What the body wears right now is what comes back: its colour may have changed since its
    // first frame (a colour clash settled after it spawned).
    if (on && !invisible_) remembered_ = false;
    // Must run before the materials are swapped below. On a repeated Invisible(true) remembered_
    // is still set, so the see-through material is not mistaken for the original.
    RememberOriginals();
    invisible_ = on;
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    engine::MaterialPtr see =
        settings ? engine::MaterialLibrary::Of(GetWorld()).Find(settings->InvisibilityMaterial()) : nullptr;
    // Without settings the layer stays the original one, and the material is null, so nothing
    // visible changes.
    const int layer = settings ? settings->InvisibilityLayer() : _originalLayer;
    if (on && !see && !_invisibilityAbilityRenderers.empty())
        GetWorld().Logger().Warning(
            GetGameObject().Name() +
            ": no invisibility material in the main settings; the body only changes layer");
    for (std::size_t i = 0; i < _invisibilityAbilityRenderers.size(); ++i) {
        engine::Renderer* r = _invisibilityAbilityRenderers[i].Get();
        if (!r) continue;
        engine::MaterialPtr material = on ? see : _originalMaterials[i];
        if (!on) {
            // Exactly what it wore, every slot (a hat's trim too).
            r->SetSharedMaterials(originalSlots_[i]);
        } else if (_invisibilityMaterialIndex == 0) {
            // Every slot: a hat's trim must not float in the air on its own.
            if (material)
                r->SetSharedMaterials(std::vector<engine::MaterialPtr>(
                    std::max<std::size_t>(r->SharedMaterials().size(), 1), material));
        } else {
            // Only the chosen slot changes: with index 1, slots A, B, C become A, see-through, C.
            // An index past the last slot leaves them as they were.
            std::vector<engine::MaterialPtr> slots = r->SharedMaterials();
            const auto index = static_cast<std::size_t>(_invisibilityMaterialIndex);
            if (index < slots.size() && material) slots[index] = material;
            r->SetSharedMaterials(std::move(slots));
        }
        r->GetGameObject().SetLayer(on ? layer : _originalLayer);
    }
}

// Keys must be in ascending time order, since the first key at or after t ends the segment used.
// An empty curve gives 1, which leaves the scale alone.
float CharacterAvatar::Evaluate(const std::vector<engine::Vector2>& curve, float t) {
    if (curve.empty()) return 1.f;
    if (t <= curve.front().x) return curve.front().y;
    for (std::size_t i = 1; i < curve.size(); ++i)
        if (t <= curve[i].x) {
            const engine::Vector2 a = curve[i - 1], b = curve[i];
            const float span = b.x - a.x;
            // With the default keys (0, 1) and (1, 0), t = 0.25 gives 1 + (0 - 1) * 0.25 / 1 =
            // 0.75. Two keys at the same time would divide by zero, so the later one's value is
            // taken.
            return span <= 0.f ? b.y : a.y + (b.y - a.y) * (t - a.x) / span;
        }
    return curve.back().y;
}

void CharacterAvatar::Swallow() {
    if (engine::GameObject* shadow = _shadow.Get())
        shadow->SetActive(false);
    else if (auto* blob = GetComponent<engine::BlobShadow>())
        blob->SetEnabled(false);
    // Returns without waiting for the shrink; Swallowing() tells whether it is still running.
    StartRoutine(SwallowRoutine());
}

engine::Routine CharacterAvatar::SwallowRoutine() {
    swallowing_ = true;
    // Taken once, before the first shrink: each frame scales this starting size, not the already
    // reduced one, so the factors do not compound.
    const engine::Vector3 scale = GetTransform().LocalScale();
    float t = 0.f;
    while (true) {
        co_await engine::NextFrame{};
        // The speed divides the duration: at 2, t reaches 1 after half a second.
        t += GetWorld().Time().DeltaTime() * _swallowShrinkSpeed;
        GetTransform().SetLocalScale(scale * Evaluate(_swallowShrinkAnimation, t));
        // Tested after the scale is set, so the frame that reaches or passes 1 still applies its
        // value. With the default curve that is exactly 0, however long the last frame was.
        if (t >= 1.f) break;
    }
    swallowing_ = false;
}

void CharacterAvatar::SetVisible(bool visible) {
    visible_ = visible;
    // Collected again on every call, so renderers added to the body since the last one are covered
    // too.
    std::vector<engine::Renderer*> renderers;
    GetGameObject().GetComponentsInChildren<engine::Renderer>(renderers, true);
    for (engine::Renderer* r : renderers)
        r->SetEnabled(visible);
}

engine::Transform* CharacterAvatar::FindDescendant(const std::string& name) const {
    return FindDepthFirst(GetTransform(), name);
}

}  // namespace game
