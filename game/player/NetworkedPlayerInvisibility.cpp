// The crewmate's invisibility: the owner asks the host, the host grants it to every copy, and
// every copy times the duration from the host's send time, then runs the cooldown again.
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/Effects.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkView.h"
#include "game/network/RemoteCalls.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

void NetworkedPlayer::InvisibilityStep() {
    if (_type != playerType::Crewmate || _dead) return;
    if (_invisibleDuration.Running()) {
        if (_invisibleDuration.Tick()) {
            if (CharacterAvatar* avatar = _avatar.Get()) avatar->Invisible(false);
            _invisibleCooldown.Reset();
            RefreshAvatarVisibility();
        }
        return;
    }
    if (!_invisibleCooldown.Tick() || !IsOwner() || !_invisibleInput) return;
    _invisibleInput = false;
    if (NetworkView* view = View(); view && view->IsBound())
        view->RPC("RequestInvisibleAbilityServer", net::RpcTarget::MasterClient, {}, true);
}

void NetworkedPlayer::RequestInvisibleAbilityServer(const RpcInfo& info) {
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!manager || !manager->IsHost()) return;
    NetworkView* view = View();
    // Only the machine that moves this crewmate may ask for it (the sender is the server's stamp).
    if (!view || view->OwnerNumber() != info.sender) {
        GetWorld().Logger().Warningf(
            "Refused invisibility request for player {} from player {}, who does not own it", _id,
            info.sender);
        return;
    }
    if (_type != playerType::Crewmate) {
        GetWorld().Logger().Warningf(
            "Refused invisibility request for player {}: impostors cannot turn invisible", _id);
        return;
    }
    if (_dead || _invisibleCooldown.Running()) {
        GetWorld().Logger().Info("Recieved invisible request. Error, player is dead or cooldown not ready");
        return;
    }
    view->RPC("ResponseInvisibleAbilityClient", net::RpcTarget::All, {}, true);
}

void NetworkedPlayer::ResponseInvisibleAbilityClient(const RpcInfo& info) {
    if (CharacterAvatar* avatar = _avatar.Get()) avatar->Invisible(true);
    _invisibleDuration.Reset();
    // Counted from the host's send time, so every copy ends it together.
    _invisibleDuration.Tick(static_cast<float>(NetworkTime() - info.serverTime));
    if (engine::ParticleSystem* effect = _invisibleActivationEffect.Get()) effect->Play();
    if (engine::AudioSource* sound = _invisibleActivationSFX.Get()) sound->Play();
    RefreshAvatarVisibility();
    OnTurnedInvisible.Invoke();
}

}  // namespace game
