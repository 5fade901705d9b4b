// The task kinds a tree's JSON may name, per world: the runtime's own (Sequence, Selector,
// Parallel, Inverter, Repeater, Wait, SetVariable, CompareBool, WithinDistance) and whatever the
// game adds (its actions and conditions), and building a tree from its JSON.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/bt/Task.h"

namespace engine {
class World;
}

namespace engine::bt {

class TaskLibrary {
public:
    using Make = std::function<std::unique_ptr<Task>()>;
    // The world's library, with the runtime's own tasks in it.
    static TaskLibrary& Of(World& world);

    void Add(const std::string& type, Make make) { makers_[type] = std::move(make); }
    template <class T>
    void Add(const std::string& type) {
        Add(type, [] { return std::unique_ptr<Task>(new T()); });
    }
    bool Has(const std::string& type) const { return makers_.count(type) != 0; }

    // Builds the task tree of a JSON node ({"type": ..., inputs..., "children": [...]}). Every
    // problem (unknown type, unknown input, children on a leaf) is added to `problems` with its
    // place in the tree; the tree is null when any was found.
    std::unique_ptr<Task> Build(const Json& node, std::vector<std::string>& problems) const;

private:
    std::unique_ptr<Task> BuildNode(const Json& node, const std::string& where,
                                    std::vector<std::string>& problems) const;
    std::map<std::string, Make> makers_;
};

}  // namespace engine::bt
