/*
 * Changes how objects and the scene look, and pushes physics bodies about. The material and fog
 * setters act only when called, while the shadow and the force field work repeatedly. The shadow
 * is driven by the world's UpdateManager, which it joins when enabled and must leave when
 * disabled; the force field collects bodies from trigger callbacks and pushes them on each physics
 * step. The codec at the end reads and writes the fog presets.
 */
#include "game/runtime/scene/ObjectLooks.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "game/runtime/UpdateManager.h"

namespace game {

void MaterialTweaker::Awake() {
    if (auto* renderer = GetComponentInChildren<engine::Renderer>(true)) _material = renderer->GetMaterial();
}

void MaterialTweaker::SetColor(engine::Color color) {
    if (_material) _material->setColor(color);
}

// Reads the colour back first and replaces only its alpha, so red, green and blue stay as they
// were.
void MaterialTweaker::SetAlpha(float alpha) {
    if (!_material) return;
    engine::Color c = _material->GetColor(_colorPropertyName);
    c.a = alpha;
    _material->SetColor(_colorPropertyName, c);
}

void FogSetter::SetFog(int id) {
    // The range is tested before the cast to size_t, which would turn a negative id into a huge
    // index. With three presets, ids 0 to 2 pass.
    if (id < 0 || id >= static_cast<int>(_fogModes.size())) {
        GetWorld().Logger().Warningf("FogSetter '{}' has no fog entry {}", GetGameObject().Name(), id);
        return;
    }
    const FogSettings& f = _fogModes[static_cast<size_t>(id)];
    // These settings belong to the world, so the last preset applied by any FogSetter in it wins.
    engine::RenderSettings& settings = engine::RenderSettings::Of(GetWorld());
    settings._fogColor = f._color;
    settings._fogMode = static_cast<int>(f._mode);
    settings._fogStart = f._start;
    settings._fogEnd = f._end;
}

void BlobShadow::OnEnable() {
    // Looked up again at each enable; a shadow moved to another parent while enabled keeps
    // following the old one.
    _parent.Reset(GetTransform().Parent());
    if (auto* dispatcher = Kelvane::Tools::UpdateManager::Instance(GetWorld()))
        dispatcher->AddUpdateable(this, true);
    // Spread many shadows' casts over the frames.
    const float full = _updateRate.Time();
    // The configured time was saved above because this call replaces it; the next one puts it
    // back.
    _updateRate.SetTime(GetWorld().Random().Range(0.f, 0.1f), true);
    _updateRate.SetTime(full, false);
}

void BlobShadow::OnDisable() {
    // The dispatcher holds plain pointers, so a shadow that stayed listed would be called after
    // its destruction. There is no dispatcher while the world is quitting, hence the test.
    if (auto* dispatcher = Kelvane::Tools::UpdateManager::Instance(GetWorld()))
        dispatcher->RemoveUpdateable(this);
}

void BlobShadow::ManagedUpdate() {
    if (!_updateRate.Tick(true)) return;
    engine::Transform* parent = _parent.Get();
    engine::PhysicsWorld* physics = engine::GetPhysics(GetWorld());
    if (!parent || !physics) return;
    engine::RaycastHit hit;
    // The ray starts above the parent so that ground level with its origin is still hit. With the
    // defaults and a parent at height 2, it runs from 2.5 down to 1.5; ground at 1.8 puts the
    // shadow at 1.9. Without a hit the shadow stays where it was.
    const engine::Vector3 from = parent->Position() + engine::Vector3{0.f, _parentOffset, 0.f};
    if (physics->Raycast(from, engine::Vector3{0.f, -1.f, 0.f}, hit, _maxCheckDistance, _groundLayer,
                         engine::QueryTriggerInteraction::Ignore))
        GetTransform().SetPosition(hit.point + engine::Vector3{0.f, _offset, 0.f});
}

void ForceField::OnTriggerEnter(engine::Collider& other) {
    engine::Rigidbody* body = other.AttachedRigidbody();
    if (!body) return;
    // A body with several colliders enters once for each; listing it once keeps the push from
    // being multiplied.
    if (std::any_of(_targets.begin(), _targets.end(), [&](const auto& r) { return r.Get() == body; })) return;
    _targets.emplace_back(body);
}

void ForceField::OnTriggerExit(engine::Collider& other) {
    engine::Rigidbody* body = other.AttachedRigidbody();
    // For a collider without a body the pointer is null, which matches just the entries whose body
    // is gone.
    std::erase_if(_targets, [&](const auto& r) { return r.Get() == body; });
}

engine::Vector3 ForceField::ForceAt(const engine::Vector3& bodyPosition) const {
    const engine::Vector3 d = bodyPosition - GetTransform().Position();
    const float distance = glm::length(d);
    if (distance <= 1e-6f) return engine::Vector3{0.f};  // at the centre there is no way out
    // The first factor is the unit direction, the second the strength: with _force 6 and a body 3
    // units above the centre, the push is 2 upwards. It grows without a cap as the distance
    // shrinks.
    return d / distance * (_force / distance);
}

void ForceField::FixedUpdate() {
    for (size_t i = 0; i < _targets.size();) {
        engine::Rigidbody* body = _targets[i].Get();
        if (!body) {
            // The next entry slides into this slot, so the index stays put.
            _targets.erase(_targets.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        body->AddForce(ForceAt(body->GetTransform().Position()), engine::ForceMode::Force);
        ++i;
    }
}

void RegisterLookTypes(engine::World& world) {
    auto& types = world.Types();
    types.Register<MaterialTweaker>("MaterialTweaker")
        .Field("_colorPropertyName", &MaterialTweaker::_colorPropertyName)
        .Method("SetColor", &MaterialTweaker::SetColor)
        .Method("SetAlpha", &MaterialTweaker::SetAlpha);
    types.Register<FogSetter>("FogSetter")
        .Field("_fogModes", &FogSetter::_fogModes)
        .Method("SetFog", &FogSetter::SetFog);
    types.Register<BlobShadow>("GroundBlobShadow")
        .Field("_updateRate", &BlobShadow::_updateRate)
        .Field("_groundLayer", &BlobShadow::_groundLayer)
        .Field("_maxCheckDistance", &BlobShadow::_maxCheckDistance)
        .Field("_offset", &BlobShadow::_offset)
        .Field("_parentOffset", &BlobShadow::_parentOffset);
    types.Register<ForceField>("ForceField").Field("_force", &ForceField::_force);
}

}  // namespace game

namespace engine {
void FieldCodec<game::FogSetter::FogSettings>::Read(const Json& j, game::FogSetter::FogSettings& value,
                                                    LoadContext&) {
    if (!j.is_object())
        throw std::invalid_argument("a fog entry is {\"_color\", \"_mode\", \"_start\", \"_end\"}");
    // A missing colour leaves what the value already held, while the other keys fall back to fixed
    // defaults.
    if (j.contains("_color")) value._color = j["_color"].get<Color>();
    value._mode = static_cast<FogMode>(j.value("_mode", static_cast<int>(FogMode::Linear)));
    value._start = j.value("_start", 0.f);
    value._end = j.value("_end", 10.f);
}
Json FieldCodec<game::FogSetter::FogSettings>::Write(const game::FogSetter::FogSettings& value) {
    return {{"_color", value._color},
            {"_mode", static_cast<int>(value._mode)},
            {"_start", value._start},
            {"_end", value._end}};
}
}  // namespace engine
