// Small components that record what the world called on them, shared by the core tests.
#pragma once

#include <string>
#include <vector>

#include "engine/core/World.h"

namespace coretest {

// Every hook appends "<name>.<Hook>" to a shared journal.
class Recorder : public engine::Component {
public:
    std::vector<std::string>* journal = nullptr;
    std::string tag = "r";
    int updates = 0, fixedUpdates = 0, lateUpdates = 0;

    void Note(const char* hook) {
        if (journal) journal->push_back(tag + "." + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void LateUpdate() override { ++lateUpdates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// A designer-facing component: fields set from data and methods scene events call.
class Door : public engine::Component {
public:
    float _speed = 1.f;
    int _count = 0;
    std::string _label;
    engine::Vector3 _offset{0.f};
    engine::Ref<engine::GameObject> _target;
    engine::Ref<Door> _partner;
    engine::SceneEvent<> _onOpen;
    bool opened = false;
    float lastValue = 0.f;

    void Open() {
        opened = true;
        _onOpen.Invoke();
    }
    void SetValue(float v) { lastValue = v; }

    static void Register(engine::TypeRegistry& types) {
        types.Register<Door>("Door")
            .Field("_speed", &Door::_speed)
            .Field("_count", &Door::_count)
            .Field("_label", &Door::_label)
            .Field("_offset", &Door::_offset)
            .Field("_target", &Door::_target)
            .Field("_partner", &Door::_partner)
            .Field("_onOpen", &Door::_onOpen)
            .Method("Open", &Door::Open)
            .Method("SetValue", &Door::SetValue);
    }
};

// Options for a world that reads and writes only inside a temporary folder.
engine::WorldOptions TempWorldOptions(const std::string& name);

}  // namespace coretest
