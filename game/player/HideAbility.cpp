// The crewmate's hide step: the hide press asks the scene's coordinator for the spot the player
// stands at (online the host decides; in the campaign the coordinator hands it over at once), the
// answer puts the player in or leaves it out, and the press while hidden takes it out again. The
// moving in and out is the locomotion kit's hide ability (game/hiding's Teleport), found on the
// character as its IHideAbility.
#include <limits>

#include "engine/core/World.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

void NetworkedPlayer::InitHideAbility() {
    if (_hideAbility) return;
    if (engine::CharacterLocomotion* loco = _locomotion.Get())
        for (engine::CharacterAbility* ability : loco->Abilities())
            if (dynamic_cast<IHideAbility*>(ability)) {
                _hideAbility = ability;
                break;
            }
    // Only the owner moves the character, so only its ability acts.
    if (!IsOwner())
        if (auto* hide = _hideAbility.Get()) hide->SetEnabled(false);
}

void NetworkedPlayer::HideStep() {
    if (!IsOwner() || _dead || !_hideInput) return;
    _hideInput = false;
    engine::CharacterAbility* ability = _hideAbility.Get();
    if (ability && ability->IsActive()) {
        ability->StopAbility();
        RefreshAvatarVisibility();
        return;
    }
    engine::Component* spot = _hidingSpotTrigger.Get();
    // A second press while the host has not answered would only be dropped; the place the
    // player asked from stays the one it goes back to on a refusal.
    if (!spot || _requestingHide) return;
    IHideCoordinator* coordinator = GetWorld().Provider<IHideCoordinator>("IHideCoordinator");
    if (!coordinator) return;
    _hideSpotRejected = true;
    _requestingHide = true;
    _hidingRequestPosition = GetTransform().Position();
    coordinator->RequestHideInSpot(*spot, *this);
}

void NetworkedPlayer::SetHideSpotTrigger(engine::Component* spot) {
    if (_requestingHide) return;
    _hidingSpotTrigger.Reset(spot);
}

void NetworkedPlayer::ConfirmHide(bool available, engine::Component& spot) {
    _hideSpotRejected = !available;
    _requestingHide = false;
    _hiden = available;
    // Only the owner knows where it asked from; the copies follow its movement.
    if (IsOwner()) SetPosition(_hidingRequestPosition);
    if (_hideInputCallback) {
        HideAnswer answer = std::move(_hideInputCallback);
        AiController* requester = _aiRequester;
        _hideInputCallback = nullptr;
        _aiRequester = nullptr;
        answer(requester, available);
    }
    if (!available) return;
    if (!IsOwner()) {
        // The host sent the player into the spot: the jump in is its own grant, and so is the
        // way back out to where the player stood.
        const double now = NetworkTime();
        hideReturn_ = acceptance_.Position();
        if (const auto* inside = dynamic_cast<const IHidingSpot*>(&spot))
            acceptance_.Allow(MovementAcceptance::Grant::Place, inside->GetTeleportPoint(), now,
                              now + MovementAcceptance::GRANT_SECONDS);
        acceptance_.Allow(MovementAcceptance::Grant::Return, hideReturn_, now, std::numeric_limits<double>::infinity());
    }
    if (IsOwner()) {
        _hidingSpotTrigger.Reset(&spot);
        if (engine::CharacterLocomotion* loco = _locomotion.Get()) loco->SetManualMove(false);
        StartRoutine(StartHideAbilityNextFrame());
    }
    RefreshAvatarVisibility();
}

engine::Routine NetworkedPlayer::StartHideAbilityNextFrame() {
    co_await engine::NextFrame{};
    if (auto* hide = _hideAbility.Get()) hide->StartAbility();
}

void NetworkedPlayer::ExitHidingSpot() {
    const bool wasHidden = _hiden;
    _hiden = false;
    _hideSpotRejected = true;
    RefreshAvatarVisibility();
    if (IsOwner()) {
        BroadCastPosition();
    } else if (wasHidden) {
        const double now = NetworkTime();
        acceptance_.Allow(MovementAcceptance::Grant::Return, hideReturn_, now,
                          now + MovementAcceptance::GRANT_SECONDS);
    }
}

}  // namespace game
