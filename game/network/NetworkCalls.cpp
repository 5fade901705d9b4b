// Remote calls on components and the views of scene objects.
#include "engine/core/World.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/RemoteCalls.h"
#include "game/network/SpawnAuthority.h"

namespace game {

void NetworkManager::RegisterSceneView(NetworkView& view) {
    const std::int32_t id = view.ViewId();
    auto it = views_.find(id);
    if (it != views_.end() && it->second && it->second.Get() != &view) {
        GetWorld().Logger().Errorf("Scene view id {} is used twice: by '{}' and by '{}'; the second has no network identity",
                                   id, it->second->GetGameObject().Name(), view.GetGameObject().Name());
        return;
    }
    views_[id] = &view;
}

void NetworkManager::UnregisterSceneView(NetworkView& view) {
    auto it = views_.find(view.ViewId());
    if (it != views_.end() && (it->second.Get() == &view || !it->second)) views_.erase(it);
}

void NetworkManager::OnSceneLoaded(engine::Scene& scene) {
    if (SpawnAuthority* spawns = SpawnAuthority::Of(GetWorld())) spawns->OnSceneLoaded();
    if (rebuildRoomObjects_) {
        rebuildRoomObjects_ = false;
        for (const auto& [id, object] : client_->Objects())
            if (!client_->IsMine(id) && !views_.contains(id)) OnRemoteInstantiate(object);
    }
    // Calls the room still buffers on these ids were made in an earlier scene (the last match's
    // hiding spots and task stations): the host drops them before this scene makes its own.
    if (!client_->IsHost()) return;
    for (const auto& [id, view] : views_)
        if (view && view->IsSceneView() && view->GetGameObject().GetScene() == &scene) client_->RemoveRpcs(id);
}

void NetworkManager::ClearSceneViewCalls() {
    if (!client_->IsHost()) return;
    for (const auto& [id, view] : views_)
        if (view && view->IsSceneView()) client_->RemoveRpcs(id);
}

void NetworkManager::OnRpc(const net::ReceivedRpc& call) {
    NetworkView* view = FindView(call.viewId);
    if (!view) {
        if (heldCalls_.size() >= kMaxHeldCalls) {
            const net::ReceivedRpc& old = heldCalls_.front().call;
            GetWorld().Logger().Warningf("Dropped call {} on view {} from player {}: too many calls wait for views",
                                         old.method, old.viewId, old.sender);
            heldCalls_.pop_front();
        }
        heldCalls_.push_back({call, Now()});
        return;
    }
    // Calls that waited for this view come first.
    if (!heldCalls_.empty()) DeliverHeldCalls();
    Deliver(*view, call);
}

void NetworkManager::DeliverHeldCalls() {
    const double now = Now();
    std::deque<HeldCall> waiting;
    std::deque<HeldCall> remaining;
    waiting.swap(heldCalls_);
    for (HeldCall& held : waiting) {
        if (NetworkView* view = FindView(held.call.viewId)) {
            Deliver(*view, held.call);
        } else if (now - held.heldAt > kHeldCallSeconds) {
            GetWorld().Logger().Warningf("Dropped call {} on view {} from player {}: no such view",
                                         held.call.method, held.call.viewId, held.call.sender);
        } else {
            remaining.push_back(std::move(held));
        }
    }
    // Calls held while these were delivered wait behind them.
    for (HeldCall& held : heldCalls_) remaining.push_back(std::move(held));
    heldCalls_.swap(remaining);
}

void NetworkManager::Deliver(NetworkView& view, const net::ReceivedRpc& call) {
    RpcInfo info{call.sender, call.serverTime, call.viewId};
    engine::World& world = GetWorld();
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

}  // namespace game
