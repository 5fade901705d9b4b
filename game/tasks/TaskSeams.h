// What the task stations, the tasks manager and the task HUD need from parts that live
// elsewhere: the interact message panel and the touch controls of the input part, the coin
// balance of the shop and the rewarded adverts' state changes. Each providing part implements
// the interface and registers it in the world's registry; a missing one is logged once by name.
// Also the one rule every task part asks: does this machine show the crew's tasks?
#pragma once

#include <string>

#include "engine/core/Callback.h"

namespace engine {
class World;
}

namespace game {

// The one-line interaction message (a station that can be used shows its prompt there).
class IInteractMessagePanel {
public:
    virtual ~IInteractMessagePanel() = default;
    virtual void ShowMessage(const std::string& message) = 0;
};

// The player's coin balance as the shop keeps it.
class IMoneyBalance {
public:
    virtual ~IMoneyBalance() = default;
    virtual int LoadPlayerMoney() = 0;
};

// The rewarded adverts' state changes (state, reward).
class IRewardedAdsEvents {
public:
    virtual ~IRewardedAdsEvents() = default;
    virtual engine::Callback<int, int>& OnAdsStateChanged() = 0;
};

inline constexpr const char* kInteractMessagePanelName = "interact message panel";
inline constexpr const char* kMoneyBalanceName = "money balance";
inline constexpr const char* kRewardedAdsEventsName = "rewarded ads events";

// False on an impostor's machine in an online match (it sees no tasks, lines or highlights);
// true everywhere else, the campaign and the lobby included.
bool MachineShowsTasks(engine::World& world);
// The match controller's mode is `Multiplayer`.
bool InOnlineMatch(engine::World& world);
bool InCampaign(engine::World& world);

}  // namespace game
