// The single object behind online play: it holds and pumps the room client, turns the room
// service's callbacks and raised events into the game's own multicast callbacks, spawns this
// machine's character and carries the match-start and rematch signals. The rest is its services,
// each registered in the world's registry while it lives: the room connection (regions, rooms),
// the rejoin (back into the room after a dropped connection, or on to another server's lobby),
// the player roster (characters by id), the view replication (network objects, held calls); the spawn authority
// and the kill service are the world's own. Gameplay code sees none of this: it asks the world's
// room session (RoomSession.h). It lives on a scene object that survives scene loads, with its
// region-measuring BalancingManager.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/network/MatchLink.h"
#include "game/network/NetworkProviders.h"
#include "game/network/NetworkTypes.h"
#include "game/network/PlayerRoster.h"
#include "game/network/RaisedEvents.h"
#include "game/network/RoomConnection.h"
#include "game/network/RoomRejoin.h"
#include "game/network/RoomSettings.h"
#include "game/network/ViewReplication.h"
#include "net/client/RoomClient.h"

namespace engine {
class World;
class GameObject;
class Scene;
}  // namespace engine

namespace game {

class BalancingManager;
class NetworkRoomSession;
class NetworkView;
class NetworkedPlayerBase;

struct KillResponse;
struct FailedKill;

// Every raised event that arrives goes through the world's RaisedEventTable (RaisedEvents.h);
// the kills are the kill service's (KillService.h).
class NetworkManager : public engine::Component {
public:
    static constexpr const char* _preferedRegionPath = RoomConnection::kRegionKey;
    using SpawnCallback = std::function<void(engine::GameObject&)>;

    NetworkManager();
    ~NetworkManager() override;

    static void Register(engine::World& world);
    static NetworkManager* Instance();
    static NetworkManager* Instance(engine::World& world);

    // ---- state ----
    net::RoomClient& Client() { return *client_; }
    NetworkedPlayerBase* LocalPlayer() const { return _localCharacter.Get(); }
    std::vector<NetworkedPlayerBase*> PlayerInstances() const { return roster_.Players(); }
    const std::map<std::int32_t, engine::Ref<NetworkedPlayerBase>>& PlayersCollection() const {
        return roster_.ById();
    }
    // The characters by id (PlayerRoster.h).
    PlayerRoster& Roster() { return roster_; }
    RoomSettings* GetRoomSettings() const { return _roomSettings.get(); }
    const std::vector<net::RoomPlayer>& PlayerList() const { return _playerList; }
    BalancingManager* Balancing() const { return _balancingManager.Get(); }
    bool RegionsReady() const;
    net::RoomClient* BalancingClient() const;
    const std::vector<net::RegionInfo>& GetRegions() const { return client_->Regions(); }
    bool AutoMode() const { return _autoMode; }
    void SetAutoMode(bool automatic) { _autoMode = automatic; }
    std::uint8_t LastBotId() const { return roster_.LastBotId(); }
    double Now() const;  // the room client's clock
    double ServerTime() const { return client_->ServerTime(); }
    // The nickname the next connection's hello carries (the settings menu's edit; the room keeps
    // the one it was joined with).
    void SetNickname(const std::string& nickname);
    bool IsHost() const { return client_->IsHost(); }

    // ---- connection and region ----
    // Connecting in a region and the rooms are the room connection's (RoomConnection.h).
    RoomConnection& Connection() { return connection_; }
    void GoOnline() { connection_.GoOnline(); }
    void GoOffline();
    void SelectRegion(const std::string& region) { connection_.SelectRegion(region); }
    void RequestRegion(const std::string& region) { connection_.RequestRegion(region); }
    std::string LoadRegion() { return connection_.LoadRegion(); }
    void SetSendRate(int sendRate, int serializationRate);
    float GetSendRateMultiplier() const;

    // ---- rooms ----
    void CreateRoom(const std::string& name) { connection_.CreateRoom(name); }
    void JoinRoom(const std::string& name) { connection_.JoinRoom(name); }
    void JoinRandomRoom() { connection_.JoinRandomRoom(); }
    void LockRoom();
    void CloseRoom() { LockRoom(); }
    // The host takes another human out of the room: kicked, or banned for the room's life (the
    // room service enforces both; NetworkModeration.cpp). Anyone else's call does nothing.
    void RemovePlayer(std::int32_t number, bool ban);
    // The room service's level load: the incoming queue pauses until the next scene's match
    // controller resumes it, and the scene loads at the end of the frame.
    void LoadLevel(const std::string& scene);

    // ---- players ----
    void SpawnPlayer(std::int32_t playerId, SpawnCallback callback);
    void SpawnBot(playerType role);
    playerType GetNextPlayerRole(std::int32_t playerId) const;
    std::string GetNextPlayerPrefab(std::int32_t playerId) const;
    void AddNewPlayer(NetworkedPlayerBase& player, bool bot);
    void RemovePlayer(NetworkedPlayerBase& player);
    void PlayerDeath(NetworkedPlayerBase& player);
    void ResetState();
    NetworkedPlayerBase* GetPlayerById(std::int32_t id) const { return roster_.GetById(id); }
    std::vector<NetworkedPlayerBase*> GetCrewmates(bool onlyAlive) const { return roster_.Crewmates(onlyAlive); }
    std::vector<NetworkedPlayerBase*> GetImpostors() const { return roster_.Impostors(); }
    int TotalCrewmates() const { return static_cast<int>(GetCrewmates(true).size()); }
    // The living ones: an impostor voted out of a meeting no longer keeps its side in the match.
    int TotalImposters() const;
    // Spawn-request handlers (events 2 and 3); the host's side is the SpawnAuthority's.
    void RequestSpawnOnServer(std::int32_t playerId);
    void ResponseSpawnOnClient(playerType role, std::uint8_t point);

    // ---- match signals ----
    void StartMatch();
    void ConfirmStartMatch(bool confirm);
    void HostRematch();
    void HostRequestRematch(double timestamp) { OnHostRequestRematch.Invoke(timestamp); }
    void BroadCastEndGame(playerType winners) { OnEndGameEvent.Invoke(winners); }
    // The host's match start (event 7) and its confirmation (event 8), to the scene's controller.
    void StartCountdownFromHost(double time);
    void ConfirmMatchStartFromHost(bool confirm);
    // Raises a declared event: its code and wire form come from the payload type (RaisedEvents.h).
    template <class P>
    bool Raise(const P& payload, const net::RaiseEventOptions& options) {
        return RaiseEvent(static_cast<NetworkEvents>(P::kCode), payload.ToPayload(), options);
    }
    // Raises a raw payload under a code (a test playing a broken or hostile peer, a cache removal).
    bool RaiseEvent(NetworkEvents code, const net::Value& payload, const net::RaiseEventOptions& options);
    // The room as the raised-event table's sender rules see it on this machine.
    EventRoom EventRoomNow() const;

    // ---- kills: forwarded to the world's KillService (KillService.h) ----
    // The killer's owner asks the host (event 4, flushed).
    void RequestPlayerKill(NetworkedPlayerBase& killer);
    // Host: checks a request (event 4) from `sender`, the server-stamped player number, as if it
    // had arrived (the owner rule first).
    void KillPlayerRequest(std::uint8_t killerId, std::int32_t sender);
    // Host: restarts its copy of the killer's cooldown and tells the killer's owner (event 6).
    void SendFailedKillResponse(bool cooldownReset, std::int32_t killerId);
    // Every machine: plays the host's kill (event 5).
    void KillPlayerResponse(const KillResponse& kill);
    // The killer's owner: the host's answer to a swing into a hiding spot (event 6).
    void FailedKillResponse(const FailedKill& failed);
    // A kill event (4-6) handed over directly: the raised-event table's path without the raw
    // listeners.
    void OnKillEvent(const net::ReceivedEvent& event);
    // The host before the last host change (0: none): a kill it decided still stands.
    std::int32_t FormerHost() const { return formerHost_; }

    // ---- network objects ----
    // Creates a template over the network: here at once, elsewhere when the creation arrives.
    engine::GameObject* NetworkInstantiate(const std::string& templateName, const engine::Vector3& position,
                                           const engine::Quaternion& rotation, const net::ObjectArray& data,
                                           bool roomObject = false);
    NetworkView* FindView(std::int32_t viewId) const { return replication_.FindView(viewId); }
    // The network objects and the calls on them (ViewReplication.h).
    ViewReplication& Replication() { return replication_; }

    // ---- remote calls and scene views ----
    // A scene object's view (scene view id 1-999) joins the views that take remote calls; a
    // second live view with the same id is a load error naming both.
    void RegisterSceneView(NetworkView& view) { replication_.RegisterSceneView(view); }
    void UnregisterSceneView(NetworkView& view) { replication_.UnregisterSceneView(view); }
    // An incoming call: dispatched to the component of the view's object that declares the
    // method, or held until the view exists on this machine (a scene still loading, a player not
    // created yet) and then delivered in order.
    void OnRpc(const net::ReceivedRpc& call) { replication_.OnRpc(call); }
    // Host: forgets the room's buffered calls on this machine's scene views (a new match starts
    // without the last one's calls).
    void ClearSceneViewCalls() { replication_.ClearSceneViewCalls(); }
    std::size_t HeldCalls() const { return replication_.HeldCalls(); }
    static constexpr double kHeldCallSeconds = ViewReplication::kHeldCallSeconds;
    static constexpr std::size_t kMaxHeldCalls = ViewReplication::kMaxHeldCalls;
    // Binding of the object being built (read by NetworkView::Awake).
    using PendingView = ViewReplication::PendingView;
    const PendingView* Pending() const { return replication_.Pending(); }
    void ForgetView(std::int32_t viewId) { replication_.ForgetView(viewId); }

    // ---- rejoin: forwarded to the room rejoin (RoomRejoin.h) ----
    RoomRejoin& Rejoin() { return rejoin_; }
    // Between a connection lost inside a room that holds seats and playing again (or giving up).
    bool Rejoining() const { return rejoin_.Active(); }
    // While the link is down and we try to get back: the seconds the room still holds our seat
    // (the HUD's reconnecting line); negative when the link is up.
    double ReconnectSecondsLeft() const { return rejoin_.ReconnectSecondsLeft(); }
    // The scene was loaded again after a rejoin: the room's state is already there, so a host
    // (one that got back to a room with nobody else in it) neither starts it again nor writes
    // fresh facts over those the room kept.
    bool RejoinedScene() const { return rejoin_.RejoinedScene(); }
    // Why the connection ended for good, for the connection-lost screen (empty while connected).
    const std::string& LostReason() const { return rejoin_.LostReason(); }
    // What the room's host said when it took us out of the room ("The host removed you from the
    // room"), empty otherwise: the connection-lost screen shows it alone.
    const std::string& RemovedReason() const { return removedReason_; }
    // What the player is told after the server of its match died and the game went to the
    // region's lobby on another server (empty otherwise); the online menu shows it once.
    const std::string& MovedNotice() const { return rejoin_.MovedNotice(); }
    void ClearMovedNotice() { rejoin_.ClearMovedNotice(); }
    // Seconds from the successful reconnection to the local character being ours again (the last
    // rejoin; negative before any).
    double LastRejoinSeconds() const { return rejoin_.LastRejoinSeconds(); }
    static constexpr double kRejoinRetrySeconds = RoomRejoin::kRetrySeconds;
    static constexpr double kReclaimSeconds = RoomRejoin::kReclaimSeconds;
    static std::string DisconnectReason(net::DisconnectCause cause) { return RoomRejoin::CauseText(cause); }
    // A rejoiner that learns the others left the scene it reloaded: the room's objects it
    // already built there go with that scene, so the next scene builds them again.
    void RebuildRoomObjectsInNextScene() { rejoin_.RebuildRoomObjectsInNextScene(); }

    // ---- callbacks ----
    engine::Callback<> OnGoOnline;
    engine::Callback<> OnRoomJoined;
    // A create or join that failed, with the room service's reason (the online menu shows it).
    engine::Callback<const std::string&> OnRoomFailed;
    // The connection ended for good (after a failed rejoin, too): LostReason() says why.
    engine::Callback<net::DisconnectCause> OnNetworkDisconnected;
    // The connection dropped inside a room that holds our seat: the game keeps running while we
    // try to get back (OnRejoined or, at last, OnNetworkDisconnected follows).
    engine::Callback<> OnConnectionInterrupted;
    engine::Callback<> OnRejoined;
    // The server of our room died (or cannot be reached while another of the region can) and we
    // are in the region's lobby on another server: the match is lost; MovedNotice() says so.
    engine::Callback<> OnMovedToAnotherServer;
    // Another player's connection dropped (its character stays, inactive) or it came back.
    engine::Callback<const net::RoomPlayer&> OnPlayerActivityChanged;
    engine::Callback<> OnHostMigration;
    engine::Callback<const net::RoomPlayer&> OnPlayerEnters;
    engine::Callback<const net::RoomPlayer&> OnPlayerLeaves;
    engine::Callback<const net::PropertyTable&> OnRoomProperiesUpdated;
    engine::Callback<const net::ReceivedEvent&> OnReceiveEvent;
    engine::Callback<double> OnHostFireRematch;
    engine::Callback<double> OnHostRequestRematch;
    engine::Callback<playerType> OnEndGameEvent;
    engine::Callback<NetworkedPlayerBase&> OnPlayerKilled;
    engine::Callback<NetworkedPlayerBase&> OnPlayerAdded;
    engine::Callback<NetworkedPlayerBase&> OnPlayerDie;
    // A player's replicated facts ("Hi", "De", "Sc") changed: a human's player properties, or a
    // bot's entry in the room's bot table.
    engine::Callback<NetworkedPlayerBase&> OnPlayerFactsChanged;

    // Room-service callbacks (public so the region-measuring manager and tests see the same path).
    void OnConnectedToMaster();
    void OnEvent(const net::ReceivedEvent& event);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // Quitting, or leaving online play, leaves the room and waits up to this long (wall clock) for
    // the room to confirm before it disconnects.
    static constexpr double kQuitGoodbyeSeconds = 1.0;
    void OnApplicationQuit() override;

    // Scene values.
    bool _autoMode = false;
    // Seconds a room we create holds the seat of a player whose connection dropped.
    float _playerTimeToLive = 30.f;

private:
    class Pump;
    void HookClient();
    void RefreshPlayerList();
    void OnJoinedRoom();
    void OnPlayerEnteredRoom(const net::RoomPlayer& player);
    void OnPlayerLeftRoom(const net::RoomPlayer& player);
    void OnHostChanged(const net::RoomPlayer& host);
    void OnPlayerPropertiesUpdate(const net::RoomPlayer& target, const net::PropertyTable& changed);
    void OnRoomPropertiesUpdate(const net::PropertyTable& changed);
    void OnDisconnected(net::DisconnectCause cause);
    void LeaveAndDisconnect();
    void OnRemoteInstantiate(const net::NetworkObject& object);

    std::string removedReason_;
    void BindRejoin();
    // The views, players and bots of a room we are no longer in the same way (a rejoin builds
    // them again from the room's history; a move to another server leaves them behind).
    void ForgetRoomObjects();
    // Back in the room after a rejoin: its players, host and settings again.
    void ReadRoomAgain();
    void OnPlayerActivity(const net::RoomPlayer& player);
    void OnRemovedFromRoom(const std::string& room, bool banned, const std::string& reason);

    // The host's word on characters is the world's SpawnAuthority (SpawnAuthority.h).
    IMatchController* Match() const;
    std::pair<int, int> SavedLook() const;
    std::int32_t LocalNumber() const { return client_->LocalPlayerNumber(); }

    bool duplicate_ = false;
    // The world's raised-event table and room session (made before any manager, freed after it).
    RaisedEventTable* events_ = nullptr;
    NetworkRoomSession* session_ = nullptr;
    std::int32_t formerHost_ = 0;
    std::int32_t currentHost_ = 0;
    std::unique_ptr<net::RoomClient> client_;
    std::unique_ptr<Pump> pump_;
    net::AppSettings appSettings_;

    engine::Ref<NetworkedPlayerBase> _localCharacter;
    PlayerRoster roster_;
    SpawnCallback _playerSpawnCallback;
    std::unique_ptr<RoomSettings> _roomSettings;
    engine::Ref<BalancingManager> _balancingManager;
    std::vector<net::RoomPlayer> _playerList;
    RoomConnection connection_;
    RoomRejoin rejoin_;

    ViewReplication replication_;
    engine::SubscriptionId sceneLoadedSubscription_ = 0;
    void OnSceneLoaded(engine::Scene& scene);
};

}  // namespace game
