// Network objects and the remote calls on them: see ViewReplication.h.
#include "game/network/ViewReplication.h"

#include "engine/core/World.h"
#include "game/network/NetworkView.h"
#include "game/network/RemoteCalls.h"
#include "net/client/RoomClient.h"

namespace game {

namespace {
net::Vector3 ToNet(const engine::Vector3& v) {
    return {v.x, v.y, v.z};
}
net::Quaternion ToNet(const engine::Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
engine::Vector3 FromNet(const net::Vector3& v) {
    return {v.x, v.y, v.z};
}
// The engine's constructor takes w first while the wire type lists it last, so the identity
// arrives as (0, 0, 0, 1) and becomes {1, 0, 0, 0}.
engine::Quaternion FromNet(const net::Quaternion& q) {
    return engine::Quaternion{q.w, q.x, q.y, q.z};
}
}  // namespace

// Keeps bare pointers, so the world and the client must outlive their use here. Methods below use
// world_ and clock_ without a check, so this has to run first.
void ViewReplication::Bind(engine::World& world, net::RoomClient& client, std::function<double()> clock) {
    world_ = &world;
    client_ = &client;
    clock_ = std::move(clock);
}

ViewReplication* ViewReplication::Of(engine::World& world) {
    return world.Registry().Get<ViewReplication>();
}

// ---- views ----

void ViewReplication::RegisterSceneView(NetworkView& view) {
    const std::int32_t id = view.ViewId();
    auto it = views_.find(id);
    // The first live view keeps the id. The same view registering again, or an entry whose view is
    // gone, is no clash and falls through to the assignment.
    if (it != views_.end() && it->second && it->second.Get() != &view) {
        world_->Logger().Errorf("Scene view id {} is used twice: by '{}' and by '{}'; the second has no network identity",
                                id, it->second->GetGameObject().Name(), view.GetGameObject().Name());
        return;
    }
    views_[id] = &view;
}

void ViewReplication::UnregisterSceneView(NetworkView& view) {
    auto it = views_.find(view.ViewId());
    // A view refused as a duplicate carries the same id; comparing the pointers keeps it from
    // erasing the entry of the live view that holds the id.
    if (it != views_.end() && (it->second.Get() == &view || !it->second)) views_.erase(it);
}

NetworkView* ViewReplication::FindView(std::int32_t viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second.Get();
}

void ViewReplication::ForgetView(std::int32_t viewId) {
    auto it = views_.find(viewId);
    if (it == views_.end()) return;
    // The room is told only while we are in it and own the object; the local entry goes in any
    // case.
    if (client_ && client_->InRoom() && client_->IsMine(viewId)) client_->Destroy(viewId);
    views_.erase(it);
}

void ViewReplication::ReleaseAll() {
    for (auto& [id, view] : views_)
        if (NetworkView* v = view.Get()) v->MarkRemovedByNetwork();
}

void ViewReplication::KeepSceneViewsOnly() {
    ReleaseAll();
    std::erase_if(views_, [](const auto& entry) {
        const NetworkView* v = entry.second.Get();
        return !v || !v->IsSceneView();
    });
}

// ---- network objects ----

engine::GameObject* ViewReplication::Instantiate(const std::string& templateName, const engine::Vector3& position,
                                                 const engine::Quaternion& rotation, const net::ObjectArray& data,
                                                 bool roomObject, std::int32_t creator) {
    engine::World& world = *world_;
    // Tested before the room is asked, so a wrong name does not leave the room holding an object
    // this machine cannot build.
    if (!world.Templates().Has(templateName)) {
        world.Logger().Error("Cannot create '" + templateName + "' over the network: there is no such template");
        return nullptr;
    }
    std::int32_t viewId = client_->Instantiate(templateName, ToNet(position), ToNet(rotation), 0, data, roomObject);
    if (viewId == 0) {
        world.Logger().Error("Cannot create '" + templateName + "' over the network: not in a room");
        return nullptr;
    }
    // The record repeats what was just sent, so our own object goes through the same Build as one
    // that comes from the room.
    net::NetworkObject object;
    object.viewId = viewId;
    object.templateName = templateName;
    object.position = ToNet(position);
    object.rotation = ToNet(rotation);
    object.data = data;
    object.roomObject = roomObject;
    object.creator = creator;
    return Build(object);
}

engine::GameObject* ViewReplication::Build(const net::NetworkObject& object) {
    engine::World& world = *world_;
    // Has to be set before the world builds the object, because the view's Awake reads the binding
    // through Pending(). It is cleared straight after, also when the build failed, so a view that
    // wakes later does not pick up this id.
    pending_ = PendingView{object.viewId, object.templateName, object.data, object.roomObject};
    engine::GameObject* go = world.Instantiate(object.templateName, FromNet(object.position), FromNet(object.rotation));
    pending_.reset();
    if (!go) return nullptr;
    NetworkView* view = go->GetComponent<NetworkView>();
    if (!view) {
        world.Logger().Warning("Template '" + object.templateName +
                               "' has no NetworkView; one was added after its creation");
        view = go->AddComponent<NetworkView>();
    }
    // A view added just above came too late for the pending binding, so this call is what gives it
    // its id.
    view->Bind(object.viewId, object.templateName, object.data, object.roomObject);
    views_[object.viewId] = view;
    return go;
}

void ViewReplication::RemoveObject(std::int32_t viewId) {
    auto it = views_.find(viewId);
    if (it == views_.end()) return;
    if (NetworkView* view = it->second.Get()) {
        view->MarkRemovedByNetwork();
        world_->Destroy(&view->GetGameObject());
    }
    views_.erase(it);
}

// ---- remote calls ----

void ViewReplication::OnRpc(const net::ReceivedRpc& call) {
    NetworkView* view = FindView(call.viewId);
    if (!view) {
        // With 4096 calls waiting, the next one pushes out the oldest. The log line comes before
        // pop_front because `old` refers into the queue.
        if (held_.size() >= kMaxHeldCalls) {
            const net::ReceivedRpc& old = held_.front().call;
            world_->Logger().Warningf("Dropped call {} on view {} from player {}: too many calls wait for views",
                                      old.method, old.viewId, old.sender);
            held_.pop_front();
        }
        held_.push_back({call, clock_()});
        return;
    }
    // Calls that waited for this view come first.
    if (!held_.empty()) DeliverHeldCalls();
    Deliver(*view, call);
}

void ViewReplication::DeliverHeldCalls() {
    const double now = clock_();
    std::deque<HeldCall> waiting;
    std::deque<HeldCall> remaining;
    // The queue is emptied into a local first: a delivered call may lead back to OnRpc, which
    // pushes to held_ and would otherwise change the deque being walked.
    waiting.swap(held_);
    for (HeldCall& held : waiting) {
        // The view is looked up before the age is tested, so a late call still goes through once
        // its view exists. Without a view, a call held at 100 s is kept by a pass at 130 s and
        // dropped by one at 131 s.
        if (NetworkView* view = FindView(held.call.viewId)) {
            Deliver(*view, held.call);
        } else if (now - held.heldAt > kHeldCallSeconds) {
            world_->Logger().Warningf("Dropped call {} on view {} from player {}: no such view", held.call.method,
                                      held.call.viewId, held.call.sender);
        } else {
            remaining.push_back(std::move(held));
        }
    }
    // Calls held while these were delivered wait behind them.
    for (HeldCall& held : held_) remaining.push_back(std::move(held));
    // The front stays the oldest call, which the overflow drop in OnRpc counts on.
    held_.swap(remaining);
}

void ViewReplication::Deliver(NetworkView& view, const net::ReceivedRpc& call) {
    RpcInfo info{call.sender, call.serverTime, call.viewId};
    engine::World& world = *world_;
    // A call that fails here is logged and gone, not held again: waiting helps against a missing
    // view, not against a missing method or wrong arguments.
    switch (RemoteCallTable::Of(world).Dispatch(view.GetGameObject(), call.method, call.args, info)) {
        case RemoteCallTable::Outcome::Delivered:
            break;
        case RemoteCallTable::Outcome::NoSuchMethod:
            world.Logger().Warningf("Dropped call {} on view {} from player {}: '{}' has no such method", call.method,
                                    call.viewId, call.sender, view.GetGameObject().Name());
            break;
        case RemoteCallTable::Outcome::BadArguments:
            world.Logger().Warningf("Dropped call {} on view {} from player {}: arguments of the wrong shape",
                                    call.method, call.viewId, call.sender);
            break;
    }
}

void ViewReplication::ClearSceneViewCalls(const engine::Scene* scene) {
    if (!client_ || !client_->IsHost()) return;
    // Entries whose view has died are skipped; a null scene matches the scene views of all scenes.
    for (const auto& [id, view] : views_)
        if (view && view->IsSceneView() && (!scene || view->GetGameObject().GetScene() == scene))
            client_->RemoveRpcs(id);
}

}  // namespace game
