// The player registry, roles, the own spawn through the host, bots and the network objects.
#include <algorithm>

#include "engine/core/World.h"
#include "game/network/BotColours.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/SessionEvents.h"
#include "game/network/SpawnAuthority.h"
#include "game/network/PlayerStats.h"
#include "game/settings/MainSettings.h"

namespace game {

namespace {
// The place of a spawn index; the origin (logged) when the scene has no such place.
std::pair<engine::Vector3, engine::Quaternion> SpawnPlace(IMatchController& match, std::uint8_t index,
                                                          playerType role) {
    // These defaults are the origin with no turn. A failed lookup is only logged, and the caller
    // gets a place either way, so a missing spawn point never stops a spawn.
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
    // The name is empty without main settings. Every role other than Imposter gets the ordinary
    // player template.
    const MainSettings* settings = MainSettings::Instance(world);
    if (!settings) return {};
    return role == playerType::Imposter ? settings->ImpostorPlayerPrefab() : settings->PlayerPrefab();
}

// These three values travel with the object's creation, in the order colour, hat, bot flag. Colour
// and hat are cut to one byte each, so only 0 to 255 survive: 300 would arrive as 44.
net::ObjectArray LookData(int color, int hat, bool bot) {
    return {net::Value(static_cast<std::uint8_t>(color)), net::Value(static_cast<std::uint8_t>(hat)),
            net::Value(bot)};
}
}  // namespace

// ---- registry ----

void NetworkManager::AddNewPlayer(NetworkedPlayerBase& player, bool bot) {
    NetworkView* view = player.View();
    // A character without a network view is entered under this machine's own number.
    const std::uint8_t id = roster_.Add(player, bot, view ? view->OwnerNumber() : LocalNumber());
    OnPlayerAdded.Invoke(player);
    RefreshPlayerList();
    // This runs last, so listeners and the player list already know the character when the rejoin
    // state is offered it. Bots are left out, as only a person's own character can be the one a
    // rejoin waits for.
    if (!bot && player.View() && player.View()->IsMine()) rejoin_.OfferCharacter(player, id);
}

// Only takes the character off the roster. The overload with a number and a ban flag is the one
// that puts a person out of the room.
void NetworkManager::RemovePlayer(NetworkedPlayerBase& player) {
    roster_.Remove(player);
}

void NetworkManager::PlayerDeath(NetworkedPlayerBase& player) {
    OnPlayerDie.Invoke(player);
}

void NetworkManager::ResetState() {
    roster_.Clear();
    client_->RemoveCachedEvents();
    // Every machine clears its roster and cached events, but the room settings and the players'
    // stats are reset by the host alone.
    if (!client_->IsHost()) return;
    if (_roomSettings) _roomSettings->Reset();
    // Each listed player is looked up again by number, because the reset needs the client's own
    // entry and a player who is no longer there gives null.
    for (const net::RoomPlayer& listed : _playerList)
        if (net::RoomPlayer* player = client_->GetPlayer(listed.number))
            PlayerSyncStats::Reset(*client_, *player);
}

int NetworkManager::TotalImposters() const {
    int living = 0;
    // Each living impostor adds 1 and each dead one 0, so three impostors with one dead give 2.
    for (const NetworkedPlayerBase* p : GetImpostors()) living += !p->Dead();
    return living;
}

// ---- roles ----

playerType NetworkManager::GetNextPlayerRole(std::int32_t playerId) const {
    // Without a match controller the lobby flag is false, so the roster picks the role as it would
    // outside the lobby.
    IMatchController* match = Match();
    return roster_.NextRole(playerId, match && match->GetGameMode() == gameMode::Lobby, _roomSettings.get());
}

std::string NetworkManager::GetNextPlayerPrefab(std::int32_t playerId) const {
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    if (!settings) return {};
    return PrefabFor(GetWorld(), GetNextPlayerRole(playerId));
}

std::pair<int, int> NetworkManager::SavedLook() const {
    // Without a provider the look is colour index 0 and hat 0, which means no hat.
    const IPlayerLook* look = GetWorld().Provider<IPlayerLook>("the player's saved look");
    return look ? std::pair<int, int>{look->SavedColor(), look->SavedHat()} : std::pair<int, int>{0, 0};
}

// ---- spawning ----

void NetworkManager::SpawnPlayer(std::int32_t playerId, SpawnCallback callback) {
    engine::World& world = GetWorld();
    // Stored before any early return, because the character may appear much later: a guest's in
    // ResponseSpawnOnClient, a returning player's in ReclaimCharacter. It is taken by value, so
    // ReclaimRoutine can pass the stored callback back in.
    _playerSpawnCallback = std::move(callback);
    IMatchController* match = Match();
    if (!match) {
        // Spawn places belong to the scene's match controller; without one there is nowhere to go.
        world.Logger().Warning("Cannot spawn player " + std::to_string(playerId) +
                               ": the scene has no match controller");
        return;
    }
    if (rejoin_.AwaitingCharacter()) return;  // our character comes back with the room's history
    // A guest creates nothing here. It asks the host, and its character is made in
    // ResponseSpawnOnClient once the role and spawn point come back.
    if (!client_->IsHost()) {
        world.Logger().Info("Asking server to spawn P: " + std::to_string(LocalNumber()));
        net::RaiseEventOptions options;
        options.receivers = net::ReceiverGroup::MasterClient;
        Raise(SpawnRequest{}, options);
        return;
    }
    if (_localCharacter) return;
    // The role has to be known first, since the spawn point and the template both depend on it.
    playerType role = GetNextPlayerRole(playerId);
    std::uint8_t index = match->GetNextSpawnPoint(role);
    auto [color, hat] = SavedLook();
    auto [position, rotation] = SpawnPlace(*match, index, role);
    engine::GameObject* go =
        NetworkInstantiate(PrefabFor(world, role), position, rotation, LookData(color, hat, false));
    if (!go) return;
    // Set before the callback runs, so code called from there already finds the local character.
    _localCharacter = go->GetComponent<NetworkedPlayerBase>();
    if (_playerSpawnCallback) _playerSpawnCallback(*go);
}

void NetworkManager::RequestSpawnOnServer(std::int32_t playerId) {
    if (SpawnAuthority* spawns = SpawnAuthority::Of(GetWorld())) spawns->AnswerRequest(playerId);
}

void NetworkManager::ResponseSpawnOnClient(playerType role, std::uint8_t point) {
    engine::World& world = GetWorld();
    world.Logger().Info("Received spawn confirmation from server");
    // A repeated answer must stop here, or this player would get a second networked character in
    // the room.
    if (_localCharacter) {
        world.Logger().Warning("Ignoring a second spawn answer: this machine's character exists");
        return;
    }
    IMatchController* match = Match();
    const MainSettings* settings = MainSettings::Instance(world);
    if (!match || !settings) return;
    // The host's answer holds only a role and a point index. The place is read from this machine's
    // own scene and the look from its own save.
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
    // Checked before a spawn point is asked for or a random number drawn, so a refused call uses
    // up neither.
    if (!client_->IsHost() || !match || !settings) return;
    std::uint8_t index = match->GetNextSpawnPoint(role);
    int color = DrawBotColor(roster_.Handles(), static_cast<int>(settings->PlayerColors().size()), world.Random());
    const IHatCatalogue* hats = world.Provider<IHatCatalogue>("the hat catalogue");
    int hat = world.Random().Range(0, hats ? hats->HatCount() : 0);
    auto [position, rotation] = SpawnPlace(*match, index, role);
    // The first true marks the look as a bot's, the last makes the bot a room object. Neither the
    // local character nor the spawn callback is touched, as both belong to this machine's player.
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
    return replication_.Instantiate(templateName, position, rotation, data, roomObject, LocalNumber());
}

void NetworkManager::OnRemoteInstantiate(const net::NetworkObject& object) {
    // An unknown template is logged and dropped before the spawn authority is asked or anything is
    // built.
    if (!GetWorld().Templates().Has(object.templateName)) {
        GetWorld().Logger().Warning("Received the creation of an unknown template '" + object.templateName +
                                    "'");
        return;
    }
    // Asked before Build, so a refused character never appears in this world. Without a spawn
    // authority the object is built unasked.
    if (SpawnAuthority* spawns = SpawnAuthority::Of(GetWorld()); spawns && !spawns->AcceptRemoteCharacter(object))
        return;
    // Build may give null, and the object may be no player at all. Both leave player null, so go
    // is only dereferenced below when it exists.
    engine::GameObject* go = replication_.Build(object);
    // Every machine keeps a brain on each bot, idle until a host migration hands it the bot.
    auto* player = go ? go->GetComponent<NetworkedPlayerBase>() : nullptr;
    if (player && player->IsBot())
        if (IBotBrainFactory* brains = GetWorld().Provider<IBotBrainFactory>("the bot brain factory"))
            brains->InstallBotBrain(*go);
}

}  // namespace game
