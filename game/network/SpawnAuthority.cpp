// The host's word on characters: see SpawnAuthority.h.
#include "game/network/SpawnAuthority.h"

#include "engine/core/World.h"
#include "game/network/MatchLink.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RaisedEvents.h"
#include "game/network/SessionEvents.h"
#include "game/settings/MainSettings.h"

namespace game {

// Reuses the service already in the registry, so its grants survive another call. The handlers
// keep a reference to it, so it has to outlive them.
SpawnAuthority& SpawnAuthority::Install(engine::World& world) {
    SpawnAuthority* existing = world.Registry().Get<SpawnAuthority>();
    SpawnAuthority& service = existing ? *existing : world.Registry().Emplace<SpawnAuthority>(world);
    RaisedEventTable& events = RaisedEventTable::Of(world);
    // The request carries no data, so the player it is answered for comes from the event's sender.
    events.Add<SpawnRequest>(
        {EventSender::Anyone, false, true},
        [&service](const EventInfo& info, const SpawnRequest&) { service.AnswerRequest(info.sender); });
    events.Add<SpawnAnswer>({EventSender::Host}, [&service](const EventInfo&, const SpawnAnswer& a) {
        if (NetworkManager* network = service.Network()) network->ResponseSpawnOnClient(a.role, a.point);
    });
    return service;
}

SpawnAuthority* SpawnAuthority::Of(engine::World& world) {
    return world.Registry().Get<SpawnAuthority>();
}

NetworkManager* SpawnAuthority::Network() const {
    return NetworkManager::Instance(world_);
}

// Grants hold for one scene: a kept one would answer a new request with the previous scene's role
// and spawn point.
void SpawnAuthority::OnSceneLoaded() {
    grants_.clear();
    becameHostInScene_ = false;
}

void SpawnAuthority::AnswerRequest(std::int32_t playerId) {
    NetworkManager* network = Network();
    IMatchController* match = world_.Registry().Get<IMatchController>();
    // Without a match controller there are no spawn points to give, so the request goes unanswered
    // and no grant is recorded.
    if (!network || !network->IsHost() || !match) return;
    // A repeated request (a lost answer, an impatient or hostile client) gets the same answer
    // and uses up no other spawn point or role.
    if (auto it = grants_.find(playerId); it != grants_.end()) {
        world_.Logger().Warningf("Player {} asked to spawn again; answering with the same place", playerId);
        Answer(playerId, it->second);
        return;
    }
    Grant grant;
    // The role comes first because the spawn point is chosen by it.
    grant.role = network->GetNextPlayerRole(playerId);
    grant.point = match->GetNextSpawnPoint(grant.role);
    // Recorded for two readers: a repeated request, and AcceptRemoteCharacter when the character
    // arrives.
    grants_[playerId] = grant;
    Answer(playerId, grant);
}

// Reached only after AnswerRequest has found the manager, hence no null test here. The targets
// limit the answer to the player who asked.
void SpawnAuthority::Answer(std::int32_t playerId, const Grant& grant) {
    net::RaiseEventOptions options;
    options.targets = std::vector<std::int32_t>{playerId};
    Network()->Raise(SpawnAnswer{grant.role, grant.point}, options);
}

// True lets the object stay; false means it has already been destroyed through the client. Guests
// judge nothing, and the host passes its own objects and those made from other templates.
bool SpawnAuthority::AcceptRemoteCharacter(const net::NetworkObject& object) {
    engine::World& world = world_;
    NetworkManager* network = Network();
    const MainSettings* settings = MainSettings::Instance(world);
    if (!network || !network->IsHost() || !settings ||
        object.creator == network->Client().LocalPlayerNumber())
        return true;
    const bool crewmate = object.templateName == settings->PlayerPrefab();
    const bool impostor = object.templateName == settings->ImpostorPlayerPrefab();
    if (!crewmate && !impostor) return true;

    auto refuse = [&](const std::string& why) {
        world.Logger().Warningf("Refused the character player {} created (view {}): {}", object.creator,
                                object.viewId, why);
        network->Client().Destroy(object.viewId);
        return false;
    };
    // The creation data holds the colour at index 0 and the bot flag at index 2. Short data reads
    // as no bot here and is refused two lines below, before index 0 is read.
    const bool bot = object.data.size() >= 3 && object.data[2].GetOr<bool>(false);
    if (bot || object.roomObject) return refuse("only the host makes bots");
    if (object.data.size() < 3) return refuse("no look in its creation data");
    // A value of another type becomes 255, which a palette of up to 255 colours refuses. With 12
    // colours, 0 to 11 pass.
    const std::uint8_t color = object.data[0].GetOr<std::uint8_t>(255);
    if (color >= settings->PlayerColors().size()) return refuse("a colour that does not exist");
    // Expects to run before the new character is registered under its creator's number, or it
    // would be taken for the existing one.
    if (NetworkedPlayerBase* existing = network->GetPlayerById(object.creator)) {
        (void)existing;
        return refuse("it has a character already");
    }
    const playerType role = impostor ? playerType::Imposter : playerType::Crewmate;
    auto grant = grants_.find(object.creator);
    if (grant == grants_.end()) {
        // A host that took over during this scene never saw the request; the old host answered it.
        if (becameHostInScene_) return true;
        return refuse("it never asked for a place");
    }
    // The template has to match the granted role: a player granted Crewmate who creates the
    // impostor template is refused.
    if (grant->second.role != role)
        return refuse(std::string("it was given the role ") + PlayerTypeName(grant->second.role));
    return true;
}

}  // namespace game
