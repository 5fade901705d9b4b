// The menus' rules that need no screen: the room names the online menu offers for a new room, the
// region choices with their pings, the campaign level picker's bounds and the version line. The
// screens call these; tests check them as tables.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "net/client/ClientTypes.h"

namespace game::ui {

// The room-name list of the room settings asset in upper case, split at every "," (nothing is
// trimmed; empty pieces stay, as the asset writes them).
std::vector<std::string> SplitRoomNames(const std::string& names);

// Names for new rooms: the asset's list minus the names the lobby listing shows. When every name
// is taken, a four-digit number stands in.
class RoomNamePool {
public:
    void Reset(std::vector<std::string> allNames);
    // One listing update: a removed room frees its name, a present one takes it; an empty pool
    // then gets a random number in [1000, 10000).
    void Apply(const std::vector<net::RoomListEntry>& changed, std::mt19937& random);
    // A name drawn uniformly from the free ones ("" when there is none at all).
    std::string Pick(std::mt19937& random) const;
    const std::vector<std::string>& Available() const { return available_; }

private:
    std::vector<std::string> all_;
    std::vector<std::string> available_;
};

// Room names are upper case on the room service; what the player typed is upper-cased (ASCII).
std::string RoomNameFromTyped(const std::string& typed);

// The region drop-down: the pinged regions, lowest ping first, each as
// "{code} <size=23><color=#ffa500ff>{ping}</color></size>".
struct RegionChoices {
    std::vector<net::RegionInfo> regions;  // sorted, enabled ones (the drop-down's order)
    std::vector<std::string> options;      // one per pinged region
    int selected = 0;                      // the current region's place, or 0
};
// `roundTripMs` (0: none yet) is the connection's own round trip to the current region: its entry
// says that rather than the region's first ping, so the menu shows one ping for the one region,
// the same as its header.
RegionChoices BuildRegionChoices(std::vector<net::RegionInfo> regions, const std::string& currentRegion,
                                 int roundTripMs = 0);

// SwitchLevel: one up or down, kept within 1 … the highest level reached.
int SwitchLevel(int level, bool next, int savedLevel);
// "Ver. {0}" with the version in the general number format (1.5 → "1.5", 1.0 → "1").
std::string VersionText(const std::string& format, double version);

}  // namespace game::ui
