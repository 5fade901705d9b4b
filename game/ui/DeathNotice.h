// What the local player is told when it is killed in an online match: "You were killed", with
// the killer's colour and name, and, once it has come back as a ghost, what a ghost can still do.
// The killer is the one the host's kill answer names; the notice stays a few seconds and goes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/network/RoomSession.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {
class NetworkedPlayerBase;
}  // namespace game

namespace game::ui {

class DeathNotice : public engine::Component {
public:
    static void Register(engine::World& world);

    bool Shown() const { return card_.Get() != nullptr; }
    // The killer's name and colour index as the notice shows them (-1 before a death).
    const std::string& KillerName() const { return killerName_; }
    int KillerColor() const { return killerColor_; }
    bool GhostLineShown() const { return ghostShown_; }

    // Scene values.
    float _seconds = 6.f;           // from the ghost's coming back
    float _ghostWaitSeconds = 15.f;  // the most it waits for the ghost
    std::string _title = "You were killed";
    std::string _ghostText = "You are a ghost now: roam the station, through its walls,\nand watch the match to its end.";

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnKilled(NetworkedPlayerBase& target);
    RoomSessionRef network_;
    engine::SubscriptionId eventSub_ = 0, killSub_ = 0;
    engine::Ref<engine::GameObject> card_, ghostLine_;
    int lastKiller_ = -1;
    std::string killerName_;
    int killerColor_ = -1;
    float left_ = 0.f;
    float waitedForGhost_ = 0.f;
    bool ghostShown_ = false;
};

}  // namespace game::ui
