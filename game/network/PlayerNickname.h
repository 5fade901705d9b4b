// The player's nickname: a setting kept with the preferences ("Nickname"), drawn once from the
// word list of content/settings/NicknameWords.json (an adjective and a noun, "BraveOtter") and
// edited in the settings menu. It travels in the room service's hello; the room makes it the
// seat's own (never empty, nobody else's). The check is the room names' (net::CheckName) with the
// game's own limit, and every machine, the host included, shows a human by ShownNickname whatever
// the server let through.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

inline constexpr const char* kNicknamePath = "Nickname";
inline constexpr const char* kUserIdPath = "PlayerUserId";
// Characters a nickname may have: a name tag over a character stays one short line.
inline constexpr int kNicknameCharacters = 16;

// Why `typed` cannot be the player's nickname, or "" when it can. Blanks at the ends do not
// count; a name spelt as a bot's ("Bot 101") is the bots' own.
std::string NicknameProblem(std::string_view typed);

// A human's room nickname as the game shows it: tidied, cut to the limit, and "Player N" for a
// name that still fails the check.
std::string ShownNickname(std::string_view roomNickname, int playerNumber);

struct NicknameWords {
    std::vector<std::string> adjectives;
    std::vector<std::string> nouns;
};
// content/settings/NicknameWords.json ({"adjectives": [...], "nouns": [...]}); a missing or
// malformed file is logged and a few built-in words stand in.
NicknameWords LoadNicknameWords(engine::World& world);
// An adjective and a noun drawn uniformly, written together ("BraveOtter").
std::string DrawNickname(const NicknameWords& words, std::mt19937& random);

// The stored nickname; the first time (or when the stored one fails the check, logged) one is
// drawn from the word list and stored.
std::string PlayerNickname(engine::World& world);
// Stores `typed` (tidied) as the nickname and hands it to the room client for its next
// connection; returns the problem instead, storing nothing, when it fails the check.
std::string SetPlayerNickname(engine::World& world, std::string_view typed);

// This game's user id for the room service's hello: 32 hex digits drawn once from the system's
// randomness and kept with the preferences ("PlayerUserId"). It proves nothing (the rooms publish
// it, and a client may send any), but a host's ban holds it beside the address, so the same game
// coming back on a new connection stays out.
std::string PlayerUserId(engine::World& world);

}  // namespace game
