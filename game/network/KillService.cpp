// Kill arbitration (events 4-6): see KillService.h.
#include "game/network/KillService.h"

#include <cmath>

#include "engine/core/World.h"
#include "game/network/MatchHold.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RaisedEvents.h"

namespace game {

namespace {
// Positions cross the wire as the network library's own vector type. Wire and Game are inverse
// copies of x, y and z, so a new position field needs Wire in ToPayload and Game in FromPayload.
net::Vector3 Wire(const engine::Vector3& v) {
    return {v.x, v.y, v.z};
}
engine::Vector3 Game(const net::Vector3& v) {
    return {v.x, v.y, v.z};
}
// One NaN or infinite component fails the whole vector, so a received position that fails here
// never reaches PlaceForKill.
bool Finite(const engine::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// A dynamic_cast of a null pointer yields null, so callers pass the result of GetPlayerById
// straight in and make one check. Null therefore means either no such player or a player that does
// not implement IKillParticipant.
IKillParticipant* Participant(NetworkedPlayerBase* player) {
    return dynamic_cast<IKillParticipant*>(player);
}
}  // namespace

// The order is the wire format: FromPayload reads the same six values by index. Adding or moving
// one means changing both methods and the size check together.
net::Value KillResponse::ToPayload() const {
    return net::Value(net::ObjectArray{net::Value(killer), net::Value(target), net::Value(timestamp),
                                       net::Value(Wire(killerPos)), net::Value(killerRot),
                                       net::Value(Wire(targetPos))});
}

std::optional<KillResponse> KillResponse::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = payload.TryGet<net::ObjectArray>();
    // The size is checked before any element is read, so the fixed indexes 0 to 5 below stay
    // inside the array.
    if (!a || a->size() != 6) return std::nullopt;
    const auto* killer = (*a)[0].TryGet<std::uint8_t>();
    const auto* target = (*a)[1].TryGet<std::uint8_t>();
    const auto* time = (*a)[2].TryGet<double>();
    const auto* killerPos = (*a)[3].TryGet<net::Vector3>();
    const auto* killerRot = (*a)[4].TryGet<float>();
    const auto* targetPos = (*a)[5].TryGet<net::Vector3>();
    if (!killer || !target || !time || !killerPos || !killerRot || !targetPos) return std::nullopt;
    // This is aggregate initialisation, so the values must follow the order in which KillResponse
    // declares its fields.
    KillResponse r{*killer, *target, *time, Game(*killerPos), *killerRot, Game(*targetPos)};
    // A correctly typed float can still be NaN or infinite. The timestamp feeds the cooldown
    // arithmetic and the rest places characters, so one bad number rejects the whole kill.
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
    // The flag and the time are both required. A non-finite time is refused because TakeFailedKill
    // subtracts the room time from it to get a cooldown amount.
    if (!reset || !time || !std::isfinite(*time)) return std::nullopt;
    return FailedKill{*reset, *time};
}

// ---- the service and its events ----

KillService& KillService::Install(engine::World& world) {
    // A repeated call reuses the registered service. The handlers below capture it by reference,
    // so it has to live as long as they can be called.
    KillService* existing = world.Registry().Get<KillService>();
    KillService& service = existing ? *existing : world.Registry().Emplace<KillService>(world);
    RaisedEventTable& events = RaisedEventTable::Of(world);
    // Only the machine that moves the killer may swing with it: the player's own device, or the
    // host for a bot. The sender is the server's stamp, never a number a client wrote.
    events.Add<KillRequest>(
        {EventSender::Owner, false, true, "kill request"},
        [&service](const EventInfo& info, const KillRequest& r) { service.Arbitrate(r.killer, info.sender); },
        [&service](const KillRequest& r) -> std::optional<EventOwner> {
            // Resolves which room player may send this request. An unknown killer, or no network
            // manager, gives no owner at all. A killer without a bound view counts as owned by
            // this machine's local player number.
            NetworkManager* network = service.Network();
            NetworkedPlayerBase* killer = network ? network->GetPlayerById(r.killer) : nullptr;
            if (!killer) return std::nullopt;
            NetworkView* view = killer->View();
            const std::int32_t owner =
                view && view->IsBound() ? view->OwnerNumber() : network->Client().LocalPlayerNumber();
            return EventOwner{r.killer, owner};
        });
    // A kill the old host decided stands, even when its announcement arrives after the change.
    events.Add<KillResponse>({EventSender::Host, true},
                             [&service](const EventInfo&, const KillResponse& k) { service.PlayKill(k); });
    events.Add<FailedKill>({EventSender::Host},
                           [&service](const EventInfo&, const FailedKill& f) { service.TakeFailedKill(f); });
    return service;
}

KillService* KillService::Of(engine::World& world) {
    return world.Registry().Get<KillService>();
}

// Looked up on every call and not stored, so the service holds no pointer to a manager that has
// gone. It can be null, and callers check for that.
NetworkManager* KillService::Network() const {
    return NetworkManager::Instance(world_);
}

// ---- the killer's owner ----

void KillService::RequestKill(NetworkedPlayerBase& killer) {
    // Nothing is tested or played here: cooldown, target and role are judged by Arbitrate on the
    // host, and the kill shows only when the announcement arrives.
    NetworkManager* network = Network();
    if (!network) return;
    world_.Logger().Info("Requesting kill to server");
    net::RaiseEventOptions options;
    options.receivers = net::ReceiverGroup::MasterClient;
    network->Raise(KillRequest{killer.Id()}, options);
    network->Client().Flush();
}

// ---- the host ----

void KillService::Arbitrate(std::uint8_t killerId, std::int32_t sender) {
    (void)sender;  // the owner rule checked it
    NetworkManager* network = Network();
    // The checks from here on run from cheap refusals to the target test, and nothing is changed
    // until a kill is certain. A request refused before the target test gets no answer.
    if (!network || !network->IsHost()) return;
    engine::Log& log = world_.Logger();
    if (MatchHold::Active(world_)) {
        log.Warningf("Refused kill request for player {}: the match holds for a meeting", killerId);
        return;
    }
    NetworkedPlayerBase* killer = network->GetPlayerById(killerId);
    if (!killer) return;
    if (killer->Type() != playerType::Imposter) return;
    if (killer->Dead()) {
        // An impostor voted out of a meeting is a ghost: it kills nobody.
        log.Warningf("Refused kill request for player {}: the killer is dead", killerId);
        return;
    }
    IKillParticipant* arbiterView = Participant(killer);
    if (!arbiterView) {
        log.Warningf("Player {} cannot take part in kills; its request is dropped", killerId);
        return;
    }
    // This reads the host's own copy of the cooldown, which is why an accepted kill and a failed
    // swing both restart that copy.
    if (arbiterView->AttackCoolingDown()) return;

    bool hitVent = false;
    NetworkedPlayerBase* target = arbiterView->KillTarget(hitVent);
    if (target && target->Type() == playerType::Crewmate) {
        NetworkedPlayerStats* victimStats = target->Stats();
        // Two impostors on one crewmate in one frame: the second finds the flag already set.
        if (victimStats && victimStats->GetDead()) return;
        // Tested before the victim is marked dead, so a target that cannot play its death is left
        // untouched.
        IKillParticipant* victim = Participant(target);
        if (!victim) return;
        // The death flag is set before the announcement goes out, so a request handled in between
        // already finds it. PlayKill does not set it.
        if (victimStats) {
            victimStats->SetDead(true);
            victimStats->Update();
        }
        // The score is added only here, on the host, so playing the announcement on several
        // machines does not count the kill again.
        if (NetworkedPlayerStats* killerStats = killer->Stats()) {
            killerStats->AddScore();
            killerStats->Update();
        }
        // The host's copy runs from now on, so a second swing sent before the announcement
        // comes back finds it running; the announcement restarts it again on every machine.
        arbiterView->RestartAttackCooldown(0.f);
        log.Info("Proceding to kill player globally: " + std::to_string(target->Id()) +
                 " invisible: " + (victim->KillInvisible() ? "True" : "False"));
        // Both poses are read at the moment of the decision. The victim's yaw is not sent;
        // PlayKill keeps the one each machine has.
        KillResponse response{killer->Id(),           target->Id(),
                              network->ServerTime(),  arbiterView->KillPosition(),
                              arbiterView->KillYaw(), victim->KillPosition()};
        net::RaiseEventOptions options;
        // The host is among the receivers, so it plays the kill through PlayKill like the others
        // and not from here.
        options.receivers = net::ReceiverGroup::All;
        network->Raise(response, options);
        network->Client().Flush();
        return;
    }
    // Reached when the swing found no crewmate. If a hiding spot was in reach the killer pays with
    // a cooldown; a swing at nothing gets no answer and costs nothing.
    if (hitVent) SendFailedKill(true, killerId);
}

void KillService::SendFailedKill(bool cooldownReset, std::int32_t killerId) {
    NetworkManager* network = Network();
    if (!network) return;
    NetworkedPlayerBase* killer = network->GetPlayerById(killerId);
    if (IKillParticipant* p = Participant(killer)) p->RestartAttackCooldown(0.f);
    // A bot's killer id names no room player: only the host's copy changes.
    if (killer && killer->IsBot()) return;
    net::RaiseEventOptions options;
    // The player id doubles as the room player number here, so the event goes to that one client.
    options.targets = std::vector<std::int32_t>{killerId};
    network->Raise(FailedKill{cooldownReset, network->ServerTime()}, options);
    network->Client().Flush();
}

// ---- every machine ----

void KillService::PlayKill(const KillResponse& kill) {
    NetworkManager* network = Network();
    if (!network) return;
    engine::Log& log = world_.Logger();
    log.Info("Received kill from server, killer: " + std::to_string(kill.killer) +
             " target:  " + std::to_string(kill.target));
    NetworkedPlayerBase* killer = network->GetPlayerById(kill.killer);
    NetworkedPlayerBase* target = network->GetPlayerById(kill.target);
    IKillParticipant* k = Participant(killer);
    IKillParticipant* t = Participant(target);
    // Both characters are needed, since each sequence takes the other as its argument. With either
    // missing the kill is skipped whole, and OnPlayerKilled is not invoked.
    if (!k || !t) {
        log.Warningf("Kill of player {} by player {} names a player this machine does not have", kill.target,
                     kill.killer);
        return;
    }
    // Both are placed before either sequence starts, so the kill and the death begin from the
    // host's positions.
    k->PlaceForKill(kill.killerPos, kill.killerRot);
    t->PlaceForKill(kill.targetPos, t->KillYaw());
    // The dereferences are valid because a non-null k and t imply a non-null target and killer.
    k->PlayKill(*target);
    t->PlayDeath(*killer);
    // Lengthened by the time since the host decided, never shortened.
    k->RestartAttackCooldown(static_cast<float>(kill.timestamp - network->ServerTime()));
    // Invoked last, so listeners find the characters placed and both sequences started.
    network->OnPlayerKilled.Invoke(*target);
}

void KillService::TakeFailedKill(const FailedKill& failed) {
    NetworkManager* network = Network();
    // The event carries no player id: it was addressed to this client, so it concerns the local
    // player.
    IKillParticipant* p = Participant(network ? network->LocalPlayer() : nullptr);
    if (!p) return;
    // The elapsed amount is the host's time minus the time now. A refusal stamped 100.0 and
    // handled at 100.2 passes -0.2, which makes the cooldown 0.2 s longer than its full time.
    if (!failed.resetCooldown)
        p->ClearAttackCooldown();
    else
        p->RestartAttackCooldown(static_cast<float>(failed.timestamp - network->ServerTime()));
}

}  // namespace game
