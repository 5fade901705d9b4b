// Connecting in a region, creating and joining rooms: see RoomConnection.h.
#include "game/network/RoomConnection.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/network/BalancingManager.h"
#include "game/network/PlayerStats.h"
#include "game/network/PreSettings.h"
#include "game/network/RoomSettings.h"
#include "game/settings/MainSettings.h"
#include "net/client/RoomClient.h"

namespace game {

// Must come before the other calls, which use the world and client pointers unchecked. A seed
// other than 0 makes the sequence of room names repeatable.
void RoomConnection::Bind(const Binding& binding) {
    binding_ = binding;
    balancing_ = binding.balancing;
    roomNames_.seed(binding.roomNameSeed != 0 ? binding.roomNameSeed : std::random_device{}());
}

RoomConnection* RoomConnection::Of(engine::World& world) {
    return world.Registry().Get<RoomConnection>();
}

// ---- connection and region ----

std::string RoomConnection::LoadRegion() {
    engine::World& world = *binding_.world;
    // A stored region ends the search here, with no measurement.
    if (world.Prefs().HasKey(kRegionKey)) {
        std::string region = world.Prefs().GetString(kRegionKey);
        world.Logger().Info("Prefered saved region: " + region);
        return region;
    }
    // Subscription id 0 means nobody is listening yet, so calling this again while a measurement
    // is awaited does not add a second listener.
    if (BalancingManager* b = Balancing(); b && regionsPingedSubscription_ == 0)
        regionsPingedSubscription_ =
            b->OnRegionsPinged.Add([this](const std::string& best) { OnRegionsPinged(best); });
    world.Logger().Info("No region saved yet. Calculating best...");
    return {};
}

// Runs inside the balancing manager's callback, so it just notes the result and leaves storing and
// reconnecting to Update. Resetting the id to 0 lets a later LoadRegion subscribe again.
void RoomConnection::OnRegionsPinged(const std::string& bestRegion) {
    bestFoundRegion_ = bestRegion;
    regionsPinged_ = true;
    if (BalancingManager* b = Balancing()) b->OnRegionsPinged.Remove(regionsPingedSubscription_);
    regionsPingedSubscription_ = 0;
}

bool RoomConnection::Update() {
    if (!regionsPinged_) return false;
    // Cleared first, so one measurement causes one reconnection.
    regionsPinged_ = false;
    engine::World& world = *binding_.world;
    engine::Preferences& prefs = world.Prefs();
    // Stored before GoOnline runs, because LoadRegion reads this key there; without it the region
    // would come back empty and another measurement would be awaited.
    prefs.SetString(kRegionKey, bestFoundRegion_);
    prefs.Save();
    if (goOffline) goOffline();
    GoOnline();
    world.Logger().Info("Found best region: " + bestFoundRegion_);
    return true;
}

void RoomConnection::GoOnline() {
    engine::World& world = *binding_.world;
    // Remembered for OnRegionNotOffered, which must know whether the requested or the stored
    // region was refused.
    connectingToRequested_ = !requestedRegion_.empty();
    std::string region = connectingToRequested_ ? requestedRegion_ : LoadRegion();
    // Only machines of the same game version meet; 1.0 reads "1".
    if (const MainSettings* settings = MainSettings::Instance(world))
        binding_.app->appVersion = fmt::format("{}", settings->GameVersion());
    // Empty means LoadRegion is waiting for a measurement: the room client stays unconnected and
    // Update calls GoOnline again once the result is in.
    if (region.empty()) {
        world.Logger().Info("No region to connect");
    } else {
        world.Logger().Info("Connecting to region: " + region);
        binding_.app->fixedRegion = region;
        binding_.client->Connect(*binding_.app);
        // The settings belong to the holder and are passed on below, so the region is set just for
        // the room client's Connect and the balancing manager gets them without one.
        binding_.app->fixedRegion.clear();
    }
    // Comes after LoadRegion, so the listener for the measured region is in place before the
    // balancing manager connects.
    if (BalancingManager* b = Balancing()) b->Connect(*binding_.app);
}

void RoomConnection::OnRegionNotOffered() {
    engine::World& world = *binding_.world;
    std::string offered;
    for (const net::RegionInfo& r : binding_.client->Regions()) offered += (offered.empty() ? "" : ", ") + r.code;
    if (offered.empty()) offered = "none";
    // A refused request is dropped and the stored region stays as it was. A refused stored region
    // is deleted, so the next LoadRegion finds no key and waits for a measurement.
    if (connectingToRequested_) {
        world.Logger().Errorf("Region '{}' is not offered by the room service (it offers: {}); it is not stored",
                              requestedRegion_, offered);
        requestedRegion_.clear();
    } else {
        world.Logger().Warningf("The stored region '{}' is no longer offered (the room service offers: {}); "
                                "measuring the best one",
                                world.Prefs().GetString(kRegionKey), offered);
        world.Prefs().DeleteKey(kRegionKey);
        world.Prefs().Save();
    }
    binding_.owner->StartRoutine(GoOnlineNextFrame());
}

engine::Routine RoomConnection::GoOnlineNextFrame() {
    // The wait lets the room client's callback return before Connect is called on it again.
    co_await engine::NextFrame{};
    GoOnline();
}

void RoomConnection::SelectRegion(const std::string& region) {
    // Stored at once, unlike a region given to RequestRegion, which is kept after the room service
    // is reached there.
    binding_.client->ConnectToRegion(region);
    binding_.world->Prefs().SetString(kRegionKey, region);
    binding_.world->Prefs().Save();
}

void RoomConnection::OnConnectedToMaster() {
    engine::World& world = *binding_.world;
    // The region is kept once the room service is reached there.
    if (!binding_.client->CurrentRegion().empty()) {
        world.Prefs().SetString(kRegionKey, binding_.client->CurrentRegion());
        world.Prefs().Save();
    }
    // The request has served its purpose; the next GoOnline reads the preference, which now holds
    // the region reached.
    requestedRegion_.clear();
    connectingToRequested_ = false;
}

// ---- rooms ----

void RoomConnection::CreateRoom(const std::string& name) {
    engine::World& world = *binding_.world;
    world.Logger().Info("Creating room: " + name);
    const MainSettings* settings = MainSettings::Instance(world);
    net::RoomOptions options;
    // A dropped player may come back to its seat for this long (its character waits, inactive).
    const float ttl = binding_.playerTimeToLive ? *binding_.playerTimeToLive : 0.f;
    // Seconds become milliseconds: 30 gives 30000. A negative or unbound value gives 0.
    options.playerTtlMs = static_cast<std::int32_t>(std::max(0.f, ttl) * 1000.f);
    options.emptyRoomTtlMs = 0;
    // A room prepared as private in the menu is never listed, not even before its lobby applies
    // the prepared settings: join-random must not fill it in the meantime.
    const PreSettingsStore* prepared = world.Registry().Get<PreSettingsStore>();
    // Listed unless prepared settings exist and say private; with no store or no settings in it
    // the room is visible.
    options.visible = !(prepared && prepared->_preSettings && prepared->_preSettings->Private().Get());
    options.open = true;
    options.publishUserId = true;
    options.maxPlayers = settings ? settings->MultiplayerMaxPlayers() : 3;
    options.lobbyKeys = {RoomSettings::TOTAL_TASK_KEY, RoomSettings::TOTAL_IMPOSTOR_KEY,
                         RoomSettings::TOTAL_CREWMATES_KEY};
    // Only the host changes who is hidden, dead or scoring; the room refuses anybody else's write.
    options.hostOnlyPlayerKeys = {PlayerStatProperties::Hiden, PlayerStatProperties::Dead,
                                  PlayerStatProperties::Score};
    binding_.client->CreateRoom(name, options);
}

std::string RoomConnection::NextRoomName() {
    // Both ends are included and nothing is padded, so names run from "0" to "999999". A name can
    // repeat, which the retry after RoomNameTaken covers.
    return std::to_string(std::uniform_int_distribution<int>(0, 999999)(roomNames_));
}

void RoomConnection::CreateAutomaticRoom() {
    // Tells OnCreateRoomFailed that this room was made automatically and may be retried, unlike
    // one the player named.
    pendingAutomaticRoom_ = true;
    ++roomAttempts_;
    CreateRoom(NextRoomName());
}

engine::Routine RoomConnection::RetryJoinRandom(float delay) {
    co_await engine::RealSeconds{delay};
    // The state may have changed during the wait; trying again makes sense only while still on the
    // master and not in a room or offline.
    if (binding_.client->State() == net::ClientState::ConnectedToMaster) JoinRandomRoom();
}

void RoomConnection::OnCreateRoomFailed(net::ErrorCode code, const std::string& message) {
    engine::World& world = *binding_.world;
    const bool automatic = pendingAutomaticRoom_;
    // Cleared before the retry, since CreateAutomaticRoom sets it again for its own attempt.
    pendingAutomaticRoom_ = false;
    // The attempt was counted before the request, so with a limit of 5 a failure at count 4 still
    // retries and one at count 5 is reported.
    if (automatic && roomAttempts_ < kRoomAttempts) {
        if (code == net::ErrorCode::RoomNameTaken) {
            world.Logger().Info("Room name taken; trying another. Error: " + message);
            CreateAutomaticRoom();
        } else {
            // Somebody may have made a room meanwhile, or the server is busy: look again shortly.
            world.Logger().Warning("Cannot create room, trying again. Error: " + message);
            // The wait grows with the count: 1 s after the first attempt, 4 s after the fourth.
            binding_.owner->StartRoutine(RetryJoinRandom(static_cast<float>(roomAttempts_)));
        }
        return;
    }
    world.Logger().Warning("Cannot create room. Error: " + message);
    OnRoomFailed.Invoke(message);
}

void RoomConnection::OnJoinRoomFailed(net::ErrorCode, const std::string& message) {
    binding_.world->Logger().Warning("Cannot join room. Error: " + message);
    // Reported even when automatic play goes on to retry below, unlike a failed automatic
    // creation, which stays quiet until its tries run out.
    OnRoomFailed.Invoke(message);
    if (AutoMode() && roomAttempts_ < kRoomAttempts) {
        // Shares its count with automatic creation, so failed joins use up the same five tries.
        ++roomAttempts_;
        binding_.owner->StartRoutine(RetryJoinRandom(1.f));
    }
}

void RoomConnection::JoinRoom(const std::string& name) {
    binding_.world->Logger().Info("Joining room: " + name);
    binding_.client->JoinRoom(name);
}

void RoomConnection::JoinRandomRoom() {
    // The ban list is optional in the registry; without it no room is excluded.
    const auto* bans = binding_.world->Registry().Get<RoomsThatBannedUs>();
    binding_.client->JoinRandomRoom(bans ? bans->names : std::vector<std::string>{});
}

void RoomConnection::OnJoinRandomFailed(net::ErrorCode, const std::string& message) {
    engine::World& world = *binding_.world;
    // Automatic play takes a failed random join as the cue to open a room itself; otherwise the
    // failure goes to the listeners.
    if (AutoMode()) {
        world.Logger().Info("Cannot join room. Creating one instead. Error: " + message);
        CreateAutomaticRoom();
    } else {
        world.Logger().Info("Cannot join room. Error: " + message);
        OnRoomFailed.Invoke(message);
    }
}

void RoomConnection::OnJoinedRoom() {
    pendingAutomaticRoom_ = false;
    // Being in a room ends the search, so the next one starts with its full number of tries.
    roomAttempts_ = 0;
}

}  // namespace game
