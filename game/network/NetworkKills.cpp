// Kill arbitration: the killer's owner asks (event 4), the host checks the request against its
// own copies and announces the kill to all (event 5) or, for a swing into a hiding spot, tells
// the killer's owner its cooldown restarts (event 6). Every machine then plays the kill with both
// characters at the host's positions.
#include <cmath>

#include "engine/core/World.h"
#include "game/network/KillArbitration.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"

namespace game {

namespace {
net::Vector3 Wire(const engine::Vector3& v) {
    return {v.x, v.y, v.z};
}
engine::Vector3 Game(const net::Vector3& v) {
    return {v.x, v.y, v.z};
}
bool Finite(const engine::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
IKillParticipant* Participant(NetworkedPlayerBase* player) {
    return dynamic_cast<IKillParticipant*>(player);
}
}  // namespace

net::Value KillResponse::ToPayload() const {
    return net::Value(net::ObjectArray{net::Value(killer), net::Value(target), net::Value(timestamp),
                                       net::Value(Wire(killerPos)), net::Value(killerRot),
                                       net::Value(Wire(targetPos))});
}

std::optional<KillResponse> KillResponse::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = payload.TryGet<net::ObjectArray>();
    if (!a || a->size() != 6) return std::nullopt;
    const auto* killer = (*a)[0].TryGet<std::uint8_t>();
    const auto* target = (*a)[1].TryGet<std::uint8_t>();
    const auto* time = (*a)[2].TryGet<double>();
    const auto* killerPos = (*a)[3].TryGet<net::Vector3>();
    const auto* killerRot = (*a)[4].TryGet<float>();
    const auto* targetPos = (*a)[5].TryGet<net::Vector3>();
    if (!killer || !target || !time || !killerPos || !killerRot || !targetPos) return std::nullopt;
    KillResponse r{*killer, *target, *time, Game(*killerPos), *killerRot, Game(*targetPos)};
    if (!std::isfinite(r.timestamp) || !std::isfinite(r.killerRot) || !Finite(r.killerPos) ||
        !Finite(r.targetPos))
        return std::nullopt;
    return r;
}

net::Value FailedKill::ToPayload() const {
    return net::Value(net::ObjectArray{net::Value(resetCooldown), net::Value(timestamp)});
}

std::optional<FailedKill> FailedKill::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = payload.TryGet<net::ObjectArray>();
    if (!a || a->size() != 2) return std::nullopt;
    const bool* reset = (*a)[0].TryGet<bool>();
    const double* time = (*a)[1].TryGet<double>();
    if (!reset || !time || !std::isfinite(*time)) return std::nullopt;
    return FailedKill{*reset, *time};
}

// ---- the killer's owner ----

void NetworkManager::RequestPlayerKill(NetworkedPlayerBase& killer) {
    GetWorld().Logger().Info("Requesting kill to server");
    net::RaiseEventOptions options;
    options.receivers = net::ReceiverGroup::MasterClient;
    RaiseEvent(NetworkEvents::KillPlayerRequest, net::Value(killer.Id()), options);
    client_->Flush();
}

// ---- the host ----

void NetworkManager::KillPlayerRequest(std::uint8_t killerId, std::int32_t sender) {
    if (!client_->IsHost()) return;
    engine::Log& log = GetWorld().Logger();
    NetworkedPlayerBase* killer = GetPlayerById(killerId);
    if (!killer) return;
    // Only the machine that moves the killer may swing with it: the player's own device, or the
    // host for a bot. The sender is the server's stamp, never a number a client wrote.
    NetworkView* view = killer->View();
    const std::int32_t owner = view && view->IsBound() ? view->OwnerNumber() : LocalNumber();
    if (owner != sender) {
        log.Warningf("Refused kill request for player {} from player {}, who does not own it", killerId,
                     sender);
        return;
    }
    if (killer->Type() != playerType::Imposter) return;
    IKillParticipant* arbiterView = Participant(killer);
    if (!arbiterView) {
        log.Warningf("Player {} cannot take part in kills; its request is dropped", killerId);
        return;
    }
    if (arbiterView->AttackCoolingDown()) return;

    bool hitVent = false;
    NetworkedPlayerBase* target = arbiterView->KillTarget(hitVent);
    if (target && target->Type() == playerType::Crewmate) {
        NetworkedPlayerStats* victimStats = target->Stats();
        // Two impostors on one crewmate in one frame: the second finds the flag already set.
        if (victimStats && victimStats->GetDead()) return;
        IKillParticipant* victim = Participant(target);
        if (!victim) return;
        if (victimStats) {
            victimStats->SetDead(true);
            victimStats->Update();
        }
        if (NetworkedPlayerStats* killerStats = killer->Stats()) {
            killerStats->AddScore();
            killerStats->Update();
        }
        // The host's copy runs from now on, so a second swing sent before the announcement
        // comes back finds it running; the announcement restarts it again on every machine.
        arbiterView->RestartAttackCooldown(0.f);
        log.Info("Proceding to kill player globally: " + std::to_string(target->Id()) +
                 " invisible: " + (victim->KillInvisible() ? "True" : "False"));
        KillResponse response{killer->Id(),           target->Id(),
                              client_->ServerTime(),  arbiterView->KillPosition(),
                              arbiterView->KillYaw(), victim->KillPosition()};
        net::RaiseEventOptions options;
        options.receivers = net::ReceiverGroup::All;
        RaiseEvent(NetworkEvents::KillPlayerResponse, response.ToPayload(), options);
        client_->Flush();
        return;
    }
    if (hitVent) SendFailedKillResponse(true, killerId);
}

void NetworkManager::SendFailedKillResponse(bool cooldownReset, std::int32_t killerId) {
    NetworkedPlayerBase* killer = GetPlayerById(killerId);
    if (IKillParticipant* p = Participant(killer)) p->RestartAttackCooldown(0.f);
    // A bot's killer id names no room player: only the host's copy changes.
    if (killer && killer->IsBot()) return;
    net::RaiseEventOptions options;
    options.targets = std::vector<std::int32_t>{killerId};
    RaiseEvent(NetworkEvents::FailedKillResponse,
               FailedKill{cooldownReset, client_->ServerTime()}.ToPayload(), options);
    client_->Flush();
}

// ---- every machine ----

void NetworkManager::KillPlayerResponse(const KillResponse& kill) {
    engine::Log& log = GetWorld().Logger();
    log.Info("Received kill from server, killer: " + std::to_string(kill.killer) +
             " target:  " + std::to_string(kill.target));
    NetworkedPlayerBase* killer = GetPlayerById(kill.killer);
    NetworkedPlayerBase* target = GetPlayerById(kill.target);
    IKillParticipant* k = Participant(killer);
    IKillParticipant* t = Participant(target);
    if (!k || !t) {
        log.Warningf("Kill of player {} by player {} names a player this machine does not have", kill.target,
                     kill.killer);
        return;
    }
    k->PlaceForKill(kill.killerPos, kill.killerRot);
    t->PlaceForKill(kill.targetPos, t->KillYaw());
    k->PlayKill(*target);
    t->PlayDeath(*killer);
    // Lengthened by the time since the host decided, never shortened.
    k->RestartAttackCooldown(static_cast<float>(kill.timestamp - client_->ServerTime()));
    OnPlayerKilled.Invoke(*target);
}

void NetworkManager::FailedKillResponse(const FailedKill& failed) {
    NetworkedPlayerBase* local = _localCharacter.Get();
    IKillParticipant* p = Participant(local);
    if (!p) return;
    if (!failed.resetCooldown)
        p->ClearAttackCooldown();
    else
        p->RestartAttackCooldown(static_cast<float>(failed.timestamp - client_->ServerTime()));
}

void NetworkManager::OnKillEvent(const net::ReceivedEvent& event) {
    engine::Log& log = GetWorld().Logger();
    auto malformed = [&] {
        log.Warningf("Dropped event {} from player {}: malformed payload", event.code, event.sender);
    };
    switch (static_cast<NetworkEvents>(event.code)) {
        case NetworkEvents::KillPlayerRequest: {
            const std::uint8_t* killer = event.payload.TryGet<std::uint8_t>();
            if (!killer) return malformed();
            KillPlayerRequest(*killer, event.sender);
            break;
        }
        case NetworkEvents::KillPlayerResponse: {
            std::optional<KillResponse> kill = KillResponse::FromPayload(event.payload);
            if (!kill) return malformed();
            KillPlayerResponse(*kill);
            break;
        }
        case NetworkEvents::FailedKillResponse: {
            std::optional<FailedKill> failed = FailedKill::FromPayload(event.payload);
            if (!failed) return malformed();
            FailedKillResponse(*failed);
            break;
        }
        default:
            break;
    }
}

}  // namespace game
