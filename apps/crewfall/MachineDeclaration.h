// What each kind of machine the game runs is made of: the systems, providers and managers it
// installs, in order, and the parts it goes without on purpose. The game, the match simulator
// and the tests boot from this one table (through CrewfallApp), so what a test boots is what
// ships; a provider missing anywhere else is a wiring fault the boot test catches.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace crewfall {

class CrewfallApp;

// How a process of the game starts. The player's game goes from the main menu to the store, the
// lobby, the online match and the campaign in one machine; the other kinds start further in.
enum class MachineKind {
    Menu,          // the main menu (behind the loader): the player's game
    Online,        // --auto or --server: straight into a room's lobby
    Campaign,      // --campaign N, or the play scene opened offline
    ReplayViewer,  // --replay FILE in a window: the station and a free camera
    SimHost,       // a headless machine of the match simulator: no input, UI, sound or minimap
    Scene,         // --scene NAME of a scene that is only looked at (a menu screen, the lobby)
};

const char* MachineKindName(MachineKind kind);

// The kinds a part belongs to.
struct KindSet {
    unsigned bits = 0;
    constexpr KindSet() = default;
    constexpr KindSet(std::initializer_list<MachineKind> kinds) {
        for (MachineKind k : kinds) bits |= 1u << static_cast<unsigned>(k);
    }
    constexpr bool Has(MachineKind k) const { return (bits >> static_cast<unsigned>(k)) & 1u; }
};

// One line of the declaration: a part installed on the kinds it names, in table order. `install`
// returns false when the machine cannot be made (a scene that cannot open), which ends the boot.
// A part that needs only the world (types, providers, the settings and the save) names
// `installWorld` instead: a machine made without the app (a test's) installs those lines too.
struct MachinePart {
    const char* name;
    KindSet kinds;
    bool (*install)(CrewfallApp& app) = nullptr;
    void (*installWorld)(engine::World& world) = nullptr;
};

// A part a kind goes without on purpose: lookups of the provider `provider` (the name it is asked
// for by) are silent there.
struct OptionalPart {
    const char* provider;
    KindSet kinds;
    const char* why;
};

// The whole declaration, in install order.
const std::vector<MachinePart>& MachineParts();
const std::vector<OptionalPart>& OptionalParts();

// Installs every part of the app's kind into its world in order, with the kind's optional parts
// declared; false when one fails (logged).
bool AssembleMachine(CrewfallApp& app);

// The declaration's world-only lines for `kind`, in table order, with the kind's optional parts
// declared, and at its "network and match" line the network and match types and the room
// settings of a machine that names no room service: every type, setting and provider of the
// shipped game on a world whose renderer, scenes and connection its maker brings (the tests').
void AssembleGameParts(engine::World& world, MachineKind kind);

}  // namespace crewfall
