// What online play needs from parts that live elsewhere: the brain of a bot the host spawns, the
// local player's saved look and the number of hats a bot may wear. Each is an interface the
// providing part implements and registers in the world's registry
// (world.Registry().Set<IPlayerLook>(this)); the network manager looks it up when it needs it,
// and a missing one is logged once by name. (Kills are the kill service's: KillService.h.)
#pragma once

namespace engine {
class GameObject;
}

namespace game {

// Adds and configures the brain of a bot the host has just spawned.
class IBotBrainFactory {
public:
    virtual ~IBotBrainFactory() = default;
    virtual void InstallBotBrain(engine::GameObject& bot) = 0;
};

// The local player's chosen look (the store's choices in the save).
class IPlayerLook {
public:
    virtual ~IPlayerLook() = default;
    virtual int SavedColor() const = 0;  // index into the main settings' player colours
    virtual int SavedHat() const = 0;    // hat number, 0 for none
};

// The hats there are (the store's catalogue); bots draw theirs from it.
class IHatCatalogue {
public:
    virtual ~IHatCatalogue() = default;
    virtual int HatCount() const = 0;
};

}  // namespace game
