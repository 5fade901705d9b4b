// The network identity of a scene object created through the room service: its view id, the
// template it was built from, the instantiation data and who owns it. Put it first in every
// networked object template; the network manager binds it while it builds the object, so the
// other components can read the data from their Awake on.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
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

    void Awake() override;
    void OnDestroy() override;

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
};

}  // namespace game
