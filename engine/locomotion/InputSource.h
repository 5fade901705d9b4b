// What the locomotion kit reads from the player's controls: a movement vector, a look delta and
// keys by name ("F", "Space", "E"). The keyboard and the on-screen touch kit implement it; the
// input handler reads whichever one the world's registry holds as an IInputSource.
#pragma once

#include <string_view>

#include "engine/core/Math.h"

namespace engine {

class IInputSource {
public:
    virtual ~IInputSource() = default;
    // x sideways (right positive), y forward, each in [-1, 1].
    virtual Vector2 MoveVector() const = 0;
    // Look movement this frame: x turns right, y looks up; in degrees before sensitivity.
    virtual Vector2 LookDelta() const = 0;
    // The key went down this frame.
    virtual bool GetKeyDown(std::string_view key) const = 0;
    // The key is held.
    virtual bool GetKey(std::string_view key) const = 0;
};

}  // namespace engine
