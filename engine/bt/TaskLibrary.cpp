/*
 * Turns a tree's JSON into task objects in one recursive pass, using a per-world table from type
 * name to factory. Build starts BuildNode at the root; each call makes one task, lets it read its
 * inputs, then builds the children the same way and hands them to their parent. Mistakes are
 * collected as text instead of ending the pass, so one build can report several.
 */
#include "engine/bt/TaskLibrary.h"

#include <algorithm>

#include "engine/bt/NavMeshMovement.h"
#include "engine/bt/WithinDistance.h"
#include "engine/core/World.h"

namespace engine::bt {

TaskLibrary& TaskLibrary::Of(World& world) {
    // Later calls for the same world return the stored library, so types the game has added to it
    // are kept.
    if (auto* lib = world.Registry().Get<TaskLibrary>()) return *lib;
    TaskLibrary& lib = world.Registry().Emplace<TaskLibrary>();
    lib.Add<Sequence>("Sequence");
    lib.Add<Selector>("Selector");
    lib.Add<Parallel>("Parallel");
    lib.Add<Inverter>("Inverter");
    lib.Add<Repeater>("Repeater");
    lib.Add<Wait>("Wait");
    lib.Add<SetVariable>("SetVariable");
    lib.Add<CompareBool>("CompareBool");
    lib.Add<WithinDistance>("WithinDistance");
    lib.Add<Seek>("Seek");
    lib.Add<GetPosition>("GetPosition");
    return lib;
}

std::unique_ptr<Task> TaskLibrary::Build(const Json& node, std::vector<std::string>& problems) const {
    // The caller's list may already hold entries, so only growth counts: 2 before and 2 after
    // returns the tree, 2 before and 3 after returns null and frees what was built.
    const std::size_t before = problems.size();
    std::unique_ptr<Task> root = BuildNode(node, "root", problems);
    if (problems.size() != before) return nullptr;
    return root;
}

std::unique_ptr<Task> TaskLibrary::BuildNode(const Json& node, const std::string& where,
                                             std::vector<std::string>& problems) const {
    if (!node.is_object()) {
        problems.push_back(where + ": a task must be a JSON object");
        return nullptr;
    }
    auto typeIt = node.find("type");
    if (typeIt == node.end() || !typeIt->is_string()) {
        problems.push_back(where + ": a task needs a \"type\"");
        return nullptr;
    }
    const std::string type = typeIt->get<std::string>();
    auto maker = makers_.find(type);
    if (maker == makers_.end()) {
        problems.push_back(where + ": no task type '" + type + "'");
        return nullptr;
    }
    std::unique_ptr<Task> task = maker->second();
    std::string name = type;
    if (auto n = node.find("name"); n != node.end() && n->is_string()) name = n->get<std::string>();
    task->SetName(name);
    // The place grows with depth: the first child of an unnamed Sequence at the root, itself an
    // unnamed Wait, is reported as "root (Sequence)/0 (Wait)".
    const std::string here = where + " (" + name + ")";

    // Configure writes to a list of its own because its messages do not know where the task sits;
    // the place is put in front of each one afterwards.
    std::vector<std::string> own;
    TaskConfig config(node, own);
    task->Configure(config);
    for (const std::string& p : own) problems.push_back(here + ": " + p);
    const std::vector<std::string>& known = config.Known();
    // Must come after Configure, which is what fills the list of known keys.
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type" || key == "name" || key == "children" || key == "comment") continue;
        if (std::find(known.begin(), known.end(), key) == known.end())
            problems.push_back(here + ": '" + type + "' has no input '" + key + "'");
    }

    auto children = node.find("children");
    auto* parent = dynamic_cast<ParentTask*>(task.get());
    if (children != node.end()) {
        if (!parent) {
            problems.push_back(here + ": '" + type + "' takes no children");
        } else if (!children->is_array()) {
            problems.push_back(here + ": \"children\" must be an array");
        } else if (children->size() > parent->MaxChildren()) {
            problems.push_back(here + ": '" + type + "' takes at most " + std::to_string(parent->MaxChildren()) +
                               " child");
        } else {
            // A child that could not be made comes back null with its problem already recorded; it
            // is skipped and its siblings are still checked.
            for (std::size_t i = 0; i < children->size(); ++i)
                if (auto child = BuildNode((*children)[i], here + "/" + std::to_string(i), problems))
                    parent->Add(std::move(child));
        }
    } else if (parent) {
        problems.push_back(here + ": '" + type + "' needs children");
    }
    return task;
}

}  // namespace engine::bt
