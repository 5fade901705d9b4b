// What a player's copy does with the facts the room replicates: the hidden flag shows or hides
// its body at once, and a death the room knows about becomes this machine's dead state.
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

void NetworkedPlayer::OnReplicatedHiding(bool hidden) {
    RefreshHidenState(hidden);
}

void NetworkedPlayer::OnReplicatedDeath(bool firstFrame) {
    // A player dead before this machine made its copy (a late joiner) simply is dead.
    if (firstFrame) {
        ShowDeadState();
        return;
    }
    // The host sets "De" just before it announces the kill; the kill sequence plays the death.
    // Only if no kill arrives does the copy take the dead state on its own.
    if (_awaitingKill) return;
    _awaitingKill = true;
    StartRoutine(AwaitKillRoutine());
}

engine::Routine NetworkedPlayer::AwaitKillRoutine() {
    co_await engine::RealSeconds{kKillGraceSeconds};
    _awaitingKill = false;
    if (!_dead && _stats && _stats->GetDead()) ShowDeadState();
}

void NetworkedPlayer::ShowDeadState() {
    if (_dead) return;
    if (auto* c = _collider.Get()) c->SetEnabled(false);
    MarkDead();
    RefreshMinimapIcon();
    RefreshAvatarVisibility();
}

}  // namespace game
