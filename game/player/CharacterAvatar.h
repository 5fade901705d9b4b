// A player's visible body: a scene object of its own, built from a body template, that the
// player's root drags along (the player places it every step). It owns the body's animator, the
// see-through look of invisibility and the swallow that shrinks a victim away. Colour and hat are
// the body's PlayerSkinner's job, the one painter of a player.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace engine {
class Animator;
class World;
}  // namespace engine

namespace game {

class CharacterAvatar : public engine::Component {
public:
    static void Register(engine::World& world);
    // Builds `templateName` at the pose and returns its avatar (added when the template has
    // none); null when there is no such template.
    static CharacterAvatar* Create(engine::World& world, const std::string& templateName,
                                   const engine::Vector3& position, const engine::Quaternion& rotation);

    engine::Animator* GetAnimator() const;
    // Sets the animator's "Moving" bool (Idle and Walk follow it).
    void SetMoving(bool moving);
    bool Moving() const { return moving_; }
    // Puts the main settings' invisibility material and layer on the invisibility renderers, or
    // gives them back exactly what they had.
    void Invisible(bool on);
    // Hides the shadow and shrinks the body along _swallowShrinkAnimation.
    void Swallow();
    bool Swallowing() const { return swallowing_; }
    // Shows or hides every renderer of the body; the animator keeps running either way.
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    // The body's descendant of that name, depth first (a direct child first); null when absent.
    engine::Transform* FindDescendant(const std::string& name) const;

    void Awake() override;
    void Start() override;

    // Scene values.
    std::int32_t _invisibilityMaterialIndex = 0;  // 0: the renderer's single material
    std::vector<engine::Ref<engine::Renderer>> _invisibilityAbilityRenderers;
    engine::Ref<engine::GameObject> _shadow;  // none: the body's own blob shadow
    // Scale factor over swallow time, as (time, factor) keys joined by straight lines.
    std::vector<engine::Vector2> _swallowShrinkAnimation{{0.f, 1.f}, {1.f, 0.f}};
    float _swallowShrinkSpeed = 1.f;
    // Fixed tints painted once at creation (an impostor's glowing eye, its dark horns).
    std::vector<std::string> _accentParts;
    engine::Color _accentColor{1.f, 1.f, 1.f, 1.f};
    engine::Color _accentEmission{0.f, 0.f, 0.f, 1.f};
    std::vector<std::string> _shadeParts;
    engine::Color _shadeColor{0.2f, 0.2f, 0.2f, 1.f};

    // The curve's value at t (clamped to its first and last keys).
    static float Evaluate(const std::vector<engine::Vector2>& curve, float t);

private:
    void RememberOriginals();
    engine::Routine SwallowRoutine();
    std::vector<engine::MaterialPtr> _originalMaterials;
    std::vector<std::vector<engine::MaterialPtr>> originalSlots_;
    std::int32_t _originalLayer = 0;
    bool remembered_ = false;
    bool invisible_ = false;
    bool swallowing_ = false;
    void Paint(const std::string& part, const char* property, const engine::Color& color);
    engine::Ref<engine::Animator> animator_;
    bool moving_ = false;
    bool visible_ = true;
};

}  // namespace game
