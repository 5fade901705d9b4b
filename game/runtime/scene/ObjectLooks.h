// Scene components for looks and pushes: a material copy whose colour and alpha scene events
// set, fog presets, a blob shadow kept on the ground under its parent, and a trigger volume that
// pushes bodies away from its centre, weaker with distance.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "game/runtime/IUpdateable.h"
#include "game/runtime/TimerField.h"

namespace engine {
class Rigidbody;
class World;
}  // namespace engine

namespace game {

class MaterialTweaker : public engine::Component {
public:
    std::string _colorPropertyName = "_Color";
    engine::MaterialPtr _material;

    void Awake() override;
    void SetColor(engine::Color color);
    void SetAlpha(float alpha);
};

class FogSetter : public engine::Component {
public:
    struct FogSettings {
        engine::Color _color{0.f, 0.f, 0.f, 1.f};
        engine::FogMode _mode = engine::FogMode::Linear;
        float _start = 0.f;
        float _end = 10.f;
    };
    std::vector<FogSettings> _fogModes;

    // Ids outside the list are a scene error and change nothing.
    void SetFog(int id);
};

// Registered as "GroundBlobShadow": the renderer's own "BlobShadow" draws the disc, this one
// moves its object onto the ground under the parent a few times a second.
class BlobShadow : public engine::Component, public Kelvane::Tools::IUpdateable {
public:
    Kelvane::Utilities::Timer _updateRate{0.1f};
    std::uint32_t _groundLayer = 1u;
    float _maxCheckDistance = 1.f;
    float _offset = 0.1f;
    float _parentOffset = 0.5f;
    engine::Ref<engine::Transform> _parent;

    void OnEnable() override;
    void OnDisable() override;
    void ManagedUpdate() override;
    void ManagedFixedUpdate() override {}
};

class ForceField : public engine::Component {
public:
    float _force = 1.f;
    std::vector<engine::Ref<engine::Rigidbody>> _targets;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void FixedUpdate() override;
    // The push on a body at `bodyPosition`: away from the centre, `_force` / distance long.
    engine::Vector3 ForceAt(const engine::Vector3& bodyPosition) const;
};

void RegisterLookTypes(engine::World& world);

}  // namespace game

namespace engine {
template <>
struct FieldCodec<game::FogSetter::FogSettings> {
    static void Read(const Json& j, game::FogSetter::FogSettings& value, LoadContext& ctx);
    static Json Write(const game::FogSetter::FogSettings& value);
};
template <>
struct FieldCodec<std::vector<game::FogSetter::FogSettings>> {
    static void Read(const Json& j, std::vector<game::FogSetter::FogSettings>& value, LoadContext& ctx) {
        value.clear();
        if (j.is_null()) return;
        if (!j.is_array()) throw std::invalid_argument("expected a list of fog entries");
        value.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            FieldCodec<game::FogSetter::FogSettings>::Read(j[i], value[i], ctx);
    }
    static Json Write(const std::vector<game::FogSetter::FogSettings>& value) {
        Json out = Json::array();
        for (auto& f : value)
            out.push_back(FieldCodec<game::FogSetter::FogSettings>::Write(f));
        return out;
    }
};
}  // namespace engine
