// What a scene load means for the network objects: see ViewReplication.h for the objects and
// the calls on them.
#include "engine/core/World.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/SpawnAuthority.h"

namespace game {

void NetworkManager::OnSceneLoaded(engine::Scene& scene) {
    if (SpawnAuthority* spawns = SpawnAuthority::Of(GetWorld())) spawns->OnSceneLoaded();
    if (rejoin_.TakeRebuildRoomObjects()) {
        for (const auto& [id, object] : client_->Objects())
            if (!client_->IsMine(id) && !replication_.Views().contains(id)) OnRemoteInstantiate(object);
    }
    // Calls the room still buffers on these ids were made in an earlier scene (the last match's
    // hiding spots and task stations): the host drops them before this scene makes its own.
    replication_.ClearSceneViewCalls(&scene);
}

}  // namespace game
