// The raised-event protocol: every arriving event goes through the world's table, and the room
// session's own events (spawns, the match start, the rematch, the winners) are declared here.
#include "engine/core/World.h"
#include "game/network/KillService.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkRoomSession.h"
#include "game/network/SessionEvents.h"

namespace game {

namespace {
// Wraps a handler so that the manager is looked up when the event arrives, not when it is
// declared. The table entry can then outlast a manager, and an event that finds none is dropped.
// The generic payload parameter lets one wrapper serve each event type.
template <class Fn>
auto WithNetwork(engine::World& world, Fn fn) {
    return [&world, fn](const EventInfo& info, const auto& payload) {
        if (NetworkManager* network = NetworkManager::Instance(world)) fn(*network, info, payload);
    };
}
}  // namespace

void DeclareSessionEvents(engine::World& world) {
    RaisedEventTable& events = RaisedEventTable::Of(world);
    // Declared with no handler, so the code has an entry in the table though nothing runs for it.
    events.Add<ReservedEvent>({EventSender::Anyone}, nullptr);
    // The four match events below are accepted from the host only, and each handler just hands its
    // decoded value to the manager.
    events.Add<MatchStartEvent>(
        {EventSender::Host},
        WithNetwork(world, [](NetworkManager& n, const EventInfo&, const MatchStartEvent& e) {
            n.StartCountdownFromHost(e.value);
        }));
    events.Add<MatchConfirmEvent>(
        {EventSender::Host},
        WithNetwork(world, [](NetworkManager& n, const EventInfo&, const MatchConfirmEvent& e) {
            n.ConfirmMatchStartFromHost(e.value);
        }));
    events.Add<RematchEvent>({EventSender::Host}, WithNetwork(world, [](NetworkManager& n, const EventInfo&,
                                                                        const RematchEvent& e) {
                                 n.HostRequestRematch(e.value);
                             }));
    events.Add<WinnersEvent>({EventSender::Host}, WithNetwork(world, [](NetworkManager& n, const EventInfo&,
                                                                        const WinnersEvent& e) {
                                 n.BroadCastEndGame(e.winners);
                             }));
}

bool NetworkManager::RaiseEvent(NetworkEvents code, const net::Value& payload,
                                const net::RaiseEventOptions& options) {
    return client_->RaiseEvent(static_cast<std::uint8_t>(code), payload, options);
}

EventRoom NetworkManager::EventRoomNow() const {
    // A snapshot built for each dispatch, because the host can change between two events. The
    // former host's number goes along for rules that still accept an announcement it made.
    return EventRoom{client_->HostNumber(), formerHost_, client_->IsHost()};
}

void NetworkManager::OnEvent(const net::ReceivedEvent& event) {
    engine::World& world = GetWorld();
    // Zero stands for a host not recorded yet, so the first event fills it in and later ones leave
    // it alone.
    if (currentHost_ == 0) currentHost_ = client_->HostNumber();
    // The table is looked up once and the pointer kept, so the table must outlive this manager.
    if (!events_) events_ = &RaisedEventTable::Of(world);
    // The table's handlers run before the raw listeners and the session, which therefore see the
    // state after the event took effect. Those two get the event whatever the table made of it.
    events_->Dispatch(event, EventRoomNow(), world.Logger());
    // Every event still reaches the raw listeners (recorders, tests), then the room session's
    // (the players' movement).
    OnReceiveEvent.Invoke(event);
    if (session_) session_->Deliver(event);
}

// Goes through the table alone: the raw listeners and the room session do not see an event that
// enters here.
void NetworkManager::OnKillEvent(const net::ReceivedEvent& event) {
    RaisedEventTable::Of(GetWorld()).Dispatch(event, EventRoomNow(), GetWorld().Logger());
}

void NetworkManager::StartCountdownFromHost(double time) {
    // A scene without a match controller ignores the signal; it is not kept for later.
    if (IMatchController* match = Match()) match->StartCountdown(time);
}

void NetworkManager::ConfirmMatchStartFromHost(bool confirm) {
    if (IMatchController* match = Match()) match->ConfirmMatchStart(confirm);
}

// ---- kills: the service's, under the names the game and its tests know ----

void NetworkManager::RequestPlayerKill(NetworkedPlayerBase& killer) {
    if (KillService* kills = KillService::Of(GetWorld())) kills->RequestKill(killer);
}

// Builds the event as if it had arrived from the room, so a direct call passes the same sender and
// owner rules and payload decoding as a real request and does not go straight to Arbitrate.
void NetworkManager::KillPlayerRequest(std::uint8_t killerId, std::int32_t sender) {
    net::ReceivedEvent event;
    event.code = KillRequest::kCode;
    event.sender = sender;
    event.serverTime = client_->ServerTime();
    event.payload = KillRequest{killerId}.ToPayload();
    OnKillEvent(event);
}

void NetworkManager::SendFailedKillResponse(bool cooldownReset, std::int32_t killerId) {
    if (KillService* kills = KillService::Of(GetWorld())) kills->SendFailedKill(cooldownReset, killerId);
}

void NetworkManager::KillPlayerResponse(const KillResponse& kill) {
    if (KillService* kills = KillService::Of(GetWorld())) kills->PlayKill(kill);
}

void NetworkManager::FailedKillResponse(const FailedKill& failed) {
    if (KillService* kills = KillService::Of(GetWorld())) kills->TakeFailedKill(failed);
}

// ---- the host's match signals ----

void NetworkManager::StartMatch() {
    if (!client_->IsHost()) return;
    net::RaiseEventOptions options;
    options.receivers = net::ReceiverGroup::All;
    // The room keeps the event, so a player who joins during the countdown receives it too. The
    // server time inside lets that player count from the same start.
    options.caching = net::EventCaching::AddToRoomCache;
    Raise(MatchStartEvent{client_->ServerTime()}, options);
}

void NetworkManager::ConfirmStartMatch(bool confirm) {
    if (!client_->IsHost()) return;
    // The cached start is removed before the answer is raised, whether the start is confirmed or
    // cancelled. Left in the room, it would start a countdown for players who join later.
    net::RaiseEventOptions removal;
    removal.targets = std::vector<std::int32_t>{};
    removal.caching = net::EventCaching::RemoveFromRoomCache;
    // Takes the cached start out of the room (an empty payload, sent to nobody).
    RaiseEvent(NetworkEvents::StartMatch, net::Value(), removal);
    net::RaiseEventOptions options;
    options.receivers = net::ReceiverGroup::All;
    Raise(MatchConfirmEvent{confirm}, options);
    client_->Flush();
}

void NetworkManager::HostRematch() {
    if (!client_->IsHost()) return;
    net::RaiseEventOptions options;
    // The host is left out of the receivers and learns of its own rematch through the callback
    // below, so it does not handle the signal twice.
    options.receivers = net::ReceiverGroup::Others;
    Raise(RematchEvent{client_->ServerTime()}, options);
    OnHostFireRematch.Invoke(client_->ServerTime());
}

}  // namespace game
