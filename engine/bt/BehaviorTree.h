// The component that runs a behaviour tree on its object. The tree is content
// (content/behaviours/<_tree>.json, see docs/content.md): its shared variables with their
// starting values or bindings to properties of the object's IVariableSource, and the task tree.
// It ticks once a frame while enabled and starts again when the root finishes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/bt/SharedVariables.h"
#include "engine/bt/Task.h"
#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace engine::bt {

// What the tree's variables may be bound to: named properties of a component on the same object
// (the monster's speeds and ranges). Bound variables are read when the tree starts and at each
// restart, and whenever the source asks with BehaviorTree::RefreshBindings.
class IVariableSource {
public:
    virtual ~IVariableSource() = default;
    // False when there is no such property.
    virtual bool ReadProperty(std::string_view name, Value& out) const = 0;
};

class BehaviorTree : public Component {
public:
    static void Register(TypeRegistry& types);

    // Builds the tree from JSON ({"variables": {...}, "root": {...}}); false with every problem
    // logged, naming `source`. The tree then does nothing.
    bool Load(const Json& tree, const std::string& source);
    // Loads content/behaviours/<name>.json.
    bool LoadFile(const std::string& name);

    SharedVariables& Variables() { return context_.variables; }
    Task* Root() const { return root_.get(); }
    TaskStatus LastStatus() const { return last_; }
    void RefreshBindings();
    // Interrupts the running tasks; the next tick starts from the root.
    void Restart();
    void Tick();

    void Start() override;
    void Update() override;
    void OnDisable() override;

    // Scene values.
    std::string _tree;                // content/behaviours/<_tree>.json
    bool _restartWhenComplete = true;

private:
    struct Binding {
        std::string variable;
        std::string property;
    };
    void Awaken();
    TreeContext context_;
    std::unique_ptr<Task> root_;
    std::vector<Binding> bindings_;
    TaskStatus last_ = TaskStatus::Inactive;
    bool awoken_ = false;
    bool finished_ = false;
};

}  // namespace engine::bt
