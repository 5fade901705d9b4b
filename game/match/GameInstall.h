// The game joined to a world: its component types, the room settings asset, and either the online
// side (the connection to a room server, the match controller of every lobby and play scene
// loaded from then on, automatic play) or the offline campaign in the play scene. The game
// executable calls InstallGame once after opening its first scene, then StartCampaign offline.
#pragma once

#include <functional>
#include <string>

namespace engine {
class World;
class Scene;
}  // namespace engine

namespace game {

class NetworkManager;
struct NetworkEnvironment;

struct GameOptions {
    std::string server;  // "HOST:PORT" of the room service's name server; empty: no online play
    std::string region;  // a region to use instead of measuring them
    bool automatic = false;
    std::string nickname;
    int autoStartPlayers = 2;  // automatic play: the host starts once this many have spawned
    std::string recordFile;    // records the room traffic of online play into this file
    // Adjusts the machine's connection before it is made: the match simulator runs machines on its
    // own in-process network and virtual clock. Empty: ENet, paced to the wall clock.
    std::function<void(NetworkEnvironment&)> adjustEnvironment;
};

// Registers the types and loads the room settings asset; with a server, connects and (in
// automatic mode) plays. Returns the network manager, or none without a server or on a bad
// address (logged).
NetworkManager* InstallGame(engine::World& world, const GameOptions& options);

// Gives a lobby or play scene its match controller, built from the scene's spawn-point
// containers (SpawnPoints/Crewmate and SpawnPoints/Impostor under the scene's root), unless the
// scene has one already.
void SetUpMatchScene(engine::World& world, engine::Scene& scene, bool autoStart, int autoStartPlayers);

// The campaign offline: the play scene (the open one when it is the play scene, else it is
// loaded) gets the local crewmate, tagged "Player", at its first crewmate spawn point and a
// match controller, which finds no network manager and runs the level as `Campaing`. `level`
// above 0 is the level chosen (never past the saved one); otherwise the saved level is played.
// False (logged) when the settings name no play scene or the game has no such scene.
bool StartCampaign(engine::World& world, int level);

// The campaign monster's object template (content/templates/Monster.json).
inline constexpr const char* kMonsterTemplate = "Monster";
// The scenery creature of the campaign levels (content/templates/BigCreature.json).
inline constexpr const char* kBigCreatureTemplate = "BigCreature";

// Puts the local crewmate, the end of game with its panels, the big creature and the match
// controller (with the monster template) into a play scene for the campaign.
void SetUpCampaignScene(engine::World& world, engine::Scene& scene);

}  // namespace game
