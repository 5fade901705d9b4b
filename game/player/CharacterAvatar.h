// A player's visible body: a scene object of its own, built from a body template, that the
// player's root drags along (the player places it every step). It owns the body's animator and
// paints the body parts through their materials' "_NewColor".
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Animator;
class World;
class Renderer;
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
    // Paints the parts named in _colorParts (their own material copies).
    void SetColor(const engine::Color& color);
    // Shows or hides every renderer of the body; the animator keeps running either way.
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    // The body's descendant of that name, depth first (a direct child first); null when absent.
    engine::Transform* FindDescendant(const std::string& name) const;

    void Awake() override;

    // Scene values: the parts "_NewColor" paints.
    std::vector<std::string> _colorParts{"Body", "LegL", "LegR", "ArmL", "ArmR", "Backpack"};
    // Fixed tints painted once at creation (an impostor's glowing eye, its dark horns).
    std::vector<std::string> _accentParts;
    engine::Color _accentColor{1.f, 1.f, 1.f, 1.f};
    engine::Color _accentEmission{0.f, 0.f, 0.f, 1.f};
    std::vector<std::string> _shadeParts;
    engine::Color _shadeColor{0.2f, 0.2f, 0.2f, 1.f};

private:
    void Paint(const std::string& part, const char* property, const engine::Color& color);
    engine::Ref<engine::Animator> animator_;
    bool moving_ = false;
    bool visible_ = true;
};

}  // namespace game
