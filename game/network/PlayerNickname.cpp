/*
 * Vets, draws and stores the nickname a player goes by, and keeps the user id that goes with it.
 * NicknameProblem is the single gate: typed names, stored names, room names and the single words
 * of the word list all pass through it, and an empty string from it means accepted. PlayerNickname
 * and SetPlayerNickname share one preference key, so a typed name replaces a drawn one.
 */
#include "game/network/PlayerNickname.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/Json.h"
#include "engine/core/Preferences.h"
#include "engine/core/World.h"
#include "game/network/NetworkManager.h"
#include "net/protocol/Names.h"

namespace game {

namespace {

// "Bot" and a number, as the game names its bots on tags and the end panel.
bool SpeltAsBot(std::string_view name) {
    // Three letters, a space and one digit are the least that can match; the length test also
    // makes the fixed indexes below valid.
    if (name.size() < 5) return false;
    if (std::tolower(static_cast<unsigned char>(name[0])) != 'b' ||
        std::tolower(static_cast<unsigned char>(name[1])) != 'o' ||
        std::tolower(static_cast<unsigned char>(name[2])) != 't' || name[3] != ' ')
        return false;
    // One non-digit frees the name: "bot 007" is a bot's, "Bot 12a" is not.
    for (char c : name.substr(4))
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::vector<std::string> Words(const engine::Json& json, const char* key) {
    std::vector<std::string> words;
    // A missing key or a value that is not an array gives an empty list, which the caller must
    // handle. Words are checked one by one, so a pair can still be too long.
    if (auto it = json.find(key); it != json.end() && it->is_array())
        for (const engine::Json& w : *it)
            if (w.is_string() && NicknameProblem(w.get<std::string>()).empty())
                words.push_back(w.get<std::string>());
    return words;
}

}  // namespace

std::string NicknameProblem(std::string_view typed) {
    // Unsafe characters refuse the name as they refuse a room's: the player sees what goes out.
    if (net::CheckName(typed) == net::NameFault::Unsafe)
        return "A nickname cannot hold control or direction characters";
    const std::string tidy = net::TidyName(typed);
    switch (net::CheckName(tidy)) {
        case net::NameFault::Empty:
            return "Type a nickname";
        case net::NameFault::TooLong:
            return "A nickname has at most " + std::to_string(kNicknameCharacters) + " characters";
        default:
            break;
    }
    // The switch applied the protocol's own limit; this is the game's, counted in characters
    // rather than bytes.
    if (net::CountCharacters(tidy) > size_t(kNicknameCharacters))
        return "A nickname has at most " + std::to_string(kNicknameCharacters) + " characters";
    if (SpeltAsBot(tidy)) return "Bot names are kept for the bots";
    return {};
}

std::string ShownNickname(std::string_view roomNickname, int playerNumber) {
    std::string name = net::CutName(net::TidyName(roomNickname), kNicknameCharacters);
    // Checked after the cut, because cutting can create a bot's name: "Bot 123456789012x" loses
    // its last character and, for player 3, is shown as "Player 3".
    if (!NicknameProblem(name).empty()) return "Player " + std::to_string(playerNumber);
    return name;
}

NicknameWords LoadNicknameWords(engine::World& world) {
    const std::filesystem::path file =
        std::filesystem::path(world.GetPaths().contentPath) / "settings" / "NicknameWords.json";
    std::ifstream in(file);
    // With exceptions off, malformed text parses to a discarded value without keys, so it reaches
    // the fallback below just as a missing file does.
    engine::Json json = in ? engine::Json::parse(in, nullptr, false) : engine::Json();
    NicknameWords words{Words(json, "adjectives"), Words(json, "nouns")};
    if (words.adjectives.empty() || words.nouns.empty()) {
        world.Logger().Error("Nickname words: " + file.string() +
                             (in ? " lists no adjectives or no nouns" : " is missing") +
                             "; built-in words stand in");
        // Both lists are replaced even when only one was empty.
        words = {{"Brave", "Quiet", "Swift"}, {"Otter", "Comet", "Falcon"}};
    }
    return words;
}

std::string DrawNickname(const NicknameWords& words, std::mt19937& random) {
    // With an empty list, size() - 1 would wrap to a huge upper bound.
    if (words.adjectives.empty() || words.nouns.empty()) return "Crewmate";
    std::uniform_int_distribution<size_t> adjective(0, words.adjectives.size() - 1);
    std::uniform_int_distribution<size_t> noun(0, words.nouns.size() - 1);
    std::string name = words.adjectives[adjective(random)];
    name += words.nouns[noun(random)];
    return name;
}

std::string PlayerNickname(engine::World& world) {
    engine::Preferences& prefs = world.Prefs();
    if (prefs.HasKey(kNicknamePath)) {
        const std::string stored = prefs.GetString(kNicknamePath);
        const std::string problem = NicknameProblem(stored);
        if (problem.empty()) return net::TidyName(stored);
        world.Logger().Warning("The stored nickname \"" + net::TidyName(stored) + "\" is refused (" +
                               problem + "); a new one is drawn");
    }
    // Drawn from the system's randomness, not the world's: a seeded game plays the same
    // whatever name it goes by.
    std::mt19937 random(std::random_device{}());
    const NicknameWords words = LoadNicknameWords(world);
    std::string name;
    // A word list may pair two long words past the limit; such a pair is drawn again.
    for (int attempt = 0; attempt < 32 && (name.empty() || !NicknameProblem(name).empty()); ++attempt)
        name = DrawNickname(words, random);
    // Reached when 32 draws gave no acceptable pair; the loop is bounded so that a list of long
    // words cannot hang it.
    if (!NicknameProblem(name).empty()) name = "Crewmate";
    prefs.SetString(kNicknamePath, name);
    world.Logger().Info("Nickname: " + name + " (drawn for this player)");
    return name;
}

std::string PlayerUserId(engine::World& world) {
    engine::Preferences& prefs = world.Prefs();
    std::string id = prefs.GetString(kUserIdPath);
    // The test is strict: an id with an uppercase digit or of another length is replaced by a new
    // one.
    const bool wellFormed = id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (wellFormed) return id;
    std::random_device random;
    id.clear();
    // Zero padding keeps each draw at eight digits: 0x2a becomes "0000002a". Unpadded, the id
    // could fall short of 32 and be redrawn on the next call.
    for (int i = 0; i < 4; ++i)
        id += fmt::format("{:08x}", std::uint32_t(random()));
    prefs.SetString(kUserIdPath, id);
    return id;
}

std::string SetPlayerNickname(engine::World& world, std::string_view typed) {
    if (std::string problem = NicknameProblem(typed); !problem.empty()) return problem;
    const std::string name = net::TidyName(typed);
    // An unchanged name is neither written again nor passed to the network manager.
    if (world.Prefs().GetString(kNicknamePath) == name) return {};
    world.Prefs().SetString(kNicknamePath, name);
    if (NetworkManager* network = NetworkManager::Instance(world)) network->SetNickname(name);
    world.Logger().Info("Nickname: " + name);
    return {};
}

}  // namespace game
