// The network identity of an object: its view id, the template it was built from, the
// instantiation data and who owns it, and the way its components call each other's methods on
// other machines. Objects created through the room service get theirs from the network manager
// while they are built (put the view first in the template, so the other components read the
// data from their Awake on). Objects placed in a scene carry `_sceneViewId` (1-999) in the scene
// data, the same on every machine, and belong to the host.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "net/protocol/Messages.h"
#include "net/protocol/Value.h"

namespace engine {
class World;
}

namespace game {

class NetworkView : public engine::Component {
public:
    static void Register(engine::World& world);

    std::int32_t ViewId() const;
    const net::ObjectArray& InstantiationData() const;
    const std::string& TemplateName() const;
    bool IsRoomObject() const;
    // The machine that owns the object: the creator, or the host for room objects.
    std::int32_t OwnerNumber() const;
    bool IsMine() const;
    // Bound by the network manager; false for an object nobody created through the network.
    bool IsBound() const;
    // Placed in a scene with a scene view id rather than created through the network.
    bool IsSceneView() const { return sceneView_; }

    // Calls `method` of this object's component on the receivers (host, all, others; buffered
    // calls are replayed to late joiners). With `flush`, sent at once instead of at the next send
    // tick. False when there is no room to send in (logged).
    bool RPC(const std::string& method, net::RpcTarget target, const net::ObjectArray& args = {},
             bool flush = false);

    void Awake() override;
    void OnDestroy() override;

    // Scene value: the view id of an object placed in a scene (0: none).
    std::int32_t _sceneViewId = 0;

    // Network manager side.
    void Bind(std::int32_t viewId, std::string templateName, net::ObjectArray data, bool roomObject);
    // The room service removed the object; its destruction must not be sent back.
    void MarkRemovedByNetwork() { removedByNetwork_ = true; }

private:
    void BindPending() const;

    mutable bool bound_ = false;
    mutable std::int32_t viewId_ = 0;
    mutable std::string templateName_;
    mutable net::ObjectArray data_;
    mutable bool roomObject_ = false;
    bool removedByNetwork_ = false;
    bool sceneView_ = false;
};

}  // namespace game
