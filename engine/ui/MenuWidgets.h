// Small helpers the menus are built from: a text that shows its slider's value, a text field
// that hands on what was typed when Enter is pressed, a button that opens a web page, a panel
// that draws itself first among its siblings, a button that tints several pictures at once, a
// hit-test filter for inactive objects and a panel that slides between two places.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneEvent.h"
#include "engine/ui/Controls.h"

namespace engine {

class World;
class Text;
class Slider;
class InputField;
class Graphic;

// Writes its slider's value into the text on its object, at once and on every change, in the
// shortest form that reads back the same (0.5 as "0.5", 12 as "12").
class SliderLabel : public Component {
public:
    Ref<Slider> _slider;
    void Start() override;
    void OnDestroy() override;
    // The text a value is shown as.
    static std::string Format(float value);

private:
    void Show(float value);
    Ref<Text> text_;
    Ref<Slider> listened_;
    SubscriptionId subscription_ = 0;
};

// Raises _onSubmit with the text when its input field is submitted (Enter).
class SubmitableTextField : public Component {
public:
    SceneEvent<std::string> _onSubmit;
    void Awake() override;
};

// The system's web browser; headless runs only note what they were asked to open.
class Browser {
public:
    explicit Browser(World& world) : world_(&world) {}
    static Browser& Of(World& world);
    // Opens the address in the system's browser when there is a window, and logs it.
    void Open(const std::string& url);
    const std::vector<std::string>& Opened() const { return opened_; }

private:
    World* world_;
    std::vector<std::string> opened_;
};

// Wires the button on its object to open _url (the scene sets the address).
class UrlButton : public Component {
public:
    std::string _url = "https://";
    void Awake() override;
    void Open();
};

// On its first frame moves its object to the first place among its siblings (drawn under them).
class AutoChildOrder : public Component {
public:
    bool _first = true;  // kept for scenes that set it; the object always goes first
    void Start() override;
};

// The pictures one control tints together.
class MultiImageTargetGraphics : public Component {
public:
    std::vector<Ref<Graphic>> _targetGraphics;
    const std::vector<Ref<Graphic>>& GetTargetGraphics() const { return _targetGraphics; }
};

// A button whose hover, press and disabled states tint every picture of the
// MultiImageTargetGraphics on its object (the button's own colours, without the multiplier).
class MultiImageButton : public Button {
public:
    void Awake() override;
    void OnDestroy() override;
    // The colour a state tints to.
    Color StateColor(SelectionState state) const;

private:
    void DoStateTransition(SelectionState state, bool instant);
    Ref<MultiImageTargetGraphics> targets_;
    bool looked_ = false;
    SubscriptionId subscription_ = 0;
};

// Hit-test filter: a point counts only while the object is active in the hierarchy.
class IgnoreUiRaycastWhenInactive : public Component {
public:
    bool IsRaycastLocationValid(Vector2 screenPoint) const;
};

// Slides its rectangle to _targetPosition or back to _startPosition at _speed per second of real
// time, landing exactly on the goal.
class UIPosition : public Component {
public:
    Vector2 _targetPosition{-1.f, 0.f};
    Vector2 _startPosition{0.f, 0.f};
    float _speed = 5.f;
    void Move(bool toTarget);
    bool Moving() const { return moving_; }

private:
    Routine Slide(Vector2 goal);
    RoutineHandle routine_{};
    bool moving_ = false;
};

// Registers the components above with their scene fields.
void RegisterMenuWidgets(World& world);

}  // namespace engine
