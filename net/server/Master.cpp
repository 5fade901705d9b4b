/*
 * Answers lobby and matchmaking requests with a listing, an address to connect to, or a refusal. A
 * create reserves its name in the directory before the client is redirected, while a join looks up
 * an existing room; both end in a GoToRoomMsg. Listings are incremental: a client entering the
 * lobby gets a full list and a version mark in its session, and OnTick later sends it the rooms
 * that changed past that mark. A room found in the directory is a snapshot, which can be out of
 * date when the client arrives.
 */
#include "net/server/Master.h"

#include <algorithm>

#include "net/protocol/Names.h"

namespace net {

namespace {

// Properties are filled in just for rooms still shown; a removed entry needs little more than its
// name for the client to drop it.
RoomListEntry EntryOf(const DirectoryRoom& room) {
    RoomListEntry e;
    e.name = room.name;
    e.playerCount = room.playerCount;
    e.maxPlayers = room.maxPlayers;
    e.open = room.open;
    // A hidden, closed-down or not yet created room is "removed" from the listing's point of view.
    e.removed = room.removed || !room.live || !room.visible;
    if (!e.removed) e.properties = room.listed;
    return e;
}

}  // namespace

Master::Master(std::string region, const ServerConfig& config, RoomDirectory& directory,
               const MemoryBudget& roomMemory, std::unique_ptr<Transport> transport,
               std::shared_ptr<spdlog::logger> log)
    : Node(NodeKind::Master, std::move(region), config, std::move(transport), std::move(log)),
      directory_(directory),
      roomMemory_(roomMemory) {}

// Needs at least one shard, which Create checks first. Ties go to the lowest index: counts of 2,
// 1, 1 pick shard 1 and become 2, 2, 1. The counts are not lowered when a room ends, so they
// measure placements and not current load.
int Master::PickShard() {
    placed_.resize(shards_.size(), 0);
    size_t best = 0;
    // New rooms go to the shard that was given the fewest, so rooms spread evenly over threads.
    for (size_t i = 0; i < shards_.size(); ++i)
        if (placed_[i] < placed_[best]) best = i;
    ++placed_[best];
    return static_cast<int>(best);
}

void Master::OnMessage(Session& s, Channel, ClientMessage& message) {
    if (std::holds_alternative<JoinLobbyMsg>(message)) {
        // The flag keeps a peer from being put in lobby_ twice. A repeated join still gets a fresh
        // full list.
        if (!s.inLobby) {
            s.inLobby = true;
            lobby_.push_back(s.peer);
        }
        Send(s, Channel::Reliable, LobbyJoinedMsg{});
        SendFullList(s);
    } else if (std::holds_alternative<LeaveLobbyMsg>(message)) {
        s.inLobby = false;
        std::erase(lobby_, s.peer);
    } else if (auto* create = std::get_if<CreateRoomMsg>(&message)) {
        Create(s, *create);
    } else if (auto* join = std::get_if<JoinRoomMsg>(&message)) {
        Join(s, *join);
    } else if (auto* random = std::get_if<JoinRandomRoomMsg>(&message)) {
        JoinRandom(s, *random);
    } else if (std::holds_alternative<GetRegionsMsg>(message)) {
        // Asked of a master, the list is this region's lobbies, one per live process: where its
        // players go when the process holding their room dies.
        Send(s, Channel::Reliable, RegionListMsg{directory_.RegionMasters()});
    } else {
        Refuse(s, TypeOf(message), ErrorCode::NotInRoom, "not in a room");
    }
}

void Master::Create(Session& s, const CreateRoomMsg& m) {
    std::string name = m.name;
    // In region "eu" the first unnamed room becomes "eu-1". The generated name goes through the
    // same check and reservation as one chosen by a client.
    if (name.empty()) name = fmt::format("{}-{}", region_, ++generatedNames_);
    switch (CheckName(name)) {
        case NameFault::None: break;
        case NameFault::TooLong:
            return Refuse(s, MsgType::CreateRoom, ErrorCode::InvalidRequest, "room name too long");
        case NameFault::Unsafe:
            return Refuse(s, MsgType::CreateRoom, ErrorCode::InvalidRequest, kUnsafeRoomName);
        case NameFault::Empty:
            return Refuse(s, MsgType::CreateRoom, ErrorCode::InvalidRequest, "room name is blank");
    }
    if (shards_.empty()) return Refuse(s, MsgType::CreateRoom, ErrorCode::ServerFull, "no game server");
    // Asks whether one message of the largest size would still fit. Nothing is charged here, so
    // the answer can change before the room is created.
    if (!roomMemory_.Fits(config_.limits.maxMessageBytes))
        return Refuse(s, MsgType::CreateRoom, ErrorCode::ServerFull, RoomMemorySpent(roomMemory_));
    int shard = PickShard();
    // The reservation carries an expiry time, so a client that never reaches the shard does not
    // have to give the name back. The redirect below is sent only after Reserved.
    switch (directory_.Reserve(s.appId, s.appVersion, name, shard, now_ + config_.reservationSeconds,
                               config_.maxRooms)) {
        case RoomDirectory::Claim::Taken:
            return Refuse(s, MsgType::CreateRoom, ErrorCode::RoomNameTaken,
                          ErrorCodeText(ErrorCode::RoomNameTaken));
        case RoomDirectory::Claim::Full:
            return Refuse(s, MsgType::CreateRoom, ErrorCode::ServerFull,
                          ErrorCodeText(ErrorCode::ServerFull));
        case RoomDirectory::Claim::Unreachable:
            return Refuse(s, MsgType::CreateRoom, ErrorCode::ServerFull, "the room directory cannot be reached");
        case RoomDirectory::Claim::Reserved:
            break;
    }
    Send(s, Channel::Reliable, GoToRoomMsg{shards_[shard].host, shards_[shard].Port(), name, true});
}

void Master::Join(Session& s, const JoinRoomMsg& m) {
    // The order of the checks decides which error a client sees: a full room of another game
    // version answers VersionMismatch, not RoomFull. A maxPlayers of 0 means no limit.
    std::optional<DirectoryRoom> room = directory_.Find(s.appId, m.name);
    auto fail = [&](ErrorCode code) { Refuse(s, MsgType::JoinRoom, code, ErrorCodeText(code)); };
    if (!room || !room->live) return fail(ErrorCode::RoomNotFound);
    if (room->appVersion != s.appVersion) return fail(ErrorCode::VersionMismatch);
    if (!room->open) return fail(ErrorCode::RoomClosed);
    if (room->maxPlayers && room->playerCount >= room->maxPlayers) return fail(ErrorCode::RoomFull);
    SendToRoom(s, *room);
}

void Master::SendToRoom(Session& s, const DirectoryRoom& room) {
    // A room of another process of the region: the client connects to that process's game server.
    if (!room.process.empty()) {
        Send(s, Channel::Reliable, GoToRoomMsg{room.host, room.port, room.name, false});
        return;
    }
    // The index comes from the directory and must match the list given to SetShards; at() throws
    // if it is out of range.
    const ShardAddress& shard = shards_.at(room.shard);
    Send(s, Channel::Reliable, GoToRoomMsg{shard.host, shard.Port(), room.name, false});
}

void Master::JoinRandom(Session& s, const JoinRandomRoomMsg& m) {
    std::optional<DirectoryRoom> room = directory_.FindRandom(s.appId, s.appVersion, m.skip);
    // The first player of a region always finds none (and then creates one): an answer, not a fault.
    if (!room)
        return Answer(s, MsgType::JoinRandomRoom, ErrorCode::NoMatchFound,
                      ErrorCodeText(ErrorCode::NoMatchFound));
    SendToRoom(s, *room);
}

void Master::SendFullList(Session& s) {
    std::vector<DirectoryRoom> rooms;
    // Asking from version 0 fetches the whole listing. The returned version becomes this member's
    // mark, from which OnTick continues.
    s.lobbySeen = directory_.ChangesSince(0, rooms);
    RoomListMsg list;
    list.full = true;
    for (const DirectoryRoom& room : rooms) {
        if (room.appId != s.appId || room.appVersion != s.appVersion) continue;
        RoomListEntry e = EntryOf(room);
        // A full list replaces what the client had, so rooms that are gone are left out instead of
        // being sent as removed.
        if (!e.removed) list.rooms.push_back(std::move(e));
    }
    Send(s, Channel::Reliable, list);
}

// Collects and prunes in one pass: a peer whose session is gone, or has left the lobby, is dropped
// from lobby_ here. The returned pointers are meant for immediate use within the tick.
std::vector<Session*> Master::LobbyMembers() {
    std::vector<Session*> members;
    std::erase_if(lobby_, [&](PeerId peer) {
        Session* s = FindSession(peer);
        if (s && s->inLobby) members.push_back(s);
        return !s || !s->inLobby;
    });
    return members;
}

void Master::OnTick() {
    std::vector<Session*> members = LobbyMembers();
    // Read before ChangesSince. A room changed by a shard in between may be sent now and again
    // next tick, since its version is above the mark stored below, but it is not missed.
    uint64_t version = directory_.Version();
    uint64_t oldestSeen = version;
    if (version != listedVersion_ && !members.empty()) {
        std::vector<DirectoryRoom> changed;
        uint64_t since = version;
        // One query from the oldest mark serves the whole lobby, and the loop below filters per
        // member. With marks 7 and 9 the query starts at 7, and a room changed at version 8 goes
        // to the first member only.
        for (Session* s : members)
            since = std::min(since, s->lobbySeen);
        directory_.ChangesSince(since, changed);
        for (Session* s : members) {
            RoomListMsg update;
            for (const DirectoryRoom& room : changed)
                if (room.version > s->lobbySeen && room.appId == s->appId && room.appVersion == s->appVersion)
                    update.rooms.push_back(EntryOf(room));
            // The mark moves even if nothing matched this member's game, so the same changes are
            // not examined for it again.
            s->lobbySeen = version;
            if (!update.rooms.empty()) Send(*s, Channel::Reliable, update);
        }
    }
    listedVersion_ = version;
    // Members have been brought up to `version` by now, so none of them needs older changes, and
    // that is the mark given to Expire.
    directory_.Expire(now_, oldestSeen);
}

}  // namespace net
