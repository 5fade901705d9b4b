// The game's online side joined to a world: its component types, the room settings asset, the
// connection to a room server, the match controller of every lobby and play scene loaded from
// then on, and automatic play (join or create a room, walk into the lobby, start when everyone
// is there). The game executable calls InstallGame once after opening its first scene.
#pragma once

#include <string>

namespace engine {
class World;
class Scene;
}  // namespace engine

namespace game {

class NetworkManager;

struct GameOptions {
    std::string server;  // "HOST:PORT" of the room service's name server; empty: no online play
    std::string region;  // a region to use instead of measuring them
    bool automatic = false;
    std::string nickname;
    int autoStartPlayers = 2;  // automatic play: the host starts once this many have spawned
};

// Registers the types and loads the room settings asset; with a server, connects and (in
// automatic mode) plays. Returns the network manager, or none without a server or on a bad
// address (logged).
NetworkManager* InstallGame(engine::World& world, const GameOptions& options);

// Gives a lobby or play scene its match controller, built from the scene's spawn-point
// containers (SpawnPoints/Crewmate and SpawnPoints/Impostor under the scene's root), unless the
// scene has one already.
void SetUpMatchScene(engine::World& world, engine::Scene& scene, bool autoStart, int autoStartPlayers);

}  // namespace game
