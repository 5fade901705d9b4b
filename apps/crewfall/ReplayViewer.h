// `crewfall --replay FILE` in the window: the recorded match played back in the level online
// matches are played in (its static geometry and lights only), each character a capsule that walks where its owner's movement messages put it (and where the
// host placed it for a kill), a victim greyed and flattened; a free camera flies over it
// (W A S D to move, Q E down and up, arrows to turn, Shift faster, Space pauses).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "net/protocol/CustomTypes.h"
#include "net/protocol/Replay.h"

namespace engine {
class World;
class GameObject;
class Scene;
}  // namespace engine

namespace crewfall {

// The scene's look without its workings: every object where it stands, holding only its mesh
// renderers, lights and render settings (no colliders, scripts, network views, cameras or UI).
engine::Json StaticSceneOf(const engine::Json& scene);

struct RecordingStream;

class ReplayViewer : public engine::Component {
public:
    // Registers the viewer type and the "ReplayView" scene that holds it.
    static void Register(engine::World& world);
    // The recording the viewer plays, read as it plays (a record at a time, whatever its length).
    static void SetRecordingFile(engine::World& world, const std::string& path);

    void Start() override;
    void Update() override;

    double PlaybackTime() const { return time_; }
    std::size_t Characters() const { return characters_.size(); }

private:
    // The viewer's scene: the play scene's static copy (a bare floor when it cannot be read), the
    // free camera and the viewer.
    static void BuildScene(engine::Scene& scene);
    void Apply(const net::ReplayRecord& record);
    engine::GameObject* CharacterFor(int id);
    void MoveCamera(float dt);

    // The next record and the open file it came from.
    std::shared_ptr<RecordingStream> stream_;
    net::CustomTypeRegistry types_;
    std::size_t next_ = 0;
    double time_ = 0;
    double firstAt_ = 0;
    bool paused_ = false;
    std::uint8_t lastBot_ = 100;
    std::map<int, engine::Ref<engine::GameObject>> characters_;  // by player id
    std::map<int, int> idOfView_;
    float yaw_ = 0.f, pitch_ = 35.f;
};

}  // namespace crewfall
