// The scene's hiding-spot coordinator and network endpoint: it knows every spot of the level in
// id order, relays the local player's zone and hiding to the scene's events, and carries the four
// remote calls by which owners ask the host for a spot and for the way out. Online the host keeps
// who hides where in the room property "HS" (one byte per spot: 0 free, else the player's id).
// Without a room (the campaign) nobody shares a spot: a request is granted and an exit done at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/network/RemoteCalls.h"
#include "game/network/RoomSession.h"
#include "game/player/HidingProviders.h"

namespace engine {
class World;
}

namespace game {

class HidingPlace;
class NetworkView;

class DetectHidingSpotEvents : public engine::Component, public IHideCoordinator {
public:
    static void Register(engine::World& world);
    static DetectHidingSpotEvents* Instance(engine::World& world);

    // ---- the level's spots (from the first frame on) ----
    const std::vector<engine::Ref<HidingPlace>>& HidingSpots() const { return _hidingSpots; }
    // The spot's place in HidingSpots() and in "HS"; -1 for an id the level does not have.
    int IndexOf(std::uint32_t spotId) const;
    HidingPlace* SpotById(std::uint32_t spotId) const;
    // Free in "HS" (always outside online play).
    bool HidingSpotAvailable(const HidingPlace& spot) const;
    // The id of the player hiding there by "HS", 0 when free.
    std::uint8_t OccupantOf(const HidingPlace& spot) const;
    bool InTrigger() const { return _inTrigger; }
    bool HasPendingRequest(std::uint8_t playerId) const { return _spotRequests.count(playerId) > 0; }

    // ---- requests of this machine ----
    void RequestHideInSpot(engine::Component& spot, NetworkedPlayer& player) override;
    void RequestExitSpot(engine::Component& spot, NetworkedPlayer& player) override;

    // ---- remote calls ----
    void RequestHideSpotServer(const RpcInfo& info, const net::Value& spotValue, std::uint8_t playerId);
    void ConfirmHideOnSpotClientAll(const RpcInfo& info, bool available, std::uint8_t playerId,
                                    const net::Value& spotValue, double sendTime);
    void RequestExitSpotServer(const RpcInfo& info, const net::Value& spotValue, std::uint8_t playerId);
    void BroadcastExitSpotAll(const RpcInfo& info, std::uint8_t playerId);

    // ---- scene values ----
    engine::SceneEvent<> OnPlayerEnteredHidingSpotZone;
    engine::SceneEvent<> OnPlayerExitedHidingSpotZone;
    engine::SceneEvent<> OnPlayerActivatedHidingSpot;
    engine::SceneEvent<> OnPlayerDeactivatedHidingSpot;
    // Not shown here: the HUD keeps its own copy of the text.
    std::string _hideMessage = "Press F to hide";

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    NetworkView* View() const;
    NetworkedPlayer* PlayerById(std::uint8_t playerId) const;
    // Host side: the player exists and the call came from the machine that owns it.
    NetworkedPlayer* CheckedRequester(const RpcInfo& info, std::uint8_t playerId, const char* method) const;
    // Every machine: the call came from the host.
    bool FromHost(const RpcInfo& info, const char* method) const;
    // Spot ids travel as wire type 6; anything else is logged and dropped.
    std::optional<std::uint32_t> SpotIdOf(const RpcInfo& info, const net::Value& value, const char* method) const;
    void CollectSpots();
    void OnPlayerLeft(const RoomMember& player);
    // The host's "HS", one byte per spot (missing bytes read as free).
    std::vector<std::uint8_t> States() const;
    void SaveStates(const std::vector<std::uint8_t>& states);

    std::vector<engine::Ref<HidingPlace>> _hidingSpots;
    std::map<std::uint32_t, int> _hidingSpotIndexes;
    // This machine's requests waiting for the host: player id -> spot id.
    std::map<std::uint8_t, std::uint32_t> _spotRequests;
    // Where each player went in, as the confirmations told this machine (for the door on exit).
    std::map<std::uint8_t, std::uint32_t> hiddenIn_;
    bool _inTrigger = false;
    bool duplicate_ = false;
    RoomSessionRef leaveSource_;
    engine::SubscriptionId leaveSubscription_ = 0;
};

}  // namespace game
