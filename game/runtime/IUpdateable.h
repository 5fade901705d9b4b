// Work that the update dispatcher calls instead of the engine: ManagedUpdate every frame (or
// after every frame, in the late list) and ManagedFixedUpdate every physics step.
#pragma once

namespace Kelvane::Tools {

class IUpdateable {
public:
    virtual ~IUpdateable() = default;
    virtual void ManagedUpdate() = 0;
    virtual void ManagedFixedUpdate() = 0;
};

}  // namespace Kelvane::Tools
