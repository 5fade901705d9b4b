// The network objects of this machine and the remote calls on them: every view with a network id
// (a scene object's, ids 1-999, or one the room created), the objects made or removed over the
// network, and calls that arrive before their view exists here (a scene still loading, a player
// not created yet), held and delivered in order once it does. One per online machine: the network
// manager keeps it and registers it in the world's registry while it lives.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "net/client/ClientTypes.h"

namespace engine {
class GameObject;
class Scene;
class World;
}  // namespace engine
namespace net {
class RoomClient;
}

namespace game {

class NetworkView;

class ViewReplication {
public:
    static constexpr double kHeldCallSeconds = 30.0;
    static constexpr std::size_t kMaxHeldCalls = 4096;

    // The binding of the object being built (read by NetworkView::Awake).
    struct PendingView {
        std::int32_t viewId = 0;
        std::string templateName;
        net::ObjectArray data;
        bool roomObject = false;
    };

    ViewReplication() = default;
    ViewReplication(const ViewReplication&) = delete;
    ViewReplication& operator=(const ViewReplication&) = delete;

    // The machine's room client and clock (seconds), before anything else is asked.
    void Bind(engine::World& world, net::RoomClient& client, std::function<double()> clock);
    // The online machine's replication; none offline.
    static ViewReplication* Of(engine::World& world);

    // ---- views ----
    // A second live scene view with the same id is a load error naming both objects.
    void RegisterSceneView(NetworkView& view);
    void UnregisterSceneView(NetworkView& view);
    NetworkView* FindView(std::int32_t viewId) const;
    // A view that goes: the room forgets it too when it is ours.
    void ForgetView(std::int32_t viewId);
    const std::map<std::int32_t, engine::Ref<NetworkView>>& Views() const { return views_; }
    // Every view loses its network identity here (our teardown; the room keeps its objects).
    void ReleaseAll();
    // After a rejoin the scene loads again from the room: only the scene's own views stay known.
    void KeepSceneViewsOnly();

    // ---- network objects ----
    // Asks the room to create a template and builds it here at once (none, logged, when there is
    // no such template or no room).
    engine::GameObject* Instantiate(const std::string& templateName, const engine::Vector3& position,
                                    const engine::Quaternion& rotation, const net::ObjectArray& data,
                                    bool roomObject, std::int32_t creator);
    // Builds an object the room created, bound to its view id.
    engine::GameObject* Build(const net::NetworkObject& object);
    // The room removed an object.
    void RemoveObject(std::int32_t viewId);
    const PendingView* Pending() const { return pending_ ? &*pending_ : nullptr; }

    // ---- remote calls ----
    // Dispatched to the component of the view's object that declares the method, or held.
    void OnRpc(const net::ReceivedRpc& call);
    // Held calls whose view exists now go first, in arrival order; those held too long are
    // dropped (logged).
    void DeliverHeldCalls();
    std::size_t HeldCalls() const { return held_.size(); }
    // Calls held for another room's views mean nothing in a new one.
    void ForgetHeldCalls() { held_.clear(); }
    // Host: forgets the room's buffered calls on the scene views (of one scene, or all).
    void ClearSceneViewCalls(const engine::Scene* scene = nullptr);

private:
    struct HeldCall {
        net::ReceivedRpc call;
        double heldAt = 0;
    };
    void Deliver(NetworkView& view, const net::ReceivedRpc& call);

    engine::World* world_ = nullptr;
    net::RoomClient* client_ = nullptr;
    std::function<double()> clock_;
    std::map<std::int32_t, engine::Ref<NetworkView>> views_;
    std::deque<HeldCall> held_;
    std::optional<PendingView> pending_;
};

}  // namespace game
