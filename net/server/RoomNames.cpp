// The names a room's players go by: what each said in its hello, made the seat's own. A name
// is never empty (a player who sent none, or only characters the server takes out, is "Player N")
// and never another player's: the lobby's list, the name tags and the log must tell players
// apart, so a second "ann" becomes "ann 2" (letter case aside: "ANN" is taken by "ann" too).
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "net/protocol/Names.h"
#include "net/server/Room.h"

namespace net {

namespace {
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}
}  // namespace

std::string Room::SeatNickname(const std::string& asked, int32_t number) const {
    std::string base = CheckName(asked) == NameFault::None ? asked : fmt::format("Player {}", number);
    auto taken = [&](const std::string& name) {
        return std::any_of(players_.begin(), players_.end(), [&](const auto& entry) {
            return entry.first != number && SameName(entry.second.nickname, name);
        });
    };
    std::string name = base;
    for (int suffix = 2; taken(name); ++suffix) {
        const std::string tail = fmt::format(" {}", suffix);
        name = CutName(base, base.size(), kMaxNameBytes - tail.size()) + tail;
    }
    return name;
}

}  // namespace net
