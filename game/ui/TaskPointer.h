// Where to go next: a marker toward the crewmate's nearest open task, over the station where it
// stands when it is in view, else on the screen's edge in its direction, with the task's name,
// its room and how far it is. Not for impostors or ghosts (no tasks to do), nor over the full map
// or an open station.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Canvas;
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {
class BaseTask;
}

namespace game::ui {

class TaskPointer : public engine::Component {
public:
    static void Register(engine::World& world);

    bool Shown() const;
    // The task pointed at (null when none) and whether the marker sits on the screen's edge.
    BaseTask* Target() const { return target_.Get(); }
    bool OnEdge() const { return onEdge_; }
    std::string Caption() const;
    // The marker's place in canvas units from the screen's middle (y down).
    engine::Vector2 Place() const { return place_; }
    // How far the caption under the marker is slid sideways to stay inside the middle area.
    float CaptionShift() const { return captionShift_; }
    static constexpr float kCaptionWidth = 430.f;  // canvas units

    // Scene values.
    float _edgeMargin = 60.f;                   // canvas units kept from the screen's edge
    engine::Vector2 _area{230.f, 200.f};        // half size of the middle area the marker keeps to
    float _areaDrop = -10.f;                    // the area's middle below the screen's (y down)
    float _heightAbove = 1.6f;     // metres over the station the marker points at

    void Start() override;
    void LateUpdate() override;

private:
    void Build();
    BaseTask* NearestOpenTask(const engine::Vector3& from) const;
    engine::Ref<engine::Canvas> canvas_;
    engine::Ref<engine::GameObject> marker_;
    engine::Ref<engine::Text> caption_;
    engine::Ref<engine::GameObject> band_;
    float captionShift_ = 0.f;
    engine::Ref<BaseTask> target_;
    engine::Vector2 place_{0.f};
    bool onEdge_ = false;
};

}  // namespace game::ui
