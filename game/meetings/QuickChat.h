// The quick chat of meetings and the lobby: fixed phrases from content (QuickChat.json) with
// slots the game fills ("I saw {colour} near {room}"), asked of the host (event 36), which checks
// the speaker's owner, the phrase and its slots, the moment (a meeting or the lobby) and the
// speaker's rate, then passes the line on (event 37): to everybody from the living, to the dead
// alone from a ghost.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "net/protocol/Value.h"

namespace engine {
class Component;
class World;
}

namespace game {

struct EventInfo;
class NetworkedPlayerBase;

inline constexpr std::uint8_t kNoRoom = 255;

// A line as it travels: the phrase's id and what fills its slots (0 / kNoRoom: nothing).
struct ChatLine {
    std::uint8_t speaker = 0;
    std::uint8_t phrase = 0;
    std::uint8_t colourOf = 0;  // the player whose colour fills {colour}
    std::uint8_t room = kNoRoom;
    bool operator==(const ChatLine&) const = default;
};

// Event 36: a player's line, asked of the host.
struct ChatRequest {
    static constexpr std::uint8_t kCode = 36;
    ChatLine line;
    net::Value ToPayload() const;
    static std::optional<ChatRequest> FromPayload(const net::Value& payload);
};
// Event 37: the host passes a line on; `ghosts`: a ghost's line, for the dead only.
struct ChatSaid {
    static constexpr std::uint8_t kCode = 37;
    ChatLine line;
    bool ghosts = false;
    net::Value ToPayload() const;
    static std::optional<ChatSaid> FromPayload(const net::Value& payload);
};

struct ChatPhrase {
    std::uint8_t id = 0;
    std::string text;
    bool NeedsColour() const { return text.find("{colour}") != std::string::npos; }
    bool NeedsRoom() const { return text.find("{room}") != std::string::npos; }
};

struct ChatRoom {
    std::string name;
    engine::Vector3 centre{0.f};
};

// The rate a speaker may talk at: at most `burst` lines in any `burst` × `minSecondsBetween`
// seconds.
class ChatRate {
public:
    ChatRate(double minSecondsBetween, int burst) : gap_(minSecondsBetween), burst_(burst) {}
    // True (and counted) when the speaker may say a line at `now`.
    bool Take(std::uint8_t speaker, double now);
    void Forget() { spent_.clear(); }

private:
    double gap_;
    int burst_;
    std::map<std::uint8_t, std::deque<double>> spent_;
};

class QuickChat {
public:
    explicit QuickChat(engine::World& world);
    static QuickChat& Install(engine::World& world);
    static QuickChat* Of(engine::World& world);

    const std::vector<ChatPhrase>& Phrases() const { return phrases_; }
    const ChatPhrase* Phrase(std::uint8_t id) const;
    // The station's rooms of the open scene (found again when the scene changes).
    const std::vector<ChatRoom>& Rooms();
    // The room nearest to a place (kNoRoom without rooms).
    std::uint8_t RoomAt(const engine::Vector3& position);
    // The line as a player reads it: "Red: I saw Blue near Galley".
    std::string Text(const ChatLine& line) const;
    // Why the host refuses a line from `sender`, or null.
    const char* Refusal(const ChatLine& line, std::int32_t sender, double now);

    // The speaker's owner asks the host.
    void Say(const NetworkedPlayerBase& speaker, std::uint8_t phrase, std::uint8_t colourOf = 0,
             std::uint8_t room = kNoRoom);
    void Take(const EventInfo& info, const ChatRequest& request);  // the host
    void Heard(const ChatSaid& said);                                // every machine it reaches

    // The lines this machine heard, oldest first (the last few).
    const std::deque<std::string>& Heard() const { return heard_; }
    engine::Callback<const ChatLine&, const std::string&> OnLine;

private:
    std::string ColourName(std::uint8_t player) const;
    engine::World& world_;
    std::vector<ChatPhrase> phrases_;
    std::vector<ChatRoom> rooms_;
    std::string roomsPath_ = "Station/Rooms";
    engine::Ref<engine::Component> roomsLevel_;  // the match controller the rooms were found under
    ChatRate rate_{2.0, 3};
    std::deque<std::string> heard_;
};

}  // namespace game
