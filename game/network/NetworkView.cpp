/*
 * Gives an object its network identity from one of two sources: the record the network manager
 * holds out while it builds the object, or the scene view id, taken in Awake. The getters bind on
 * demand, so another component may ask before this one has woken. Once bound, the view sends calls
 * through the manager's client and asks it about ownership. On destruction it tells the manager,
 * unless the removal came from the network or the world is quitting.
 */
#include "game/network/NetworkView.h"

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"
#include "net/protocol/ViewIds.h"

namespace game {

void NetworkView::Register(engine::World& world) {
    world.Types().Register<NetworkView>("NetworkView").Field("_sceneViewId", &NetworkView::_sceneViewId);
}

// Const with mutable fields because the getters call it. The first binding stays: without the
// early return, a later call could pick up the record of another object being built. With no
// record the view stays unbound and the next call tries again.
void NetworkView::BindPending() const {
    if (bound_) return;
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    const NetworkManager::PendingView* pending = manager ? manager->Pending() : nullptr;
    if (!pending) return;
    bound_ = true;
    viewId_ = pending->viewId;
    templateName_ = pending->templateName;
    data_ = pending->data;
    roomObject_ = pending->roomObject;
}

void NetworkView::Awake() {
    // The manager's record goes first, so an object created through the network ignores any scene
    // id in its template.
    BindPending();
    if (bound_ || _sceneViewId == 0) return;
    engine::World& world = GetWorld();
    // An id of 12 binds, while 1200 is logged and leaves the view unbound, so RPC returns false
    // and OwnerNumber gives 0.
    if (!net::IsSceneView(_sceneViewId)) {
        world.Logger().Errorf("'{}' has scene view id {}, outside the scene range 1-{}; it has no network identity",
                              GetGameObject().Name(), _sceneViewId, net::kMaxSceneViewId);
        return;
    }
    bound_ = true;
    sceneView_ = true;
    viewId_ = _sceneViewId;
    roomObject_ = true;
    if (NetworkManager* manager = NetworkManager::Instance(world)) manager->RegisterSceneView(*this);
}

bool NetworkView::RPC(const std::string& method, net::RpcTarget target, const net::ObjectArray& args,
                      bool flush) {
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    // IsBound also performs a pending binding, which is why viewId_ can be read directly for the
    // send below.
    if (!manager || !IsBound() || !manager->Client().InRoom()) {
        GetWorld().Logger().Warningf("Cannot call {} on view {} of '{}': not in a room", method, viewId_,
                                     GetGameObject().Name());
        return false;
    }
    bool sent = manager->Client().Rpc(viewId_, method, target, args);
    if (sent && flush) manager->Client().Flush();
    return sent;
}

// Replaces whatever identity was there; from then on BindPending does nothing.
void NetworkView::Bind(std::int32_t viewId, std::string templateName, net::ObjectArray data,
                       bool roomObject) {
    bound_ = true;
    viewId_ = viewId;
    templateName_ = std::move(templateName);
    data_ = std::move(data);
    roomObject_ = roomObject;
}

std::int32_t NetworkView::ViewId() const {
    BindPending();
    return viewId_;
}

const net::ObjectArray& NetworkView::InstantiationData() const {
    BindPending();
    return data_;
}

const std::string& NetworkView::TemplateName() const {
    BindPending();
    return templateName_;
}

bool NetworkView::IsRoomObject() const {
    BindPending();
    return roomObject_;
}

bool NetworkView::IsBound() const {
    BindPending();
    return bound_;
}

// Asked of the client each time instead of being stored, since the host can change; 0 without a
// manager or a binding.
std::int32_t NetworkView::OwnerNumber() const {
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    return manager && IsBound() ? manager->Client().OwnerOf(ViewId()) : 0;
}

bool NetworkView::IsMine() const {
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    return manager && IsBound() && manager->Client().IsMine(ViewId());
}

void NetworkView::OnDestroy() {
    // An object of ours that goes with its scene is gone for everybody, so late joiners are
    // not sent it again.
    // A machine that is shutting down leaves the room with its objects as they are: the room's
    // own (the bots) pass to the new host.
    if (!bound_) return;
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    if (!manager) return;
    // A scene view only leaves the manager's table and never reaches ForgetView.
    if (sceneView_) {
        manager->UnregisterSceneView(*this);
        return;
    }
    if (removedByNetwork_ || GetWorld().IsQuitting()) return;
    manager->ForgetView(viewId_);
}

}  // namespace game
