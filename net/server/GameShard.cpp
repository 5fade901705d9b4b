#include "net/server/GameShard.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "net/protocol/Names.h"

namespace net {

GameShard::GameShard(int index, std::string region, const ServerConfig& config, RoomDirectory& directory,
                     MemoryBudget& roomMemory, MemoryBudget& recordings, std::unique_ptr<Transport> transport,
                     std::shared_ptr<spdlog::logger> log)
    : Node(NodeKind::Game, std::move(region), config, std::move(transport), std::move(log)),
      index_(index),
      directory_(directory),
      roomMemory_(roomMemory),
      recordings_(recordings) {
    label_ += "/" + std::to_string(index);
}

GameShard::~GameShard() {
    for (auto& [key, room] : rooms_)
        directory_.Remove(room->AppId(), room->Name());
}

const Room* GameShard::FindRoom(const std::string& appId, const std::string& name) const {
    auto it = rooms_.find({appId, name});
    return it == rooms_.end() ? nullptr : it->second.get();
}

void GameShard::SendTo(PeerId peer, Channel channel, std::span<const uint8_t> message) {
    SendEncoded(peer, channel, message);
}

void GameShard::SendHeld(PeerId peer, std::span<const uint8_t> message, double releaseAt) {
    SendEncodedHeld(peer, message, releaseAt);
}

void GameShard::Release(PeerId peer) {
    ReleaseHeld(peer);
}

void GameShard::RefuseTo(PeerId peer, MsgType op, ErrorCode code, const std::string& why) {
    if (Session* s = FindSession(peer)) Refuse(*s, op, code, why);
}

void GameShard::PlayerRemoved(PeerId peer) {
    if (Session* s = FindSession(peer)) {
        s->room = nullptr;
        s->playerNumber = 0;
        s->streamAllowance = 0;
    }
}

void GameShard::ListingChanged() {
    if (changed_) Publish(*changed_);
}

void GameShard::Publish(Room& room) {
    const RoomOptions& o = room.Options();
    directory_.Update(room.AppId(), room.Name(), room.PlayerCount(), o.maxPlayers, o.open, o.visible,
                      room.ListedProperties());
}

void GameShard::OnMessage(Session& s, Channel channel, ClientMessage& message) {
    if (auto* create = std::get_if<CreateRoomMsg>(&message)) return Create(s, *create);
    if (auto* join = std::get_if<JoinRoomMsg>(&message)) return Join(s, *join);
    if (auto* rejoin = std::get_if<RejoinRoomMsg>(&message)) return Rejoin(s, *rejoin);
    if (std::holds_alternative<GetRegionsMsg>(message)) {
        // The region's lobbies, kept fresh by players in a match for the day this process dies.
        Send(s, Channel::Reliable, RegionListMsg{directory_.RegionMasters()});
        return;
    }
    if (std::holds_alternative<LeaveRoomMsg>(message)) {
        LeaveCurrent(s);
        Send(s, Channel::Reliable, LeftRoomMsg{});
        return;
    }
    if (!s.room) {
        Refuse(s, TypeOf(message), ErrorCode::NotInRoom, "not in a room");
        return;
    }
    Room* room = s.room;
    changed_ = room;
    room->Handle(s, channel, message, now_);
    changed_ = nullptr;
    if (std::holds_alternative<InstantiateMsg>(message) || std::holds_alternative<DestroyMsg>(message) ||
        std::holds_alternative<RemovePlayerMsg>(message))
        UpdateStreamAllowances(*room);
}

void GameShard::UpdateStreamAllowances(const Room& room) {
    // One movement message per object and receiver: a host with a dozen bots in a full room sends
    // many times what a single player does, a flooder with one object gains next to nothing.
    double receivers = room.PlayerCount() > 0 ? room.PlayerCount() - 1 : 0;
    for (const auto& [peer, objects] : room.ObjectsPerPlayer()) {
        auto streamed = std::min<uint32_t>(objects, config_.maxPlayersPerRoom);
        if (Session* s = FindSession(peer))
            s->streamAllowance = config_.streamMessagesPerSecond * streamed * receivers;
    }
}

void GameShard::Create(Session& s, const CreateRoomMsg& m) {
    if (s.room) return Refuse(s, MsgType::CreateRoom, ErrorCode::InvalidRequest, "already in a room");
    if (NameFault fault = CheckName(m.name); fault != NameFault::None)
        return Refuse(s, MsgType::CreateRoom, ErrorCode::InvalidRequest,
                      fault == NameFault::Unsafe ? kUnsafeRoomName : "bad room name");
    if (m.options.customProperties.Size() > config_.maxPropertiesPerTable || m.options.lobbyKeys.size() > 32)
        return Refuse(s, MsgType::CreateRoom, ErrorCode::InvalidRequest, "too many properties");
    // A new room starts with what one message carried; when even that no longer fits, the
    // process holds all it may and new rooms wait for old ones to close.
    if (!roomMemory_.Fits(config_.limits.maxMessageBytes)) {
        directory_.Release(s.appId, m.name, index_);
        return Refuse(s, MsgType::CreateRoom, ErrorCode::ServerFull, RoomMemorySpent(roomMemory_));
    }
    if (!directory_.Activate(s.appId, s.appVersion, m.name, index_, config_.maxRooms))
        return Refuse(s, MsgType::CreateRoom, ErrorCode::RoomNameTaken,
                      ErrorCodeText(ErrorCode::RoomNameTaken));
    auto room = std::make_unique<Room>(s.appId, s.appVersion, m.name, m.options, config_, roomMemory_,
                                       static_cast<RoomOutput&>(*this), *log_);
    Room* r = room.get();
    rooms_[{s.appId, m.name}] = std::move(room);
    if (!config_.recordDir.empty()) StartRecording(*r);
    log_->info("room '{}' created by {} on shard {} of region {} ({} rooms here)", m.name, s.nickname, index_,
               region_, rooms_.size());
    changed_ = r;
    r->Join(s, now_);
    changed_ = nullptr;
    s.room = r;
    UpdateStreamAllowances(*r);
}

void GameShard::Join(Session& s, const JoinRoomMsg& m) {
    if (s.room) return Refuse(s, MsgType::JoinRoom, ErrorCode::InvalidRequest, "already in a room");
    auto it = rooms_.find({s.appId, m.name});
    if (it == rooms_.end())
        return Refuse(s, MsgType::JoinRoom, ErrorCode::RoomNotFound, ErrorCodeText(ErrorCode::RoomNotFound));
    Room& room = *it->second;
    if (auto refusal = room.JoinRefusal(s))
        return Refuse(s, MsgType::JoinRoom, *refusal, room.Banned(s) ? kBannedJoinText : ErrorCodeText(*refusal));
    changed_ = &room;
    room.Join(s, now_);
    changed_ = nullptr;
    s.room = &room;
    UpdateStreamAllowances(room);
}

void GameShard::Rejoin(Session& s, const RejoinRoomMsg& m) {
    if (s.room) return Refuse(s, MsgType::RejoinRoom, ErrorCode::InvalidRequest, "already in a room");
    auto it = rooms_.find({s.appId, m.name});
    if (it == rooms_.end())
        return Refuse(s, MsgType::RejoinRoom, ErrorCode::RoomNotFound, ErrorCodeText(ErrorCode::RoomNotFound));
    Room& room = *it->second;
    if (auto refusal = room.RejoinRefusal(s, m.number, m.ticket))
        return Refuse(s, MsgType::RejoinRoom, *refusal,
                      *refusal == ErrorCode::NotAllowed ? kBannedJoinText : ErrorCodeText(*refusal));
    // The player is back on a new connection before we noticed the old one go (a phone that
    // changed networks): the ticket says it is the same player, but a seat whose connection is
    // still heard is somebody's who plays, and a ticket never takes that. Only one silent for the
    // drop timeout goes; until then the rejoiner is told to try again.
    Session* old = nullptr;
    if (PeerId stale = room.ActivePeer(m.number)) old = FindSession(stale);
    if (old && now_ - old->heardAt < config_.dropTimeoutSeconds)
        return Refuse(s, MsgType::RejoinRoom, ErrorCode::NotAllowed,
                      fmt::format("the seat of player {} is in use (its connection was heard {:.1f} s ago)",
                                  m.number, now_ - old->heardAt));
    changed_ = &room;
    if (room.ActivePeer(m.number)) {
        if (old) {
            old->room = nullptr;
            Drop(*old, "replaced", "its player came back on another connection");
        }
        room.Drop(m.number, now_);
    }
    room.Rejoin(s, m.number, now_);
    changed_ = nullptr;
    s.room = &room;
    UpdateStreamAllowances(room);  // one receiver more, and it may own objects again
}

void GameShard::LeaveCurrent(Session& s, bool dropped) {
    Room* room = s.room;
    if (!room) return;
    s.room = nullptr;
    s.streamAllowance = 0;
    changed_ = room;
    if (dropped)
        room->Drop(s.playerNumber, now_);
    else
        room->Leave(s.playerNumber, now_);
    changed_ = nullptr;
    UpdateStreamAllowances(*room);  // the others have one receiver less; a new host owns the room's objects
}

void GameShard::OnSessionClosed(Session& s) {
    // A peer we dropped for what it sent gets no seat kept for it.
    LeaveCurrent(s, !s.dropped);
}

void GameShard::StartRecording(Room& room) {
    // One file a room: its name (letters and digits kept) and the wall-clock time it opened.
    std::string safe;
    for (char c : room.Name()) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    std::string path = fmt::format("{}/{}-{}.cfr", config_.recordDir, safe, ms);
    std::string error;
    if (room.StartRecording(path, recordings_, error))
        log_->info("room '{}' is recorded to {}", room.Name(), path);
    else
        log_->warn("room '{}' is not recorded: {}", room.Name(), error);
}

void GameShard::OnTick() {
    // Walking every room is the shard's cost per room, so it runs a few times a second rather than
    // every step: an empty room outlives its time to live by at most the interval.
    if (now_ < nextRoomWalk_) return;
    nextRoomWalk_ = now_ + kRoomWalkSeconds;
    uint64_t players = 0;
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        Room& room = *it->second;
        changed_ = &room;
        const auto before = room.PlayerCount();
        room.ExpireInactive(now_);
        changed_ = nullptr;
        if (room.PlayerCount() != before) UpdateStreamAllowances(room);
        players += room.PlayerCount();
        if (room.Empty() && now_ - room.EmptySince() >= room.EmptyTtlSeconds()) {
            log_->info("room '{}' closed ({} rooms left here)", room.Name(), rooms_.size() - 1);
            directory_.Remove(room.AppId(), room.Name());
            it = rooms_.erase(it);
        } else {
            ++it;
        }
    }
    metrics_.rooms.store(rooms_.size(), std::memory_order_relaxed);
    metrics_.players.store(players, std::memory_order_relaxed);
}

}  // namespace net
