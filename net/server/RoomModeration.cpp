// The host's say over who stays: it may take a player out of the room (kick) or ban it for the
// rest of the room's life. A ban holds the player's address and user id, so neither its old
// ticket nor a new join from that address or with that id gets back in; players who share an
// address (one household, several games on one machine) share the ban for new joins, though a
// seat one of them holds still takes its own ticket back. Anyone but the host who asks is
// refused, and the refusal is logged like any other.
#include <algorithm>

#include <fmt/format.h>

#include "net/protocol/MessageCodec.h"
#include "net/server/Room.h"

namespace net {

bool Room::Banned(const Session& s) const {
    return std::any_of(bans_.begin(), bans_.end(), [&](const Ban& ban) {
        return ban.address == s.host || (!ban.userId.empty() && ban.userId == s.userId);
    });
}

void Room::OnRemovePlayer(Player& sender, const RemovePlayerMsg& m) {
    if (sender.number != host_)
        return Refuse(sender, MsgType::RemovePlayer, ErrorCode::NotAllowed,
                      fmt::format("only the host removes players (player {} asked to remove player {})",
                                  sender.number, m.target));
    auto it = players_.find(m.target);
    if (m.target == sender.number)
        return Refuse(sender, MsgType::RemovePlayer, ErrorCode::InvalidRequest,
                      "the host cannot remove itself");
    if (it == players_.end())
        return Refuse(sender, MsgType::RemovePlayer, ErrorCode::InvalidRequest,
                      fmt::format("no player {} in the room", m.target));
    const Player& target = it->second;
    if (m.ban) bans_.push_back(Ban{target.address, target.userId});
    log_.info("room '{}': {} (player {}) {} by the host, {} (player {})", name_, target.nickname,
              target.number, m.ban ? "banned for the room's life" : "kicked", sender.nickname, sender.number);
    // The player hears why before it is let go; a seat held for a dropped one simply ends.
    const PeerId peer = target.active ? target.peer : 0;
    if (peer)
        out_.SendTo(peer, Channel::Reliable,
                    Encode(RemovedFromRoomMsg{m.ban, m.ban ? kBannedText : kKickedText}));
    Leave(m.target, now_);
    if (peer) out_.PlayerRemoved(peer);
}

}  // namespace net
