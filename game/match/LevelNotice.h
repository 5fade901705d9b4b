// A line low on the screen for a few seconds at the start of a campaign level: what
// the player should know about the level it got (a level asked for that is not reached yet is
// played as the highest one reached). It removes itself when its time is up.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {

class LevelNotice : public engine::Component {
public:
    static void Register(engine::World& world);
    // Shows `message` in the active scene; the notice goes with the scene if it leaves first.
    static LevelNotice* Show(engine::World& world, const std::string& message);

    const std::string& Message() const { return _message; }

    void Start() override;

    // Scene values.
    std::string _message;
    float _seconds = 6.f;  // of real time: a paused level still shows it

private:
    engine::Routine Expire();
};

}  // namespace game
