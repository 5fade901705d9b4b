/*
 * Holds menu logic that needs no screen: room names, region choices, level steps and the version
 * line. RoomNamePool alone keeps state: Reset fills it, Apply follows the room list's changes and
 * Pick draws from the names left.
 */
#include "game/ui/MenuRules.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace game::ui {

// Pieces are not trimmed and empty ones stay: "a,,b" gives "A", "" and "B".
std::vector<std::string> SplitRoomNames(const std::string& names) {
    std::vector<std::string> out;
    std::string piece;
    for (char ch : names) {
        if (ch == ',') {
            out.push_back(piece);
            piece.clear();
        } else {
            // The unsigned cast matters because toupper is undefined for negative char values.
            piece += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
    }
    out.push_back(piece);
    return out;
}

void RoomNamePool::Reset(std::vector<std::string> allNames) {
    all_ = std::move(allNames);
    available_ = all_;
}

void RoomNamePool::Apply(const std::vector<net::RoomListEntry>& changed, std::mt19937& random) {
    for (const net::RoomListEntry& room : changed) {
        if (room.removed)
            available_.push_back(room.name);
        else
            std::erase(available_, room.name);
    }
    // With every name taken, a random four-digit number joins the pool, so Pick has something to
    // return.
    if (available_.empty())
        available_.push_back(std::to_string(std::uniform_int_distribution<int>(1000, 9999)(random)));
}

std::string RoomNamePool::Pick(std::mt19937& random) const {
    // Checked first because size() - 1 would wrap around on an empty pool.
    if (available_.empty()) return {};
    return available_[std::uniform_int_distribution<size_t>(0, available_.size() - 1)(random)];
}

std::string RoomNameFromTyped(const std::string& typed) {
    std::string out = typed;
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

RegionChoices BuildRegionChoices(std::vector<net::RegionInfo> regions, const std::string& currentRegion,
                                 int roundTripMs) {
    RegionChoices c;
    // Done before the sort, so the measured time also decides the region's place.
    if (roundTripMs > 0)
        for (net::RegionInfo& r : regions)
            if (r.code == currentRegion && r.pinged) r.pingMs = roundTripMs;
    std::stable_sort(regions.begin(), regions.end(),
                     [](const net::RegionInfo& a, const net::RegionInfo& b) { return a.pingMs < b.pingMs; });
    c.regions = std::move(regions);
    for (const net::RegionInfo& r : c.regions)
        if (r.pinged) c.options.push_back(fmt::format("{0} <size=23><color=#ffa500ff>{1}</color></size>", r.code, r.pingMs));
    for (size_t i = 0; i < c.regions.size(); ++i)
        if (c.regions[i].code == currentRegion) {
            c.selected = static_cast<int>(i);
            break;
        }
    return c;
}

int SwitchLevel(int level, bool next, int savedLevel) {
    // With saved level 3, next from 3 stays at 3. The inner max keeps the upper bound from falling
    // below 1, which clamp requires.
    return std::clamp(level + (next ? 1 : -1), 1, std::max(1, savedLevel));
}

std::string VersionText(const std::string& format, double version) {
    // The number becomes text first: 1.5 with "Ver. {0}" gives "Ver. 1.5".
    return fmt::format(fmt::runtime(format), fmt::format("{}", version));
}

}  // namespace game::ui
