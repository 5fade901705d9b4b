// Doors of the station: a pivot that swings about its vertical axis (Door) or slides between two
// local positions (SlidingDoor), one frame's step at a time, with open and close sounds. A
// request in the opposite direction reverses a moving door at once from where it is.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {
class AudioSource;
class World;
}  // namespace engine

namespace game {

class BaseDoor : public engine::Component {
public:
    enum class state { Closed = 0, Open = 1, Closing = 2, Opening = 3 };

    engine::Ref<engine::Transform> _pivot;
    engine::AudioClipPtr _openAudio;
    engine::AudioClipPtr _closeAudio;
    bool _playCloseAudioLast = false;
    float _openSpeed = 2.f;
    state _state = state::Closed;
    engine::Ref<engine::AudioSource> _player;
    // The door blocks the way: on its first frame a box collider is added to the
    // pivot's first child (the panel) when it has none, sized by the panel's scale.
    bool _addPanelCollider = true;

    void Awake() override;
    void Start() override;
    // Opening is accepted while Closed or Closing, closing while Open or Opening.
    void Open(bool open);
    void PlayerAudio(bool open);
    state State() const { return _state; }

protected:
    virtual void FirstFrame() {}
    // One frame's step towards the open or closed pose; true on arrival.
    virtual bool OpeningRoutine(bool open) { return true; }
    float FrameTime() const;

private:
    engine::Routine Move(bool open);
    void AddPanelCollider();
};

class Door : public BaseDoor {
public:
    int _closedAngle = 0;
    int _openAngle = 160;

    float Angle() const { return angle_; }

protected:
    void FirstFrame() override;
    bool OpeningRoutine(bool open) override;

private:
    // The pivot's angle as the door turned it, unwrapped: a door from 0 to 200 turns the long
    // way round, as its angles say, never the short way through 360.
    float angle_ = 0.f;
};

class SlidingDoor : public BaseDoor {
public:
    engine::Vector3 _closedPosition{0.f, 0.f, 0.f};
    engine::Vector3 _openPosition{0.f, 1.f, 0.f};

protected:
    void FirstFrame() override;
    bool OpeningRoutine(bool open) override;
};

void RegisterDoorTypes(engine::World& world);

}  // namespace game
