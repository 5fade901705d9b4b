/*
 * Carries fixed phrases from a speaker's machine through the host to the machines that may read
 * them. Say raises a ChatRequest to the master client; there Take runs Refusal and, if nothing
 * objects, raises a ChatSaid, which Heard turns into text, stores and hands to OnLine. A line
 * travels as ids, so each machine builds the words from its own phrases and rooms, and these must
 * agree between machines. Install connects both events to their handlers.
 */
#include "game/meetings/QuickChat.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/match/LevelManager.h"
#include "game/meetings/MeetingService.h"
#include "game/meetings/MeetingTexts.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RaisedEvents.h"

namespace game {

namespace {
// Reads four bytes from `at` on without checking bounds, so the callers compare the array's size
// first. One element of another type rejects the whole line.
std::optional<ChatLine> LineFrom(const net::ObjectArray& a, std::size_t at) {
    const auto* speaker = a[at].TryGet<std::uint8_t>();
    const auto* phrase = a[at + 1].TryGet<std::uint8_t>();
    const auto* colour = a[at + 2].TryGet<std::uint8_t>();
    const auto* room = a[at + 3].TryGet<std::uint8_t>();
    if (!speaker || !phrase || !colour || !room) return std::nullopt;
    return ChatLine{*speaker, *phrase, *colour, *room};
}
net::ObjectArray LineTo(const ChatLine& l) {
    return {net::Value(l.speaker), net::Value(l.phrase), net::Value(l.colourOf), net::Value(l.room)};
}
// "CargoBay" reads "Cargo Bay": the station's objects are named in one word.
std::string Spoken(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A space goes in only between a lower-case and an upper-case letter: in "CargoBay" at i =
        // 5, 'B' follows 'o'; "ABRoom" stays whole, as 'R' follows 'B'. The casts matter because
        // isupper and islower are undefined for negative char values.
        if (i > 0 && std::isupper(static_cast<unsigned char>(name[i])) && std::islower(static_cast<unsigned char>(name[i - 1])))
            out += ' ';
        out += name[i];
    }
    return out;
}

void Replace(std::string& text, const std::string& slot, const std::string& with) {
    if (std::size_t at = text.find(slot); at != std::string::npos) text.replace(at, slot.size(), with);
}
}  // namespace

// [speaker u8, phrase u8, colour of u8, room u8]
net::Value ChatRequest::ToPayload() const {
    return net::Value(LineTo(line));
}
std::optional<ChatRequest> ChatRequest::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = payload.TryGet<net::ObjectArray>();
    if (!a || a->size() != 4) return std::nullopt;
    std::optional<ChatLine> line = LineFrom(*a, 0);
    if (!line) return std::nullopt;
    return ChatRequest{*line};
}

// [speaker u8, phrase u8, colour of u8, room u8, ghosts bool]
net::Value ChatSaid::ToPayload() const {
    net::ObjectArray a = LineTo(line);
    a.push_back(net::Value(ghosts));
    return net::Value(a);
}
std::optional<ChatSaid> ChatSaid::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = payload.TryGet<net::ObjectArray>();
    if (!a || a->size() != 5) return std::nullopt;
    std::optional<ChatLine> line = LineFrom(*a, 0);
    const bool* ghosts = (*a)[4].TryGet<bool>();
    if (!line || !ghosts) return std::nullopt;
    return ChatSaid{*line, *ghosts};
}

// Keeps, per speaker, the times of accepted lines still inside the window of gap times burst. With
// a gap of 2 s and a burst of 3, lines at 0, 1 and 2 pass, one at 3 is refused, and at 6 the entry
// from 0 drops out (0 + 6 <= 6), so one more passes.
bool ChatRate::Take(std::uint8_t speaker, double now) {
    std::deque<double>& spent = spent_[speaker];
    // At most `burst_` lines in any stretch of `burst_` gaps: a few at once, then one a gap.
    while (!spent.empty() && spent.front() + gap_ * burst_ <= now) spent.pop_front();
    // A refused line is not recorded, so repeated tries do not lengthen the wait.
    if (static_cast<int>(spent.size()) >= burst_) return false;
    spent.push_back(now);
    return true;
}

QuickChat::QuickChat(engine::World& world) : world_(world) {
    const std::filesystem::path file =
        std::filesystem::path(world.GetPaths().contentPath) / "settings" / "QuickChat.json";
    std::ifstream in(file);
    if (!in) {
        world.Logger().Warning("QuickChat.json is missing: the quick chat has no phrases");
        return;
    }
    try {
        const engine::Json j = engine::Json::parse(in);
        for (const engine::Json& p : j.at("_phrases")) {
            const int id = p.at("id").get<int>();
            // Checked as int before narrowing, or 257 would wrap to 1. Zero is kept out because
            // the wheel uses it for "no phrase picked".
            if (id <= 0 || id > 254) throw std::invalid_argument("a phrase id must be 1-254");
            phrases_.push_back({static_cast<std::uint8_t>(id), p.at("text").get<std::string>()});
        }
        rate_ = ChatRate(j.value("_minSecondsBetween", 2.0), j.value("_burst", 3));
        roomsPath_ = j.value("_rooms", roomsPath_);
    } catch (const std::exception& e) {
        // One bad entry drops the phrases already read too, so the list is whole or empty; with it
        // empty, Refusal turns down any line.
        phrases_.clear();
        world.Logger().Error("QuickChat.json: " + std::string(e.what()) + "; the quick chat has no phrases");
    }
}

QuickChat& QuickChat::Install(engine::World& world) {
    QuickChat* existing = world.Registry().Get<QuickChat>();
    QuickChat& chat = existing ? *existing : world.Registry().Emplace<QuickChat>(world);
    RaisedEventTable& events = RaisedEventTable::Of(world);
    events.Add<ChatRequest>({EventSender::Anyone, false, true},
                            [&chat](const EventInfo& info, const ChatRequest& r) { chat.Take(info, r); });
    events.Add<ChatSaid>({EventSender::Host, true}, [&chat](const EventInfo&, const ChatSaid& s) { chat.Heard(s); });
    return chat;
}

QuickChat* QuickChat::Of(engine::World& world) {
    return world.Registry().Get<QuickChat>();
}

const ChatPhrase* QuickChat::Phrase(std::uint8_t id) const {
    for (const ChatPhrase& p : phrases_)
        if (p.id == id) return &p;
    return nullptr;
}

const std::vector<ChatRoom>& QuickChat::Rooms() {
    LevelManager* level = LevelManager::Instance(world_);
    if (level == roomsLevel_.Get()) return rooms_;
    roomsLevel_ = engine::Ref<engine::Component>(level);
    rooms_.clear();
    // The children's order gives each room the index that travels in a line. The list stops at 255
    // entries, indices 0 to 254, so kNoRoom (255) can never name a room.
    if (engine::GameObject* rooms = world_.Find(roomsPath_))
        for (engine::Transform* room : rooms->GetTransform().Children())
            if (rooms_.size() < kNoRoom) rooms_.push_back({Spoken(room->GetGameObject().Name()), room->Position()});
    return rooms_;
}

std::uint8_t QuickChat::RoomAt(const engine::Vector3& position) {
    const std::vector<ChatRoom>& rooms = Rooms();
    std::uint8_t best = kNoRoom;
    float nearest = 1e9f;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const float d = glm::distance(rooms[i].centre, position);
        if (d < nearest) {
            nearest = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

std::string QuickChat::ColourName(std::uint8_t player) const {
    RoomSession* network = RoomSession::Of(world_);
    NetworkedPlayerBase* p = network ? network->GetPlayerById(player) : nullptr;
    return p ? PlayerMarks::Of(world_).ColourName(p->Color()) : "someone";
}

std::string QuickChat::Text(const ChatLine& line) const {
    const ChatPhrase* phrase = Phrase(line.phrase);
    if (!phrase) return "";
    std::string text = phrase->text;
    Replace(text, "{colour}", ColourName(line.colourOf));
    // Reads rooms_ directly because this method is const, so Rooms must have run for the current
    // level first. kNoRoom lies beyond the list's end and gives "somewhere".
    const std::string room = line.room < rooms_.size() ? rooms_[line.room].name : "somewhere";
    Replace(text, "{room}", room);
    return ColourName(line.speaker) + ": " + text;
}

// Returns the first check that fails. A line that passes is counted against the speaker's rate, so
// call this once for each request: a mere query would use up one of the speaker's turns.
const char* QuickChat::Refusal(const ChatLine& line, std::int32_t sender, double now) {
    RoomSession* network = RoomSession::Of(world_);
    NetworkedPlayerBase* speaker = network ? network->GetPlayerById(line.speaker) : nullptr;
    // Ownership is tested against the event's sender, since the speaker id in the payload can name
    // any player.
    if (!speaker || MeetingService::OwnerOf(world_, *speaker) != sender) return "the sender does not own the speaker";
    const ChatPhrase* phrase = Phrase(line.phrase);
    if (!phrase) return "no such phrase";
    // The slot must be filled exactly when the phrase asks for it: colourOf 2 is refused for a
    // phrase without {colour}, and so is 0 for one that has it.
    if (phrase->NeedsColour() != (line.colourOf != 0)) return "the colour slot does not fit the phrase";
    if (line.colourOf != 0 && !network->GetPlayerById(line.colourOf)) return "the colour names no player";
    if (phrase->NeedsRoom() != (line.room != kNoRoom)) return "the room slot does not fit the phrase";
    if (line.room != kNoRoom && line.room >= Rooms().size()) return "no such room";
    LevelManager* level = LevelManager::Instance(world_);
    MeetingService* meetings = MeetingService::Of(world_);
    const bool lobby = level && level->GameMode() == gameMode::Lobby;
    const bool meeting = meetings && HoldsMatch(meetings->Phase());
    if (!lobby && !meeting) return "not in a meeting or the lobby";
    // Must stay last: Take records the line, and a request refused for another reason would
    // otherwise cost the speaker a turn.
    if (!rate_.Take(line.speaker, now)) return "too many lines at once";
    return nullptr;
}

void QuickChat::Say(const NetworkedPlayerBase& speaker, std::uint8_t phrase, std::uint8_t colourOf, std::uint8_t room) {
    RoomSession* network = RoomSession::Of(world_);
    if (!network) return;
    EventOptions options;
    options.receivers = EventReceivers::MasterClient;
    network->Raise(ChatRequest{{speaker.Id(), phrase, colourOf, room}}, options);
    network->Flush();
}

void QuickChat::Take(const EventInfo& info, const ChatRequest& request) {
    RoomSession* network = RoomSession::Of(world_);
    if (!network || !network->IsHost()) return;
    if (const char* why = Refusal(request.line, info.sender, network->ServerTime())) {
        world_.Logger().Warningf("Refused chat line from player {}: {}", request.line.speaker, why);
        return;
    }
    NetworkedPlayerBase* speaker = network->GetPlayerById(request.line.speaker);
    LevelManager* level = LevelManager::Instance(world_);
    // Being dead counts only in the Multiplayer mode; in the lobby a speaker marked dead is heard
    // by everyone.
    const bool ghost = speaker && speaker->Dead() && level && level->GameMode() == gameMode::Multiplayer;
    EventOptions options;
    if (ghost) {
        // A ghost's line reaches the machines whose own player is dead, and nobody else.
        std::vector<std::int32_t> dead;
        // The targets are owner ids, not player ids. Bots are passed over, so a dead bot adds no
        // machine to the list.
        for (NetworkedPlayerBase* p : network->PlayerInstances())
            if (p->Dead() && !p->IsBot()) dead.push_back(MeetingService::OwnerOf(world_, *p));
        options.targets = dead;
    } else {
        options.receivers = EventReceivers::All;
    }
    network->Raise(ChatSaid{request.line, ghost}, options);
    network->Flush();  // said now, not with the next movement tick
}

void QuickChat::Heard(const ChatSaid& said) {
    RoomSession* network = RoomSession::Of(world_);
    const NetworkedPlayerBase* local = network ? network->LocalPlayer() : nullptr;
    if (said.ghosts && !(local && local->Dead())) return;  // never shown to the living
    // Text cannot refresh the room list itself, so without this call a machine that has not yet
    // asked for its rooms would read "somewhere".
    Rooms();
    const std::string text = said.ghosts ? "(ghost) " + Text(said.line) : Text(said.line);
    if (text.empty()) return;
    heard_.push_back(text);
    while (heard_.size() > 8) heard_.pop_front();
    world_.Logger().Info("Chat: " + text);
    OnLine.Invoke(said.line, text);
}

}  // namespace game
