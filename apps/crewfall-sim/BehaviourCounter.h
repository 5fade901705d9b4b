// Counts the kinds of behaviour the host's bots enter, from the bot brain's announcement on each
// bot's AiController. The only file of the simulator that knows the brain's shape.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace crewfall::sim {

class BehaviourCounter {
public:
    // Whether this build has the brain's announcement to count from (it has).
    static bool Available();
    // The kinds of behaviour a bot can enter (listed in the results even when none was entered).
    static std::vector<std::string> Known();

    // Counts the behaviours of the bot on `player` (a bot's entity in the host world); `changed`
    // runs at every change (progress for the stuck time). False when it has no brain.
    bool Watch(engine::GameObject& player, std::function<void()> changed);
    const std::map<std::string, int>& Counts() const { return counts_; }

private:
    std::map<std::string, int> counts_;
};

}  // namespace crewfall::sim
