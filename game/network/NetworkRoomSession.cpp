// The room session over the network manager: see NetworkRoomSession.h.
#include "game/network/NetworkRoomSession.h"

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"

namespace game {

namespace {
// Copies the options field by field, so a field added to EventOptions reaches the client only once
// it is copied here too.
net::RaiseEventOptions ToClient(const EventOptions& options) {
    net::RaiseEventOptions out;
    out.receivers = options.receivers;
    out.targets = options.targets;
    out.caching = options.caching;
    out.reliable = options.reliable;
    return out;
}

// Fills RoomMember by position: the order here has to follow the order of its fields.
RoomMember Member(const net::RoomPlayer& player) {
    return RoomMember{player.number, player.nickname, player.isLocal, player.active};
}

// Forwards one of the manager's callbacks to the session's, and remembers how to stop.
template <class... From, class Fn>
void Forward(engine::Callback<From...>& from, std::vector<std::function<void()>>& detach, Fn fn) {
    // The id is kept because the manager's callback can only drop this one listener by it.
    engine::SubscriptionId id = from.Add(std::move(fn));
    // The stored closure holds a reference into the manager, so it has to run while that manager
    // still exists.
    detach.push_back([&from, id] { from.Remove(id); });
}
}  // namespace

// Gives the session only while it is online, so callers can treat null as offline play. Online
// means that a manager exists, not that a room has been joined; InRoom answers that.
RoomSession* RoomSession::Of(engine::World& world) {
    RoomSession* session = world.Registry().Get<RoomSession>();
    return session && session->Online() ? session : nullptr;
}

// Unlike Of, this also returns a session with no manager, for code that wants to subscribe or ask
// before online play begins.
RoomSession* RoomSession::Any(engine::World& world) {
    return world.Registry().Get<RoomSession>();
}

// Safe to repeat: a second call finds the session already in the registry and returns that one.
NetworkRoomSession& NetworkRoomSession::Install(engine::World& world) {
    if (auto* existing = world.Registry().Get<NetworkRoomSession>()) return *existing;
    auto& session = world.Registry().Emplace<NetworkRoomSession>(world);
    // Registered a second time under the base type, because Of and Any look up RoomSession and not
    // the derived class.
    world.Registry().Set<RoomSession>(&session);
    return session;
}

// Unhooks from the manager still attached, whose callbacks hold closures over this session. The
// manager must still be alive here.
NetworkRoomSession::~NetworkRoomSession() {
    if (attached_) Detach(*attached_);
}

// Hooks each manager callback to the session's own, turning the client's player records into
// RoomMember on the way. Raised events are not hooked here; they come in through Deliver. A
// callback added to the session needs a line here and one in EndListeners.
void NetworkRoomSession::Attach(NetworkManager& n) {
    // Replacing a manager runs the full Detach, which also clears the session's listeners. On a
    // first attach nothing is cleared, so listeners added earlier stay.
    if (attached_) Detach(*attached_);
    attached_ = &n;
    // The manager creates its room settings before it raises this on a fresh join, so listeners
    // can already read them.
    Forward(n.OnRoomJoined, detach_, [this] { OnRoomJoined.Invoke(); });
    // The manager's OnHostChanged raises this only when the new host's number is the local one, so
    // it tells this machine that it has taken over.
    Forward(n.OnHostMigration, detach_, [this] { OnHostMigration.Invoke(); });
    Forward(n.OnPlayerEnters, detach_, [this](const net::RoomPlayer& p) { OnPlayerEnters.Invoke(Member(p)); });
    Forward(n.OnPlayerLeaves, detach_, [this](const net::RoomPlayer& p) { OnPlayerLeaves.Invoke(Member(p)); });
    Forward(n.OnPlayerActivityChanged, detach_,
            [this](const net::RoomPlayer& p) { OnPlayerActivityChanged.Invoke(Member(p)); });
    Forward(n.OnRoomProperiesUpdated, detach_,
            [this](const net::PropertyTable& changed) { OnRoomProperiesUpdated.Invoke(changed); });
    // The cause is dropped on the way; listeners that want to show why can ask LostReason.
    Forward(n.OnNetworkDisconnected, detach_, [this](net::DisconnectCause) { OnNetworkDisconnected.Invoke(); });
    Forward(n.OnHostFireRematch, detach_, [this](double t) { OnHostFireRematch.Invoke(t); });
    Forward(n.OnHostRequestRematch, detach_, [this](double t) { OnHostRequestRematch.Invoke(t); });
    Forward(n.OnEndGameEvent, detach_, [this](playerType winners) { OnEndGameEvent.Invoke(winners); });
    Forward(n.OnPlayerKilled, detach_, [this](NetworkedPlayerBase& p) { OnPlayerKilled.Invoke(p); });
    Forward(n.OnPlayerAdded, detach_, [this](NetworkedPlayerBase& p) { OnPlayerAdded.Invoke(p); });
    Forward(n.OnPlayerDie, detach_, [this](NetworkedPlayerBase& p) { OnPlayerDie.Invoke(p); });
    Forward(n.OnPlayerFactsChanged, detach_, [this](NetworkedPlayerBase& p) { OnPlayerFactsChanged.Invoke(p); });
    Forward(n.OnMovedToAnotherServer, detach_, [this] { OnMovedToAnotherServer.Invoke(); });
}

void NetworkRoomSession::Deliver(const net::ReceivedEvent& e) {
    // With nobody listening, the RoomEvent is not even built, which matters at the rate movement
    // events arrive.
    if (!OnReceiveEvent.Empty()) OnReceiveEvent.Invoke(RoomEvent{e.code, e.sender, e.serverTime, e.payload});
}

void NetworkRoomSession::Detach(NetworkManager& network) {
    // A manager that was already replaced may still call this late; ignoring it keeps the current
    // manager's hooks in place.
    if (attached_ != &network) return;
    // The stops run before the list is cleared, since they are the only record of the subscription
    // ids.
    for (auto& stop : detach_) stop();
    detach_.clear();
    attached_ = nullptr;
    // Listeners do not carry over to the next manager: whoever wants its news must subscribe
    // again.
    EndListeners();
}

void RoomSession::EndListeners() {
    OnRoomJoined.Clear();
    OnHostMigration.Clear();
    OnPlayerEnters.Clear();
    OnPlayerLeaves.Clear();
    OnPlayerActivityChanged.Clear();
    OnRoomProperiesUpdated.Clear();
    OnReceiveEvent.Clear();
    OnNetworkDisconnected.Clear();
    OnHostFireRematch.Clear();
    OnHostRequestRematch.Clear();
    OnEndGameEvent.Clear();
    OnPlayerKilled.Clear();
    OnPlayerAdded.Clear();
    OnPlayerDie.Clear();
    OnPlayerFactsChanged.Clear();
    OnMovedToAnotherServer.Clear();
}

// Looks the manager up in the world on every call instead of using attached_, so the answers below
// depend on a manager existing and not on Attach. Each method picks its own neutral answer for
// when there is none.
NetworkManager* NetworkRoomSession::Network() const {
    return NetworkManager::Instance(world_);
}

// ---- the room ----

bool NetworkRoomSession::Online() const {
    return Network() != nullptr;
}

bool NetworkRoomSession::InRoom() const {
    NetworkManager* n = Network();
    return n && n->Client().InRoom();
}

bool NetworkRoomSession::IsHost() const {
    NetworkManager* n = Network();
    return n && n->IsHost();
}

// Without a manager the number is 0, the same fallback as HostNumber, so comparing the two does
// not prove this machine is host; use IsHost.
std::int32_t NetworkRoomSession::LocalPlayerNumber() const {
    NetworkManager* n = Network();
    return n ? n->Client().LocalPlayerNumber() : 0;
}

std::int32_t NetworkRoomSession::HostNumber() const {
    NetworkManager* n = Network();
    return n ? n->Client().HostNumber() : 0;
}

double NetworkRoomSession::ServerTime() const {
    NetworkManager* n = Network();
    return n ? n->ServerTime() : 0.0;
}

// Returns a snapshot by value: later joins and departures do not change it. Empty outside a room.
std::optional<RoomFacts> NetworkRoomSession::CurrentRoom() const {
    NetworkManager* n = Network();
    const net::RoomInfo* room = n && n->Client().InRoom() ? n->Client().CurrentRoom() : nullptr;
    if (!room) return std::nullopt;
    RoomFacts facts{room->name, room->maxPlayers, {}};
    // Keyed by player number, not by position: players 1 and 4 give the keys 1 and 4.
    for (const auto& [number, player] : room->players) facts.players.emplace(number, Member(player));
    return facts;
}

// Refills one shared buffer on each call and returns a reference to it. Calling it again, even
// from inside a loop over the result, invalidates that loop; copy the list to keep it.
const std::vector<RoomMember>& NetworkRoomSession::PlayerList() const {
    members_.clear();
    if (NetworkManager* n = Network())
        for (const net::RoomPlayer& p : n->PlayerList()) members_.push_back(Member(p));
    return members_;
}

// The manager makes its settings when it joins a room, so null has to be handled even while
// online.
RoomSettings* NetworkRoomSession::GetRoomSettings() const {
    NetworkManager* n = Network();
    return n ? n->GetRoomSettings() : nullptr;
}

bool NetworkRoomSession::AutoMode() const {
    NetworkManager* n = Network();
    return n && n->AutoMode();
}

bool NetworkRoomSession::RejoinedScene() const {
    NetworkManager* n = Network();
    return n && n->RejoinedScene();
}

const std::string& NetworkRoomSession::LostReason() const {
    // Static so that the returned reference stays valid after the call when there is no manager.
    static const std::string kNone;
    NetworkManager* n = Network();
    return n ? n->LostReason() : kNone;
}

// Points into the client's own room record, so it must not be kept after the room is left.
const net::PropertyTable* NetworkRoomSession::RoomProperties() const {
    NetworkManager* n = Network();
    const net::RoomInfo* room = n && n->Client().InRoom() ? n->Client().CurrentRoom() : nullptr;
    return room ? &room->properties : nullptr;
}

// Host only: on other machines, or outside a room, it changes nothing and returns false.
bool NetworkRoomSession::PublishRoomProperties(const net::PropertyTable& changes) {
    NetworkManager* n = Network();
    net::RoomInfo* room = n && n->Client().InRoom() && n->Client().IsHost() ? n->Client().CurrentRoom() : nullptr;
    if (!room) return false;
    // Merged locally before sending, so RoomProperties on the host reads the new values at once.
    // Keys absent from the changes are not part of what is sent.
    room->properties.Merge(changes);
    return n->Client().SetRoomProperties(changes);
}

const std::string& NetworkRoomSession::MovedNotice() const {
    static const std::string kNone;
    NetworkManager* n = Network();
    return n ? n->MovedNotice() : kNone;
}

const std::string& NetworkRoomSession::RemovedReason() const {
    static const std::string kNone;
    NetworkManager* n = Network();
    return n ? n->RemovedReason() : kNone;
}

double NetworkRoomSession::ReconnectSecondsLeft() const {
    NetworkManager* n = Network();
    // Negative when there is no manager, so it cannot be mistaken for a countdown that has reached
    // 0.
    return n ? n->ReconnectSecondsLeft() : -1.0;
}

float NetworkRoomSession::GetSendRateMultiplier() const {
    NetworkManager* n = Network();
    // 1 leaves a rate unchanged when multiplied by it.
    return n ? n->GetSendRateMultiplier() : 1.f;
}

void NetworkRoomSession::SetSendRate(int sendRate, int serializationRate) {
    if (NetworkManager* n = Network()) n->SetSendRate(sendRate, serializationRate);
}

// ---- sending ----

bool NetworkRoomSession::RaiseEvent(std::uint8_t code, const net::Value& payload, const EventOptions& options) {
    NetworkManager* n = Network();
    // The cast does not check the range: 12 becomes BroadcastPlayerPosition, and a byte without a
    // named code passes through as it is.
    return n && n->RaiseEvent(static_cast<NetworkEvents>(code), payload, ToClient(options));
}

void NetworkRoomSession::Flush() {
    if (NetworkManager* n = Network()) n->Client().Flush();
}

void NetworkRoomSession::RpcTo(std::int32_t viewId, const std::string& method,
                               const std::vector<std::int32_t>& targets, const net::ObjectArray& args) {
    if (NetworkManager* n = Network()) n->Client().RpcTo(viewId, method, targets, args);
}

void NetworkRoomSession::RemoveRpcs(std::int32_t viewId, const std::string& method) {
    NetworkManager* n = Network();
    if (!n) return;
    // An empty method name selects the overload that takes the view alone, with no method to
    // narrow it.
    if (method.empty())
        n->Client().RemoveRpcs(viewId);
    else
        n->Client().RemoveRpcs(viewId, method);
}

void NetworkRoomSession::SetIncomingPaused(bool paused) {
    if (NetworkManager* n = Network()) n->Client().SetIncomingPaused(paused);
}

// ---- players ----

NetworkedPlayerBase* NetworkRoomSession::LocalPlayer() const {
    NetworkManager* n = Network();
    return n ? n->LocalPlayer() : nullptr;
}

NetworkedPlayerBase* NetworkRoomSession::GetPlayerById(std::int32_t id) const {
    NetworkManager* n = Network();
    return n ? n->GetPlayerById(id) : nullptr;
}

std::vector<NetworkedPlayerBase*> NetworkRoomSession::PlayerInstances() const {
    NetworkManager* n = Network();
    return n ? n->PlayerInstances() : std::vector<NetworkedPlayerBase*>{};
}

const std::map<std::int32_t, engine::Ref<NetworkedPlayerBase>>& NetworkRoomSession::PlayersCollection() const {
    // A shared empty map, so callers can iterate without checking for a manager first.
    static const std::map<std::int32_t, engine::Ref<NetworkedPlayerBase>> kNone;
    NetworkManager* n = Network();
    return n ? n->PlayersCollection() : kNone;
}

std::vector<NetworkedPlayerBase*> NetworkRoomSession::GetCrewmates(bool onlyAlive) const {
    NetworkManager* n = Network();
    return n ? n->GetCrewmates(onlyAlive) : std::vector<NetworkedPlayerBase*>{};
}

std::vector<NetworkedPlayerBase*> NetworkRoomSession::GetImpostors() const {
    NetworkManager* n = Network();
    return n ? n->GetImpostors() : std::vector<NetworkedPlayerBase*>{};
}

int NetworkRoomSession::TotalCrewmates() const {
    NetworkManager* n = Network();
    return n ? n->TotalCrewmates() : 0;
}

int NetworkRoomSession::TotalImposters() const {
    NetworkManager* n = Network();
    return n ? n->TotalImposters() : 0;
}

// ---- the match ----

void NetworkRoomSession::SpawnPlayer(std::int32_t playerId, SpawnCallback callback) {
    // Without a manager the callback is dropped without being called, so callers must not wait on
    // it.
    if (NetworkManager* n = Network()) n->SpawnPlayer(playerId, std::move(callback));
}

void NetworkRoomSession::SpawnBot(playerType role) {
    if (NetworkManager* n = Network()) n->SpawnBot(role);
}

void NetworkRoomSession::RequestPlayerKill(NetworkedPlayerBase& killer) {
    if (NetworkManager* n = Network()) n->RequestPlayerKill(killer);
}

void NetworkRoomSession::StartMatch() {
    if (NetworkManager* n = Network()) n->StartMatch();
}

void NetworkRoomSession::ConfirmStartMatch(bool confirm) {
    if (NetworkManager* n = Network()) n->ConfirmStartMatch(confirm);
}

void NetworkRoomSession::HostRematch() {
    if (NetworkManager* n = Network()) n->HostRematch();
}

void NetworkRoomSession::LockRoom() {
    // The manager ignores this unless the local machine is host and the room settings exist.
    if (NetworkManager* n = Network()) n->LockRoom();
}

void NetworkRoomSession::LoadLevel(const std::string& scene) {
    // The manager pauses incoming messages before it starts loading the scene, so callers need not
    // pause them first.
    if (NetworkManager* n = Network()) n->LoadLevel(scene);
}

void NetworkRoomSession::ResetState() {
    if (NetworkManager* n = Network()) n->ResetState();
}

void NetworkRoomSession::RebuildRoomObjectsInNextScene() {
    if (NetworkManager* n = Network()) n->RebuildRoomObjectsInNextScene();
}

void NetworkRoomSession::RemovePlayer(std::int32_t number, bool ban) {
    if (NetworkManager* n = Network()) n->RemovePlayer(number, ban);
}

void NetworkRoomSession::EndOnlinePlay() {
    // Destroys the manager's whole game object, so any other component on it goes too.
    if (NetworkManager* n = Network()) world_.Destroy(&n->GetGameObject());
}

}  // namespace game
