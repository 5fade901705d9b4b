#include "game/network/NetworkView.h"

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"

namespace game {

void NetworkView::Register(engine::World& world) {
    world.Types().Register<NetworkView>("NetworkView");
}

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
    BindPending();
}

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
    if (removedByNetwork_ || !bound_ || GetWorld().IsQuitting()) return;
    if (NetworkManager* manager = NetworkManager::Instance(GetWorld())) manager->ForgetView(viewId_);
}

}  // namespace game
