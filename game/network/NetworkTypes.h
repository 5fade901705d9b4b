// The small shared vocabulary of online play: the player roles, the scene modes of the match
// controller and the codes of the raised events every machine understands.
#pragma once

#include <cstdint>

namespace game {

// A player's side. Travels as one byte in raised events 3 and 11.
enum class playerType : std::uint8_t { Crewmate = 0, Imposter = 1 };

// What a play scene is running as.
enum class gameMode : std::uint8_t { Campaing = 0, Multiplayer = 1, Lobby = 2 };

// Raised-event codes (one byte on the wire).
enum class NetworkEvents : std::uint8_t {
    None = 1,
    SpawnPlayerRequest = 2,
    SpawnPlayerReponse = 3,
    KillPlayerRequest = 4,
    KillPlayerResponse = 5,
    FailedKillResponse = 6,
    StartMatch = 7,
    ConfirmMatchStart = 8,
    NetworkPlayerState = 9,
    Rematch = 10,
    BroadcastEndGame = 11,
    BroadcastPlayerPosition = 12,
};

inline const char* PlayerTypeName(playerType type) {
    switch (type) {
        case playerType::Crewmate:
            return "Crewmate";
        case playerType::Imposter:
            return "Imposter";
    }
    return "Unknown";
}

inline const char* GameModeName(gameMode mode) {
    switch (mode) {
        case gameMode::Campaing:
            return "Campaing";
        case gameMode::Multiplayer:
            return "Multiplayer";
        case gameMode::Lobby:
            return "Lobby";
    }
    return "Unknown";
}

// First id handed to a bot is one above this; human ids (room player numbers) stay below it
// because a room never holds more than this many players.
inline constexpr std::uint8_t kFirstBotIdBase = 100;

}  // namespace game
