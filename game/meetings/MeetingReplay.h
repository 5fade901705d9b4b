// The meetings of a match recording, read from the host's announcements in it (events 31, 33 and
// 34): `crewfall --replay` prints them after the kills and winners.
#pragma once

#include <optional>
#include <string>

#include "game/network/ReplaySummary.h"

namespace game {

// "MEETING", "VOTE" and "EJECT" lines in the order they happened; none with `error` when the
// file is refused. `summary` names the players.
std::optional<std::string> FormatReplayMeetings(const std::string& path, const ReplaySummary& summary,
                                                std::string& error);

}  // namespace game
