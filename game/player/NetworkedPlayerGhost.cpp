// A killed crewmate's way back as a ghost: at the end of the kill sequence its body goes, after
// the ghost delay its owner revives it with the buffered "GhostState" call, and every copy, also
// on machines that join later, swaps in the ghost body that only dead players see.
#include "engine/core/World.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/physics/Collider.h"
#include "game/match/LevelManager.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/NetworkView.h"
#include "game/network/RemoteCalls.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

void NetworkedPlayer::SwapGhostAvatar() {
    if (CharacterAvatar* avatar = _avatar.Get()) GetWorld().Destroy(&avatar->GetGameObject());
    _avatar.Reset();
    _skinner.Reset();
    if (_ghostAvatar.empty()) return;  // this player stays dead without a ghost
    LevelManager* level = LevelManager::Instance(GetWorld());
    if (!level) {
        GetWorld().Logger().Warning(GetGameObject().Name() +
                                    ": no match controller to time the ghost's return");
        return;
    }
    engine::Ref<NetworkedPlayer> self(this);
    level->DelayEvent(
        [self] {
            if (NetworkedPlayer* p = self.Get()) p->ReviveGhost();
        },
        _ghostControlsCooldown);
}

void NetworkedPlayer::ReviveGhost() {
    // An impostor is never killed; one voted out of a meeting comes back as a ghost as well.
    if (_type == playerType::Imposter && !_dead) return;
    GetGameObject().SetActive(true);
    if (!IsOwner()) return;
    LevelManager* level = LevelManager::Instance(GetWorld());
    if (!(level && level->GameOver()) && !_spawnedBot) {
        if (engine::CharacterLocomotion* loco = _locomotion.Get()) {
            loco->SetEnabled(true);
            if (loco->IsStateActive("DeathStart")) loco->DisableState("DeathStart");
        }
        RestoreSpeed();
    }
    NetworkView* view = View();
    if (view && view->IsBound()) {
        view->RPC("GhostState", net::RpcTarget::AllBuffered, {}, false);
        BroadCastPosition();
        if (RoomSession* manager = RoomSession::Of(GetWorld())) manager->Flush();
    } else {
        // Offline there is nobody to tell: the ghost comes back here.
        GhostState(RpcInfo{});
    }
}

void NetworkedPlayer::GhostState(const RpcInfo&) {
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (manager && !manager->LocalPlayer()) {
        // A later arrival replays the buffered call before it has a player of its own.
        LevelManager* level = LevelManager::Instance(GetWorld());
        if (!level || spawnSubscription_ != 0) return;
        spawnSource_ = level;
        spawnSubscription_ = level->OnPlayerSpawned.Add([this](engine::GameObject&) {
            if (auto* l = dynamic_cast<LevelManager*>(spawnSource_.Get()))
                l->OnPlayerSpawned.Remove(spawnSubscription_);
            spawnSubscription_ = 0;
            BecomeGhost();
        });
        return;
    }
    BecomeGhost();
}

void NetworkedPlayer::BecomeGhost() {
    engine::World& world = GetWorld();
    if (!_ghost) {
        _dead = true;
        _ghost = true;
        if (CharacterAvatar* old = _avatar.Get()) world.Destroy(&old->GetGameObject());
        engine::Transform& root = GetTransform();
        _avatar = CharacterAvatar::Create(world, _ghostAvatar, root.Position(), root.Rotation());
        _skinner.Reset();
        if (CharacterAvatar* ghost = _avatar.Get()) {
            if (IsLocalPlayer()) {
                ghost->GetTransform().SetParent(&root, true);
                ghost->GetTransform().SetPositionAndRotation(
                    root.Position() + engine::Up() * _avatarVerticalOffset, root.Rotation());
            }
            ghost->GetGameObject().SetName(GetGameObject().Name() + " Avatar");
            _skinner = ghost->GetComponentInChildren<PlayerSkinner>(true);
            if (PlayerSkinner* skinner = _skinner.Get()) {
                skinner->Customize(_color, _hat);
                if (IsOwner() && !_spawnedBot) skinner->RegisterCameraEvents();
            }
        }
    }
    RoomSession* manager = RoomSession::Of(world);
    const NetworkedPlayerBase* local = manager ? manager->LocalPlayer() : nullptr;
    if (local && local->Dead()) {
        // The local ghost now sees the other dead.
        for (NetworkedPlayerBase* other : manager->PlayerInstances())
            if (auto* p = dynamic_cast<NetworkedPlayer*>(other); p && p->Dead()) {
                p->RefreshAvatarVisibility();
                p->RefreshMinimapIcon();
            }
        if (IsOwner()) {
            // Ghosts pass through the barriers only they may cross.
            for (engine::GameObject* barrier : world.FindGameObjectsWithTag("Ghostly")) {
                std::vector<engine::Collider*> colliders;
                barrier->GetComponentsInChildren<engine::Collider>(colliders, true);
                for (engine::Collider* c : colliders)
                    if (&c->GetGameObject() == barrier) c->SetEnabled(false);
            }
            if (engine::Collider* c = _collider.Get()) {
                c->SetEnabled(true);
                c->GetGameObject().SetLayer(0);
            }
        }
    }
    RefreshAvatarVisibility();
    RefreshMinimapIcon();
}

}  // namespace game
