// The world's room session over the network manager: gameplay's questions are answered from the
// manager and its room client, and the manager's news is passed on in the session's own terms.
// Made once per world with the network types; a manager attaches itself while it lives.
#pragma once

#include <vector>

#include "game/network/RoomSession.h"

namespace net {
struct ReceivedEvent;
}

namespace game {

class NetworkManager;

class NetworkRoomSession : public RoomSession {
public:
    explicit NetworkRoomSession(engine::World& world) : world_(world) {}
    ~NetworkRoomSession() override;

    static NetworkRoomSession& Install(engine::World& world);

    // The manager's news reaches the session's listeners from now until Detach.
    void Attach(NetworkManager& network);
    void Detach(NetworkManager& network);
    // An arriving raised event, to the session's listeners (the manager calls it directly: the
    // movement events of a full room arrive by the thousand every second).
    void Deliver(const net::ReceivedEvent& event);

    bool Online() const override;
    bool InRoom() const override;
    bool IsHost() const override;
    std::int32_t LocalPlayerNumber() const override;
    std::int32_t HostNumber() const override;
    double ServerTime() const override;
    std::optional<RoomFacts> CurrentRoom() const override;
    const net::PropertyTable* RoomProperties() const override;
    bool PublishRoomProperties(const net::PropertyTable& changes) override;
    const std::vector<RoomMember>& PlayerList() const override;
    RoomSettings* GetRoomSettings() const override;
    bool AutoMode() const override;
    bool RejoinedScene() const override;
    const std::string& LostReason() const override;
    const std::string& RemovedReason() const override;
    const std::string& MovedNotice() const override;
    double ReconnectSecondsLeft() const override;
    float GetSendRateMultiplier() const override;
    void SetSendRate(int sendRate, int serializationRate) override;

    bool RaiseEvent(std::uint8_t code, const net::Value& payload, const EventOptions& options) override;
    void Flush() override;
    void RpcTo(std::int32_t viewId, const std::string& method, const std::vector<std::int32_t>& targets,
               const net::ObjectArray& args) override;
    void RemoveRpcs(std::int32_t viewId, const std::string& method) override;
    void SetIncomingPaused(bool paused) override;

    NetworkedPlayerBase* LocalPlayer() const override;
    NetworkedPlayerBase* GetPlayerById(std::int32_t id) const override;
    std::vector<NetworkedPlayerBase*> PlayerInstances() const override;
    const std::map<std::int32_t, engine::Ref<NetworkedPlayerBase>>& PlayersCollection() const override;
    std::vector<NetworkedPlayerBase*> GetCrewmates(bool onlyAlive) const override;
    std::vector<NetworkedPlayerBase*> GetImpostors() const override;
    int TotalCrewmates() const override;
    int TotalImposters() const override;

    void SpawnPlayer(std::int32_t playerId, SpawnCallback callback) override;
    void SpawnBot(playerType role) override;
    void RequestPlayerKill(NetworkedPlayerBase& killer) override;
    void StartMatch() override;
    void ConfirmStartMatch(bool confirm) override;
    void HostRematch() override;
    void LockRoom() override;
    void LoadLevel(const std::string& scene) override;
    void ResetState() override;
    void RebuildRoomObjectsInNextScene() override;
    void RemovePlayer(std::int32_t number, bool ban) override;
    void EndOnlinePlay() override;

private:
    NetworkManager* Network() const;
    engine::World& world_;
    NetworkManager* attached_ = nullptr;
    std::vector<std::function<void()>> detach_;
    mutable std::vector<RoomMember> members_;
};

}  // namespace game
