// The bots' behaviour assets of one world, read from content/behaviours: every file there with a
// "behaviours" object holds named assets, each with its kind ("type"), the role it admits, its
// four lists of follow-up assets by name and its parameters. A mistake in a file is logged with
// the file and asset it is in, and only that entry or value is dropped.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/AiBehaviorBase.h"

namespace engine {
class World;
}

namespace game {

class BehaviorLibrary {
public:
    explicit BehaviorLibrary(engine::World& world) : world_(&world) {}
    // The world's library; the folder is read on first use.
    static BehaviorLibrary& Of(engine::World& world);

    // The asset of that name, or none.
    const AiBehaviorBase* Find(const std::string& name) const;
    std::vector<const AiBehaviorBase*> All() const;
    // Reads one file's text (`source` names it in the messages); assets of a name already known
    // replace the old ones, whose users keep pointing at them until the world ends.
    bool LoadText(const std::string& text, const std::string& source);
    // Reads every .json file of the folder that holds "behaviours".
    void LoadFolder(const std::string& folder);
    // What went wrong while reading, one line each.
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    engine::World* world_;
    std::map<std::string, AiBehaviorBase*> byName_;
    std::vector<std::unique_ptr<AiBehaviorBase>> owned_;
    std::vector<std::string> problems_;
};

// Registers the controller type and the world's bot-brain factory (game/network's
// IBotBrainFactory), which puts a controller set up from the bot template on every bot.
void RegisterBotBrains(engine::World& world);

}  // namespace game
