// The player registry, roles, the own spawn through the host, bots and the network objects.
#include <algorithm>

#include "engine/core/World.h"
#include "game/ai/BotColours.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/SessionEvents.h"
#include "game/network/SpawnAuthority.h"
#include "game/network/PlayerStats.h"
#include "game/settings/MainSettings.h"

namespace game {

namespace {
net::Vector3 ToNet(const engine::Vector3& v) {
    return {v.x, v.y, v.z};
}
net::Quaternion ToNet(const engine::Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
engine::Vector3 FromNet(const net::Vector3& v) {
    return {v.x, v.y, v.z};
}
engine::Quaternion FromNet(const net::Quaternion& q) {
    return engine::Quaternion{q.w, q.x, q.y, q.z};
}

// The place of a spawn index; the origin (logged) when the scene has no such place.
std::pair<engine::Vector3, engine::Quaternion> SpawnPlace(IMatchController& match, std::uint8_t index,
                                                          playerType role) {
    engine::Vector3 position{0.f};
    engine::Quaternion rotation{1, 0, 0, 0};
    if (!match.GetSpawnPlace(index, role, position, rotation))
        engine::World::Get().Logger().Warning(std::string("The scene has no ") + PlayerTypeName(role) +
                                              " spawn point " + std::to_string(index) +
                                              "; spawning at the origin");
    return {position, rotation};
}

// The crewmate or impostor player template.
std::string PrefabFor(engine::World& world, playerType role) {
    const MainSettings* settings = MainSettings::Instance(world);
    if (!settings) return {};
    return role == playerType::Imposter ? settings->ImpostorPlayerPrefab() : settings->PlayerPrefab();
}

net::ObjectArray LookData(int color, int hat, bool bot) {
    return {net::Value(static_cast<std::uint8_t>(color)), net::Value(static_cast<std::uint8_t>(hat)),
            net::Value(bot)};
}
}  // namespace

// ---- registry ----

std::vector<NetworkedPlayerBase*> NetworkManager::PlayerInstances() const {
    std::vector<NetworkedPlayerBase*> out;
    for (const auto& p : _playerInstances)
        if (NetworkedPlayerBase* player = p.Get()) out.push_back(player);
    return out;
}

void NetworkManager::AddNewPlayer(NetworkedPlayerBase& player, bool bot) {
    std::uint8_t id = 0;
    if (bot) {
        id = ++_lastBotId;
    } else {
        NetworkView* view = player.View();
        id = static_cast<std::uint8_t>(view ? view->OwnerNumber() : LocalNumber());
    }
    player.SetId(id);
    _playerInstances.emplace_back(&player);
    _playersCollection[id] = &player;
    // A player may outlive this manager (it goes with its scene later), so it holds a weak handle.
    engine::SubscriptionId subscription =
        player.OnDeath.Add([self = engine::Ref<NetworkManager>(this)](NetworkedPlayerBase& p) {
            if (self) self->PlayerDeath(p);
        });
    deathSubscriptions_.push_back({engine::Ref<NetworkedPlayerBase>(&player), subscription});
    OnPlayerAdded.Invoke(player);
    RefreshPlayerList();
    if (rejoin_.awaitingCharacter && !bot && id == LocalNumber() && player.View() && player.View()->IsMine())
        ReclaimCharacter(player);
}

void NetworkManager::RemovePlayer(NetworkedPlayerBase& player) {
    std::erase_if(_playerInstances,
                  [&](const engine::Ref<NetworkedPlayerBase>& p) { return !p || p.Get() == &player; });
    auto it = _playersCollection.find(player.Id());
    if (it != _playersCollection.end() && (it->second.Get() == &player || !it->second))
        _playersCollection.erase(it);
    std::erase_if(deathSubscriptions_, [&](const DeathSubscription& sub) {
        if (sub.player.Get() != &player) return !sub.player;
        player.OnDeath.Remove(sub.id);
        return true;
    });
}

void NetworkManager::DropDeathSubscriptions() {
    for (DeathSubscription& sub : deathSubscriptions_)
        if (NetworkedPlayerBase* player = sub.player.Get()) player->OnDeath.Remove(sub.id);
    deathSubscriptions_.clear();
}

void NetworkManager::PlayerDeath(NetworkedPlayerBase& player) {
    OnPlayerDie.Invoke(player);
}

void NetworkManager::ResetState() {
    _lastBotId = kFirstBotIdBase;
    DropDeathSubscriptions();
    _playerInstances.clear();
    _playersCollection.clear();
    client_->RemoveCachedEvents();
    if (!client_->IsHost()) return;
    if (_roomSettings) _roomSettings->Reset();
    for (const net::RoomPlayer& listed : _playerList)
        if (net::RoomPlayer* player = client_->GetPlayer(listed.number))
            PlayerSyncStats::Reset(*client_, *player);
}

NetworkedPlayerBase* NetworkManager::GetPlayerById(std::int32_t id) const {
    auto it = _playersCollection.find(id);
    return it == _playersCollection.end() ? nullptr : it->second.Get();
}

std::vector<NetworkedPlayerBase*> NetworkManager::GetCrewmates(bool onlyAlive) const {
    std::vector<NetworkedPlayerBase*> out;
    for (NetworkedPlayerBase* p : PlayerInstances())
        if (p->Type() == playerType::Crewmate && (!onlyAlive || !p->Dead())) out.push_back(p);
    return out;
}

std::vector<NetworkedPlayerBase*> NetworkManager::GetImpostors() const {
    std::vector<NetworkedPlayerBase*> out;
    for (NetworkedPlayerBase* p : PlayerInstances())
        if (p->Type() == playerType::Imposter) out.push_back(p);
    return out;
}

int NetworkManager::TotalCrewmates() const {
    return static_cast<int>(GetCrewmates(true).size());
}

int NetworkManager::TotalImposters() const {
    // The living ones: an impostor voted out of a meeting no longer keeps its side in the match.
    int living = 0;
    for (const NetworkedPlayerBase* p : GetImpostors())
        living += !p->Dead();
    return living;
}

// ---- roles ----

playerType NetworkManager::GetNextPlayerRole(std::int32_t playerId) const {
    IMatchController* match = Match();
    if (match && match->GetGameMode() == gameMode::Lobby) return playerType::Crewmate;
    if (_roomSettings && _roomSettings->CustomSettings().Get()) {
        net::ByteArray chosen = _roomSettings->ChosenImpostors().Get();
        bool impostor =
            std::find(chosen.begin(), chosen.end(), static_cast<std::uint8_t>(playerId)) != chosen.end();
        return impostor ? playerType::Imposter : playerType::Crewmate;
    }
    int crewmates = 0;
    int impostors = 0;
    for (NetworkedPlayerBase* p : PlayerInstances())
        (p->Type() == playerType::Imposter ? impostors : crewmates)++;
    if (crewmates == 0) return playerType::Crewmate;
    if (crewmates == 1 && impostors == 0) return playerType::Imposter;
    return crewmates > 2 * impostors ? playerType::Imposter : playerType::Crewmate;
}

std::string NetworkManager::GetNextPlayerPrefab(std::int32_t playerId) const {
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    if (!settings) return {};
    return PrefabFor(GetWorld(), GetNextPlayerRole(playerId));
}

std::pair<int, int> NetworkManager::SavedLook() const {
    const IPlayerLook* look = GetWorld().Provider<IPlayerLook>("the player's saved look");
    return look ? std::pair<int, int>{look->SavedColor(), look->SavedHat()} : std::pair<int, int>{0, 0};
}

// ---- spawning ----

void NetworkManager::SpawnPlayer(std::int32_t playerId, SpawnCallback callback) {
    engine::World& world = GetWorld();
    _playerSpawnCallback = std::move(callback);
    IMatchController* match = Match();
    if (!match) {
        // Spawn places belong to the scene's match controller; without one there is nowhere to go.
        world.Logger().Warning("Cannot spawn player " + std::to_string(playerId) +
                               ": the scene has no match controller");
        return;
    }
    if (rejoin_.awaitingCharacter) return;  // our character comes back with the room's history
    if (!client_->IsHost()) {
        world.Logger().Info("Asking server to spawn P: " + std::to_string(LocalNumber()));
        net::RaiseEventOptions options;
        options.receivers = net::ReceiverGroup::MasterClient;
        Raise(SpawnRequest{}, options);
        return;
    }
    if (_localCharacter) return;
    playerType role = GetNextPlayerRole(playerId);
    std::uint8_t index = match->GetNextSpawnPoint(role);
    auto [color, hat] = SavedLook();
    auto [position, rotation] = SpawnPlace(*match, index, role);
    engine::GameObject* go =
        NetworkInstantiate(PrefabFor(world, role), position, rotation, LookData(color, hat, false));
    if (!go) return;
    _localCharacter = go->GetComponent<NetworkedPlayerBase>();
    if (_playerSpawnCallback) _playerSpawnCallback(*go);
}

void NetworkManager::RequestSpawnOnServer(std::int32_t playerId) {
    if (SpawnAuthority* spawns = SpawnAuthority::Of(GetWorld())) spawns->AnswerRequest(playerId);
}

void NetworkManager::ResponseSpawnOnClient(playerType role, std::uint8_t point) {
    engine::World& world = GetWorld();
    world.Logger().Info("Received spawn confirmation from server");
    if (_localCharacter) {
        world.Logger().Warning("Ignoring a second spawn answer: this machine's character exists");
        return;
    }
    IMatchController* match = Match();
    const MainSettings* settings = MainSettings::Instance(world);
    if (!match || !settings) return;
    auto [position, rotation] = SpawnPlace(*match, point, role);
    auto [color, hat] = SavedLook();
    engine::GameObject* go =
        NetworkInstantiate(PrefabFor(world, role), position, rotation, LookData(color, hat, false));
    if (!go) return;
    _localCharacter = go->GetComponent<NetworkedPlayerBase>();
    world.Logger().Info("Local character: " + go->Name());
    if (_playerSpawnCallback) _playerSpawnCallback(*go);
}

void NetworkManager::SpawnBot(playerType role) {
    engine::World& world = GetWorld();
    IMatchController* match = Match();
    const MainSettings* settings = MainSettings::Instance(world);
    if (!client_->IsHost() || !match || !settings) return;
    std::uint8_t index = match->GetNextSpawnPoint(role);
    int color = DrawBotColor(_playerInstances, static_cast<int>(settings->PlayerColors().size()), world.Random());
    const IHatCatalogue* hats = world.Provider<IHatCatalogue>("the hat catalogue");
    int hat = world.Random().Range(0, hats ? hats->HatCount() : 0);
    auto [position, rotation] = SpawnPlace(*match, index, role);
    engine::GameObject* go =
        NetworkInstantiate(PrefabFor(world, role), position, rotation, LookData(color, hat, true), true);
    if (!go) return;
    if (IBotBrainFactory* brains = world.Provider<IBotBrainFactory>("the bot brain factory"))
        brains->InstallBotBrain(*go);
}

// ---- network objects ----

engine::GameObject* NetworkManager::NetworkInstantiate(const std::string& templateName,
                                                       const engine::Vector3& position,
                                                       const engine::Quaternion& rotation,
                                                       const net::ObjectArray& data, bool roomObject) {
    engine::World& world = GetWorld();
    if (!world.Templates().Has(templateName)) {
        world.Logger().Error("Cannot create '" + templateName +
                             "' over the network: there is no such template");
        return nullptr;
    }
    std::int32_t viewId =
        client_->Instantiate(templateName, ToNet(position), ToNet(rotation), 0, data, roomObject);
    if (viewId == 0) {
        world.Logger().Error("Cannot create '" + templateName + "' over the network: not in a room");
        return nullptr;
    }
    net::NetworkObject object;
    object.viewId = viewId;
    object.templateName = templateName;
    object.position = ToNet(position);
    object.rotation = ToNet(rotation);
    object.data = data;
    object.roomObject = roomObject;
    object.creator = LocalNumber();
    return BuildNetworkObject(object);
}

engine::GameObject* NetworkManager::BuildNetworkObject(const net::NetworkObject& object) {
    engine::World& world = GetWorld();
    pending_ = PendingView{object.viewId, object.templateName, object.data, object.roomObject};
    engine::GameObject* go =
        world.Instantiate(object.templateName, FromNet(object.position), FromNet(object.rotation));
    pending_.reset();
    if (!go) return nullptr;
    NetworkView* view = go->GetComponent<NetworkView>();
    if (!view) {
        world.Logger().Warning("Template '" + object.templateName +
                               "' has no NetworkView; one was added after its creation");
        view = go->AddComponent<NetworkView>();
    }
    view->Bind(object.viewId, object.templateName, object.data, object.roomObject);
    views_[object.viewId] = view;
    return go;
}

void NetworkManager::OnRemoteInstantiate(const net::NetworkObject& object) {
    if (!GetWorld().Templates().Has(object.templateName)) {
        GetWorld().Logger().Warning("Received the creation of an unknown template '" + object.templateName +
                                    "'");
        return;
    }
    if (SpawnAuthority* spawns = SpawnAuthority::Of(GetWorld()); spawns && !spawns->AcceptRemoteCharacter(object))
        return;
    engine::GameObject* go = BuildNetworkObject(object);
    // Every machine keeps a brain on each bot, idle until a host migration hands it the bot.
    auto* player = go ? go->GetComponent<NetworkedPlayerBase>() : nullptr;
    if (player && player->IsBot())
        if (IBotBrainFactory* brains = GetWorld().Provider<IBotBrainFactory>("the bot brain factory"))
            brains->InstallBotBrain(*go);
}

void NetworkManager::OnRemoteDestroy(std::int32_t viewId) {
    auto it = views_.find(viewId);
    if (it == views_.end()) return;
    if (NetworkView* view = it->second.Get()) {
        view->MarkRemovedByNetwork();
        GetWorld().Destroy(&view->GetGameObject());
    }
    views_.erase(it);
}

NetworkView* NetworkManager::FindView(std::int32_t viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second.Get();
}

void NetworkManager::ForgetView(std::int32_t viewId) {
    auto it = views_.find(viewId);
    if (it == views_.end()) return;
    if (client_ && client_->InRoom() && client_->IsMine(viewId)) client_->Destroy(viewId);
    views_.erase(it);
}

}  // namespace game
