// The runtime's distance test: success when the target (an object, or any object with a tag)
// lies within `magnitude` of the tree's object and, with `lineOfSight`, nothing of the level
// stands between them; a `fieldOfViewAngle` below 360 also asks that it lies within that angle
// around the object's forward. The object found is written to `returnedObject`.
#pragma once

#include "engine/bt/Task.h"

namespace engine::bt {

class WithinDistance : public Conditional {
public:
    void Configure(TaskConfig& config) override;
    TaskStatus OnUpdate() override;

    // Whether `target` counts as within reach of the tree's object by this task's inputs.
    bool InReach(GameObject& target) const;

protected:
    SharedInput targetObject_;
    SharedInput targetTag_{Value(std::string())};
    SharedInput magnitude_{Value(5.f)};
    SharedInput lineOfSight_{Value(false)};
    SharedInput offset_{Value(Vector3{0.f})};
    SharedInput targetOffset_{Value(Vector3{0.f})};
    SharedInput returnedObject_;
    SharedInput fieldOfViewAngle_{Value(360.f)};
    int layerMask_ = -1;
};

}  // namespace engine::bt
