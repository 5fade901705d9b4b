// The host decides who plays what: each player asks it for a place and a role, and a character
// another machine creates must be the one the host gave it. A guest cannot make a bot, a second
// character of its own, or a character of another role; the host removes such objects from the
// room.
#include "engine/core/World.h"
#include "game/network/NetworkManager.h"
#include "game/settings/MainSettings.h"

namespace game {

bool NetworkManager::AcceptRemoteCharacter(const net::NetworkObject& object) {
    engine::World& world = GetWorld();
    const MainSettings* settings = MainSettings::Instance(world);
    if (!client_->IsHost() || !settings || object.creator == LocalNumber()) return true;
    const bool crewmate = object.templateName == settings->PlayerPrefab();
    const bool impostor = object.templateName == settings->ImpostorPlayerPrefab();
    if (!crewmate && !impostor) return true;

    auto refuse = [&](const std::string& why) {
        world.Logger().Warningf("Refused the character player {} created (view {}): {}", object.creator,
                                object.viewId, why);
        client_->Destroy(object.viewId);
        return false;
    };
    const bool bot = object.data.size() >= 3 && object.data[2].GetOr<bool>(false);
    if (bot || object.roomObject) return refuse("only the host makes bots");
    if (object.data.size() < 3) return refuse("no look in its creation data");
    const std::uint8_t color = object.data[0].GetOr<std::uint8_t>(255);
    if (color >= settings->PlayerColors().size()) return refuse("a colour that does not exist");
    if (NetworkedPlayerBase* existing = GetPlayerById(object.creator)) {
        (void)existing;
        return refuse("it has a character already");
    }
    const playerType role = impostor ? playerType::Imposter : playerType::Crewmate;
    auto grant = spawnGrants_.find(object.creator);
    if (grant == spawnGrants_.end()) {
        // A host that took over during this scene never saw the request; the old host answered it.
        if (becameHostInScene_) return true;
        return refuse("it never asked for a place");
    }
    if (grant->second.role != role)
        return refuse(std::string("it was given the role ") + PlayerTypeName(grant->second.role));
    return true;
}

}  // namespace game
