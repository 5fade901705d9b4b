/*
 * Runs one game room: who sits in it, its properties, its networked objects and the history a late
 * joiner is sent. Handle checks that a message comes from the seat's own connection and passes it
 * to the handler for its type, which checks rights, charges memory, changes the state and relays
 * the result through the room's output. Cached events, instantiations and buffered calls are kept
 * in order in the replay list, which Welcome plays to newcomers. Seats and the sorted list of
 * peers must change together. Outgoing messages share one scratch buffer, so an encoded message
 * holds only until the next is encoded.
 */
#include "net/server/Room.h"

#include <algorithm>

#include "net/protocol/MessageCodec.h"
#include "net/protocol/ValueCodec.h"
#include "net/protocol/ViewIds.h"

namespace net {

namespace {

// Looks only at the leading type byte; the elements behind it are not decoded here. An empty
// payload fails, while an encoded null passes.
bool IsArrayPayload(const Payload& p) {
    // Instantiation data and RPC arguments are object arrays (or nothing at all).
    return !p.raw.empty() && (p.raw[0] == static_cast<uint8_t>(ValueType::ObjectArray) ||
                              p.raw[0] == static_cast<uint8_t>(ValueType::Null));
}

// What a replay entry costs beyond its bytes: the entry itself, and a live object's record.
constexpr size_t kEntryOverhead = sizeof(std::string) + sizeof(std::vector<uint8_t>) + 32;
// Charged as part of an instantiation's replay entry, so removing that entry also gives back the
// object's share.
constexpr size_t kViewOverhead = 64;

}  // namespace

Room::Room(std::string appId, std::string appVersion, std::string name, RoomOptions options,
           const ServerConfig& config, MemoryBudget& total, RoomOutput& out, spdlog::logger& log)
    : appId_(std::move(appId)),
      appVersion_(std::move(appVersion)),
      name_(std::move(name)),
      options_(std::move(options)),
      config_(config),
      total_(total),
      out_(out),
      log_(log) {
    // 0 asks for the server's limit: with a limit of 16, requests of 0 and 40 both become 16, and
    // 8 stays 8.
    if (options_.maxPlayers == 0 || options_.maxPlayers > config_.maxPlayersPerRoom)
        options_.maxPlayers = config_.maxPlayersPerRoom;
    // The initial properties came in one message, so they are small next to the budgets; they are
    // charged whatever the budgets say (the shard refuses new rooms once the total is spent).
    long long initial = PropertyDelta({}, options_.customProperties);
    // Measured against an empty table, the delta is the full size and cannot be negative.
    roomPropertyBytes_ = static_cast<size_t>(initial);
    bytes_ = roomPropertyBytes_;
    total_.Charge(bytes_);
}

// Gives back everything still charged in one step, so seats and replay entries need no separate
// release here.
Room::~Room() {
    total_.Release(bytes_);
}

// Both the room's limit and the server-wide total must agree. The room is asked first, so a
// refusal there leaves the total untouched, and nothing is booked on a false return.
bool Room::Charge(size_t bytes) {
    if (bytes_ + bytes > config_.maxRoomBytes || !total_.TryCharge(bytes)) return false;
    bytes_ += bytes;
    return true;
}

void Room::Uncharge(size_t bytes) {
    // Clamped because an unsigned subtraction would wrap below zero. The same clamped amount goes
    // back to the total, which keeps the two in step.
    bytes = std::min(bytes, bytes_);
    bytes_ -= bytes;
    total_.Release(bytes);
}

// Bytes the table grows by, negative when it shrinks; a null value counts as removing its key.
// Replacing a 10-byte entry by a 14-byte one gives 4, removing it gives -10, and a null for an
// absent key gives 0. It needs the old values, so it has to run before the merged table is stored.
long long Room::PropertyDelta(const PropertyTable& current, const PropertyTable& changes) {
    long long delta = 0;
    for (const auto& [key, value] : changes.Entries()) {
        if (const Value* old = current.Find(key))
            delta -= static_cast<long long>(EncodedKeySize(key) + EncodedSize(*old));
        if (!value.IsNull()) delta += static_cast<long long>(EncodedKeySize(key) + EncodedSize(value));
    }
    return delta;
}

// The position in the host-only list, which OnSetPlayerProperties uses as a bit number, or -1 for
// an ordinary key. Keys that are not strings are never host-only.
int Room::HostOnlyIndex(const PropertyKey& key) const {
    const auto* name = std::get_if<std::string>(&key);
    if (!name) return -1;
    const auto& keys = options_.hostOnlyPlayerKeys;
    auto it = std::find(keys.begin(), keys.end(), *name);
    return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
}

// The entry's cost must already be charged through ReplayHasRoom, since RemoveReplay gives that
// cost back.
void Room::AddReplay(ReplayEntry entry) {
    replay_.push_back(std::move(entry));
}

// Drops the matching entries and returns their summed cost to the budgets. The rest keep their
// order, which Welcome depends on.
template <typename Pred>
void Room::RemoveReplay(Pred&& pred) {
    size_t freed = 0;
    std::erase_if(replay_, [&](const ReplayEntry& e) {
        if (!pred(e)) return false;
        freed += e.cost;
        return true;
    });
    Uncharge(freed);
}

void Room::LogCount(const char* what, const Player& p) {
    log_.info("room '{}': {} (player {}) {} ({}/{} players)", name_, p.nickname, p.number, what, players_.size(),
              options_.maxPlayers);
}

// The order decides which cause is reported: a banned player hears NotAllowed even when the room
// is also closed or full.
std::optional<ErrorCode> Room::JoinRefusal(const Session& s) const {
    if (s.appVersion != appVersion_) return ErrorCode::VersionMismatch;
    if (Banned(s)) return ErrorCode::NotAllowed;
    if (!options_.open) return ErrorCode::RoomClosed;
    if (players_.size() >= options_.maxPlayers) return ErrorCode::RoomFull;
    if (LowestFreeNumber() == 0) return ErrorCode::RoomFull;
    return std::nullopt;
}

// The first gap in the ordered seats: 1, 2, 4 gives 3, and 1, 2, 3 gives 4. 0 means no number is
// left, which works as a marker because seats start at 1.
int32_t Room::LowestFreeNumber() const {
    int32_t n = 1;
    for (const auto& [number, player] : players_) {  // ordered by number
        if (number != n) break;
        ++n;
    }
    return n <= kMaxPlayerNumber ? n : 0;
}

// The user id is left empty unless the room's options publish it, so messages about players should
// be built through here.
PlayerInfo Room::InfoOf(const Player& p) const {
    return PlayerInfo{p.number, p.nickname, options_.publishUserId ? p.userId : std::string(), p.properties};
}

// Returns 0 for a number that is not in the roster; callers test for that and skip the send.
PeerId Room::PeerOf(int32_t number) const {
    for (const auto& [n, peer] : roster_)
        if (n == number) return peer;
    return 0;
}

// The reference points into the shared buffer and is overwritten by the next call. Send or copy
// the bytes before encoding anything else.
const std::vector<uint8_t>& Room::Encode(const ServerMessage& message) {
    scratch_.clear();
    EncodeMessage(scratch_, message);
    return scratch_;
}

// Records the message once however many peers receive it, even if there are none. An exception of
// 0 leaves nobody out, as player numbers start at 1.
void Room::Broadcast(Channel channel, std::span<const uint8_t> message, int32_t except) {
    Record(message);
    for (const auto& [number, peer] : roster_)
        if (number != except) out_.SendTo(peer, channel, message);
}

// What the lobby may show: only the keys the room named for it, and those without a value are left
// out.
PropertyTable Room::ListedProperties() const {
    PropertyTable listed;
    for (const std::string& key : options_.lobbyKeys)
        if (const Value* v = options_.customProperties.Find(key)) listed.Set(key, *v);
    return listed;
}

// Expects JoinRefusal to have passed for this session; otherwise the seat number could be 0. The
// seat is filled before anything is sent, so the newcomer finds itself in its own player list.
void Room::Join(Session& s, double now) {
    now_ = now;
    Player p;
    p.peer = s.peer;
    // The lowest free number, as players of a room expect (a game keeps its own ids for bots
    // above the room's player limit).
    p.number = LowestFreeNumber();
    // Needs the seat number, so it comes after it.
    p.nickname = SeatNickname(s.nickname, p.number);
    p.userId = s.userId;
    p.address = s.host;
    if (host_ == 0) host_ = p.number;  // the first, or the first active among seats held for others
    players_[p.number] = p;
    auto at = std::lower_bound(roster_.begin(), roster_.end(), p.number,
                               [](const auto& entry, int32_t n) { return entry.first < n; });
    roster_.insert(at, {p.number, s.peer});  // kept sorted by player number
    // Handle finds the sender's seat through this number.
    s.playerNumber = p.number;
    // Set on the stored player, which is the one Welcome reads; the local copy stays without a
    // ticket.
    if (options_.playerTtlMs > 0) players_[p.number].ticket = NewTicket();

    // The newcomer gets the full list first and is left out of the broadcast below, so it does not
    // hear of itself twice.
    Welcome(players_[p.number], now);
    // Nobody else hears of the room's first player; its recording must.
    if (players_.size() == 1) Record(Encode(PlayerJoinedMsg{InfoOf(p)}));
    Broadcast(Channel::Reliable, Encode(PlayerJoinedMsg{InfoOf(p)}), p.number);
    LogCount("joined", p);
    out_.ListingChanged();
}

// Brings one connection up to date over the reliable channel: the room with its present options
// and properties, its ticket, who is away, then the history. The room comes first because the
// later messages refer to its players.
void Room::Welcome(const Player& p, double now) {
    JoinedRoomMsg joined;
    joined.name = name_;
    joined.localNumber = p.number;
    joined.hostNumber = host_;
    joined.options = options_;
    for (const auto& [number, other] : players_)
        joined.players.push_back(InfoOf(other));
    joined.serverTime = now;
    out_.SendTo(p.peer, Channel::Reliable, Encode(joined));
    if (!p.ticket.empty()) out_.SendTo(p.peer, Channel::Reliable, Encode(RejoinTicketMsg{p.ticket}));
    // JoinedRoom lists every seat; who of them is away comes next.
    for (const auto& [number, other] : players_)
        if (!other.active) out_.SendTo(p.peer, Channel::Reliable, Encode(PlayerActivityMsg{number, false, host_}));
    // The late joiner gets the room's history in the order it happened.
    for (const ReplayEntry& e : replay_)
        out_.SendTo(p.peer, Channel::Reliable, e.message);
}

// Frees a seat and announces it. An unknown number is ignored, so a second call for the same
// player does nothing.
void Room::Leave(int32_t number, double now) {
    now_ = now;
    auto leaving = players_.find(number);
    if (leaving == players_.end()) return;
    Uncharge(leaving->second.propertyBytes);
    // Moved out before the erase, because the log line below still needs the name; logging after
    // the erase makes the count the new one.
    Player gone = std::move(leaving->second);
    players_.erase(leaving);
    LogCount("left", gone);
    std::erase_if(roster_, [&](const auto& entry) { return entry.first == number; });

    // What the leaver cached goes with it; its own objects are destroyed with their buffered calls.
    // Room objects stay and pass to the new host.
    RemoveReplay([&](const ReplayEntry& e) { return e.kind == ReplayEntry::Event && e.sender == number; });
    // Collected first, since DestroyView erases from the map this loop walks. Calls the leaver
    // buffered on other players' objects or on room objects are kept.
    std::vector<int32_t> orphans;
    for (const auto& [viewId, view] : views_)
        if (view.creator == number && !view.roomObject) orphans.push_back(viewId);

    // Chosen after the seat is gone, so the leaver cannot be picked again. The message below
    // carries the new host.
    if (host_ == number) host_ = LowestActive();
    if (players_.empty()) emptySince_ = now;
    Broadcast(Channel::Reliable, Encode(PlayerLeftMsg{number, host_}));
    // The others hear of the departure before its objects vanish.
    for (int32_t viewId : orphans)
        DestroyView(viewId);
    out_.ListingChanged();
}

// The instantiation and the calls buffered on the object leave the replay together, so a late
// joiner never gets a call for an object it was not told of. The object's memory share comes back
// with the instantiation entry.
void Room::DestroyView(int32_t viewId) {
    views_.erase(viewId);
    RemoveReplay([&](const ReplayEntry& e) {
        return (e.kind == ReplayEntry::Instantiate || e.kind == ReplayEntry::Rpc) && e.viewId == viewId;
    });
    Broadcast(Channel::Reliable, Encode(DestroyedMsg{viewId}));
}

void Room::Refuse(const Player& p, MsgType op, ErrorCode code, const std::string& why) {
    out_.RefuseTo(p.peer, op, code, why);
}

// Charges the bytes when it returns true, so the caller must follow with AddReplay using the same
// cost. The entry count is tested first, so a full list charges nothing; a refusal has already
// been answered.
bool Room::ReplayHasRoom(const Player& p, MsgType op, size_t bytes) {
    if (replay_.size() < config_.maxCachedEntriesPerRoom && Charge(bytes)) return true;
    Refuse(p, op, ErrorCode::NotAllowed, "room cache is full");
    return false;
}

// A message is dropped without an answer when the seat is gone, is marked away or now belongs to
// another connection. That keeps a stale connection from acting for a player.
void Room::Handle(const Session& session, Channel channel, const ClientMessage& message, double now) {
    now_ = now;
    auto found = players_.find(session.playerNumber);
    if (found == players_.end() || !found->second.active || found->second.peer != session.peer) return;
    Player* sender = &found->second;
    // Chosen by type at compile time. A message type without a branch here falls through to the
    // refusal at the end.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, RaiseEventMsg>)
                OnRaiseEvent(*sender, channel, m, now);
            else if constexpr (std::is_same_v<M, SetRoomPropertiesMsg>)
                OnSetRoomProperties(*sender, m);
            else if constexpr (std::is_same_v<M, SetRoomFlagsMsg>)
                OnSetRoomFlags(*sender, m);
            else if constexpr (std::is_same_v<M, SetPlayerPropertiesMsg>)
                OnSetPlayerProperties(*sender, m);
            else if constexpr (std::is_same_v<M, InstantiateMsg>)
                OnInstantiate(*sender, m, now);
            else if constexpr (std::is_same_v<M, DestroyMsg>)
                OnDestroy(*sender, m);
            else if constexpr (std::is_same_v<M, RpcMsg>)
                OnRpc(*sender, m, now);
            else if constexpr (std::is_same_v<M, RemoveRpcsMsg>)
                OnRemoveRpcs(*sender, m);
            else if constexpr (std::is_same_v<M, RemoveCachedEventsMsg>)
                OnRemoveCachedEvents(*sender, m);
            else if constexpr (std::is_same_v<M, RemovePlayerMsg>)
                OnRemovePlayer(*sender, m);
            else
                Refuse(*sender, TypeOf(message), ErrorCode::InvalidRequest, "not a room operation");
        },
        message);
}

void Room::OnRaiseEvent(Player& sender, Channel channel, const RaiseEventMsg& m, double now) {
    // A removal request only: it clears the sender's own cached events of this code and relays
    // nothing.
    if (m.caching == EventCaching::RemoveFromRoomCache) {
        RemoveReplay([&](const ReplayEntry& e) {
            return e.kind == ReplayEntry::Event && e.sender == sender.number && e.code == m.code;
        });
        return;
    }
    // The sender's number and the time come from us, never from the client.
    scratch_.clear();
    // The bytes stay in the shared buffer until they are copied into the replay at the end, so
    // nothing in between may encode another message.
    EncodeEvent(scratch_, m.code, sender.number, now, m.payload.raw);
    const std::vector<uint8_t>& bytes = scratch_;
    // Checked against the cache before anything is relayed: a refused event reaches nobody, so
    // present players and late joiners do not end up with different histories.
    size_t cost = bytes.size() + kEntryOverhead;
    if (m.caching == EventCaching::AddToRoomCache && !ReplayHasRoom(sender, MsgType::RaiseEvent, cost)) return;
    // A recording keeps every event, whoever it went to (the kill and winner announcements too).
    if (m.hasTargets || m.receivers == ReceiverGroup::MasterClient) Record(bytes);
    // Unreliable traffic (movement) waits for the rest of the room's tick; reliable never does.
    TickGather::Verdict tick;
    if (channel == Channel::Unreliable) {
        // The sender's place in the roster, not its number: with players 1, 3 and 4, player 4 has
        // slot 2.
        size_t slot = 0;
        while (slot < roster_.size() && roster_[slot].first != sender.number)
            ++slot;
        tick = tick_.Add(slot, roster_.size(), now, config_.relayHoldSeconds);
    }
    auto send = [&](PeerId peer) {
        if (tick.releaseAt > 0)
            out_.SendHeld(peer, bytes, tick.releaseAt);
        else
            out_.SendTo(peer, channel, bytes);
    };
    if (m.hasTargets) {
        // Each target is served at its first mention: with 2, 3, 2 the last entry finds an equal
        // one before it and is skipped. Numbers without a peer are passed over.
        for (size_t i = 0; i < m.targets.size(); ++i) {
            int32_t target = m.targets[i];
            if (std::find(m.targets.begin(), m.targets.begin() + i, target) != m.targets.begin() + i)
                continue;
            if (PeerId peer = PeerOf(target)) send(peer);
        }
    } else if (m.receivers == ReceiverGroup::MasterClient) {
        if (PeerId host = PeerOf(host_)) send(host);
    } else {
        // Events for targets or the host were recorded above, so each event is recorded once.
        Record(bytes);
        const int32_t except = m.receivers == ReceiverGroup::Others ? sender.number : 0;
        for (const auto& [number, peer] : roster_)
            if (number != except) send(peer);
    }
    // After this event has been queued, so that the one completing the tick leaves together with
    // those held before it.
    if (tick.complete)
        for (const auto& [number, peer] : roster_)
            out_.Release(peer);
    if (m.caching == EventCaching::AddToRoomCache)
        AddReplay(ReplayEntry{ReplayEntry::Event, sender.number, 0, m.code, {}, bytes, cost});
}

void Room::OnSetRoomProperties(Player& sender, const SetRoomPropertiesMsg& m) {
    if (sender.number != host_) {
        Refuse(sender, MsgType::SetRoomProperties, ErrorCode::NotAllowed,
               "only the host writes room properties");
        return;
    }
    // Merged into a copy, so a refusal leaves the present properties untouched.
    PropertyTable merged = options_.customProperties;
    merged.Merge(m.properties);
    long long delta = PropertyDelta(options_.customProperties, m.properties);
    // The table's size is tested before the charge, so nothing is booked for a table that is
    // refused anyway. Growth of 40 bytes is charged here; a shrink of 25 is released below once
    // the write is accepted.
    if (merged.Size() > config_.maxPropertiesPerTable || (delta > 0 && !Charge(static_cast<size_t>(delta)))) {
        Refuse(sender, MsgType::SetRoomProperties, ErrorCode::NotAllowed, "too many room properties");
        return;
    }
    if (delta < 0) Uncharge(static_cast<size_t>(-delta));
    // Added as signed numbers because the delta may be negative.
    roomPropertyBytes_ = static_cast<size_t>(static_cast<long long>(roomPropertyBytes_) + delta);
    options_.customProperties = std::move(merged);
    // Only the changes are sent, not the whole table; newcomers get the merged one with the room's
    // options.
    Broadcast(Channel::Reliable, Encode(RoomPropertiesChangedMsg{sender.number, m.properties}));
    out_.ListingChanged();
}

// A flag absent from the message keeps its value, but the answer carries all three. Lowering the
// limit under the present count removes nobody; JoinRefusal just turns newcomers away.
void Room::OnSetRoomFlags(Player& sender, const SetRoomFlagsMsg& m) {
    if (sender.number != host_) {
        Refuse(sender, MsgType::SetRoomFlags, ErrorCode::NotAllowed, "only the host changes the room");
        return;
    }
    if (m.open) options_.open = *m.open;
    if (m.visible) options_.visible = *m.visible;
    if (m.maxPlayers) {
        uint8_t max = *m.maxPlayers;
        options_.maxPlayers = max == 0 || max > config_.maxPlayersPerRoom ? config_.maxPlayersPerRoom : max;
    }
    Broadcast(Channel::Reliable,
              Encode(RoomFlagsChangedMsg{options_.open, options_.visible, options_.maxPlayers}));
    out_.ListingChanged();
}

// Players write their own properties and the host writes anyone's. Host-only keys have one
// exception: a player may set such a key on itself while it has not been set.
void Room::OnSetPlayerProperties(Player& sender, const SetPlayerPropertiesMsg& m) {
    auto it = players_.find(m.target);
    if (it == players_.end()) {
        Refuse(sender, MsgType::SetPlayerProperties, ErrorCode::InvalidRequest,
               fmt::format("no player {}", m.target));
        return;
    }
    if (m.target != sender.number && sender.number != host_) {
        Refuse(sender, MsgType::SetPlayerProperties, ErrorCode::NotAllowed,
               fmt::format("player {} may not write the properties of player {}", sender.number, m.target));
        return;
    }
    Player& target = it->second;
    uint32_t written = 0;  // host-only keys this write sets
    // All keys are checked before anything changes, so one forbidden key refuses the whole
    // message.
    for (const auto& [key, value] : m.properties.Entries()) {
        int index = HostOnlyIndex(key);
        if (index < 0) continue;
        // Key number 2 in the host-only list is bit value 4.
        uint32_t bit = uint32_t{1} << index;
        // A player's own starting facts: its first write of the key, while nobody has set it.
        bool first = m.target == sender.number && !(target.hostKeysSet & bit);
        if (sender.number != host_ && !first) {
            Refuse(sender, MsgType::SetPlayerProperties, ErrorCode::NotAllowed,
                   fmt::format("only the host writes {} of player {}", std::get<std::string>(key), m.target));
            return;
        }
        // A null does not count as setting the key, so a player's first real write is still open
        // after it. A write by the host does count and closes it.
        if (!value.IsNull()) written |= bit;
    }
    PropertyTable merged = target.properties;
    merged.Merge(m.properties);
    long long delta = PropertyDelta(target.properties, m.properties);
    if (merged.Size() > config_.maxPropertiesPerTable || (delta > 0 && !Charge(static_cast<size_t>(delta)))) {
        Refuse(sender, MsgType::SetPlayerProperties, ErrorCode::NotAllowed, "too many player properties");
        return;
    }
    if (delta < 0) Uncharge(static_cast<size_t>(-delta));
    // Kept per player because Leave releases exactly this amount.
    target.propertyBytes = static_cast<size_t>(static_cast<long long>(target.propertyBytes) + delta);
    // Stored only now that the write can no longer be refused; earlier, a refusal would use up the
    // player's first write.
    target.hostKeysSet |= written;
    target.properties = std::move(merged);
    Broadcast(Channel::Reliable, Encode(PlayerPropertiesChangedMsg{sender.number, m.target, m.properties}));
}

// The client picks the view id, but the id itself encodes its creator and whether it is a room
// object. Both must match the message, which keeps players from taking ids in each other's ranges.
void Room::OnInstantiate(Player& sender, const InstantiateMsg& m, double now) {
    const char* problem = nullptr;
    if (m.templateName.empty() || m.templateName.size() > 128)
        problem = "bad template name";
    else if (!IsArrayPayload(m.data))
        problem = "instantiation data is not an array";
    else if (ViewCreator(m.viewId) != sender.number || IsRoomObjectId(m.viewId) != m.roomObject)
        problem = "view id outside the sender's range";
    else if (views_.count(m.viewId))
        problem = "view id in use";
    else if (m.roomObject && sender.number != host_)
        problem = "only the host creates room objects";
    if (problem) {
        // The first letter of the text picks the error code: only the host-only message begins
        // with 'o'. Rewording a problem or adding one can therefore change the code sent.
        Refuse(sender, MsgType::Instantiate,
               problem[0] == 'o' ? ErrorCode::NotAllowed : ErrorCode::InvalidRequest,
               fmt::format("{} (view {})", problem, m.viewId));
        return;
    }
    const std::vector<uint8_t>& bytes = Encode(InstantiatedMsg{m.viewId,
                                                               sender.number,
                                                               m.templateName,
                                                               m.position,
                                                               m.rotation,
                                                               m.group,
                                                               m.roomObject,
                                                               now,
                                                               {Value(), m.data.raw}});
    size_t cost = bytes.size() + kEntryOverhead + kViewOverhead;
    // Before the view is registered, so a refusal leaves no object behind that newcomers would
    // never hear of.
    if (!ReplayHasRoom(sender, MsgType::Instantiate, cost)) return;
    views_[m.viewId] = View{sender.number, m.roomObject};
    // The creator receives it too, with the server's time in it.
    Broadcast(Channel::Reliable, bytes);
    AddReplay(ReplayEntry{ReplayEntry::Instantiate, sender.number, m.viewId, 0, {}, bytes, cost});
}

// The host may destroy any object listed here, and a player the ones it created, except room
// objects, which belong to the current host. Scene views that were never instantiated are not in
// the map and are answered as unknown.
void Room::OnDestroy(Player& sender, const DestroyMsg& m) {
    auto it = views_.find(m.viewId);
    if (it == views_.end()) {
        Refuse(sender, MsgType::Destroy, ErrorCode::InvalidRequest, fmt::format("no view {}", m.viewId));
        return;
    }
    bool owner = it->second.roomObject ? sender.number == host_ : sender.number == it->second.creator;
    if (!owner && sender.number != host_) {
        Refuse(sender, MsgType::Destroy, ErrorCode::NotAllowed,
               fmt::format("view {} is not yours", m.viewId));
        return;
    }
    DestroyView(m.viewId);
}

// Scene views are accepted by their id alone, since they are not created through OnInstantiate;
// any other view must exist. Arguments are passed on as raw bytes with the sender's number and the
// server's time.
void Room::OnRpc(Player& sender, const RpcMsg& m, double now) {
    if (!IsSceneView(m.viewId) && !views_.count(m.viewId)) {
        Refuse(sender, MsgType::Rpc, ErrorCode::InvalidRequest, fmt::format("no view {}", m.viewId));
        return;
    }
    if (m.method.empty() || m.method.size() > 128 || !IsArrayPayload(m.args)) {
        Refuse(sender, MsgType::Rpc, ErrorCode::InvalidRequest, "bad method name or arguments");
        return;
    }
    const std::vector<uint8_t>& bytes =
        Encode(RpcCallMsg{m.viewId, sender.number, now, m.method, {Value(), m.args.raw}});
    // A call for named players (an answer meant for the asker alone) reaches only them.
    if (!m.players.empty()) {
        // This path does not go through Broadcast, so it records for itself. Naming players
        // overrides the target, so such a call is never buffered.
        Record(bytes);
        // A player named twice is called once.
        for (size_t i = 0; i < m.players.size(); ++i) {
            const int32_t number = m.players[i];
            if (std::find(m.players.begin(), m.players.begin() + i, number) != m.players.begin() + i)
                continue;
            if (PeerId peer = PeerOf(number)) out_.SendTo(peer, Channel::Reliable, bytes);
        }
        return;
    }
    bool buffered = m.target == RpcTarget::AllBuffered || m.target == RpcTarget::OthersBuffered;
    // The method name is counted again because the entry keeps its own copy beside the encoded
    // bytes, for OnRemoveRpcs to compare.
    size_t cost = bytes.size() + m.method.size() + kEntryOverhead;
    if (buffered && !ReplayHasRoom(sender, MsgType::Rpc, cost)) return;
    switch (m.target) {
        case RpcTarget::All:
        case RpcTarget::AllBuffered:
            Broadcast(Channel::Reliable, bytes);
            break;
        case RpcTarget::Others:
        case RpcTarget::OthersBuffered:
            Broadcast(Channel::Reliable, bytes, sender.number);
            break;
        case RpcTarget::MasterClient:
            // Sent to one peer without Broadcast, so the recording is made here.
            Record(bytes);
            if (PeerId host = PeerOf(host_)) out_.SendTo(host, Channel::Reliable, bytes);
            break;
    }
    if (buffered)
        AddReplay(ReplayEntry{ReplayEntry::Rpc, sender.number, m.viewId, 0, m.method, bytes, cost});
}

// Only affects what late joiners will be sent; present players are not told. A room object or an
// unknown view has no owner here, which leaves clearing its calls to the host.
void Room::OnRemoveRpcs(Player& sender, const RemoveRpcsMsg& m) {
    auto it = views_.find(m.viewId);
    bool owner = it != views_.end() && !it->second.roomObject && it->second.creator == sender.number;
    if (!owner && sender.number != host_) {
        Refuse(sender, MsgType::RemoveRpcs, ErrorCode::NotAllowed,
               fmt::format("only the host or the owner clears the calls of view {}", m.viewId));
        return;
    }
    // Without a method name every buffered call of the view goes.
    RemoveReplay([&](const ReplayEntry& e) {
        return e.kind == ReplayEntry::Rpc && e.viewId == m.viewId && (!m.method || e.method == *m.method);
    });
}

// Limited to the sender's own events, so no host check is needed. Without a code all of them go.
void Room::OnRemoveCachedEvents(Player& sender, const RemoveCachedEventsMsg& m) {
    RemoveReplay([&](const ReplayEntry& e) {
        return e.kind == ReplayEntry::Event && e.sender == sender.number && (!m.code || e.code == *m.code);
    });
}

}  // namespace net
