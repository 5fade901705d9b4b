/*
 * Runs a JSON-described task tree on a game object, one root tick per Update. Start loads the
 * named tree unless one is already there, and Load fills the shared variables, the bindings and
 * the root. The first tick awakens the tasks; after that, bindings are read again whenever a new
 * run of the root is about to begin. The tasks reach the object, the world and the variables
 * through context_, which this component owns and must keep alive as long as they do.
 */
#include "engine/bt/BehaviorTree.h"

#include <fstream>

#include "engine/bt/TaskLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

namespace engine::bt {

void BehaviorTree::Register(TypeRegistry& types) {
    types.Register<BehaviorTree>("BehaviorTree")
        .Field("_tree", &BehaviorTree::_tree)
        .Field("_restartWhenComplete", &BehaviorTree::_restartWhenComplete)
        .Method("Restart", &BehaviorTree::Restart);
}

// Drops the old tree, bindings and variables first, so even a failed load leaves nothing of them
// running. Problems are gathered rather than stopping at the first, so one attempt reports them
// all.
bool BehaviorTree::Load(const Json& tree, const std::string& source) {
    World& world = GetWorld();
    root_.reset();
    bindings_.clear();
    awoken_ = false;
    context_.owner = &GetGameObject();
    context_.world = &world;
    context_.variables = SharedVariables{};
    std::vector<std::string> problems;
    if (!tree.is_object()) {
        problems.push_back("a tree must be a JSON object");
    } else {
        if (auto vars = tree.find("variables"); vars != tree.end()) {
            if (!vars->is_object()) problems.push_back("\"variables\" must be an object");
            else
                for (auto it = vars->begin(); it != vars->end(); ++it) {
                    const Json& v = it.value();
                    if (v.is_object() && v.contains("property") && v["property"].is_string()) {
                        bindings_.push_back({it.key(), v["property"].get<std::string>()});
                        // Creates the slot now, empty, so the name exists before RefreshBindings
                        // fills it.
                        context_.variables.At(it.key());
                    } else if (v.is_null()) {
                        context_.variables.At(it.key());
                    } else {
                        Value value = ValueFromJson(v);
                        if (std::holds_alternative<std::monostate>(value))
                            problems.push_back("variable '" + it.key() + "' has a value of no known kind");
                        context_.variables.Set(it.key(), std::move(value));
                    }
                }
        }
        auto root = tree.find("root");
        if (root == tree.end()) problems.push_back("the tree has no \"root\"");
        else root_ = TaskLibrary::Of(world).Build(*root, problems);
    }
    // One problem is enough to discard a root that was built; Tick does nothing while root_ is
    // null.
    if (!problems.empty()) {
        root_.reset();
        for (const std::string& p : problems) world.Logger().Error("[BehaviorTree] " + source + ": " + p);
        return false;
    }
    return true;
}

bool BehaviorTree::LoadFile(const std::string& name) {
    const std::string path = GetWorld().GetPaths().contentPath + "/behaviours/" + name + ".json";
    std::ifstream in(path);
    if (!in) {
        GetWorld().Logger().Error("[BehaviorTree] " + path + ": the file is missing; " + GetGameObject().Name() +
                                  " stands still");
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, tested below.
    Json json = Json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        GetWorld().Logger().Error("[BehaviorTree] " + path + ": is not valid JSON; " + GetGameObject().Name() +
                                  " stands still");
        return false;
    }
    return Load(json, path);
}

void BehaviorTree::RefreshBindings() {
    if (bindings_.empty()) return;
    std::vector<Component*> components;
    GetGameObject().GetComponents<Component>(components);
    std::vector<IVariableSource*> sources;
    for (Component* c : components)
        if (auto* s = dynamic_cast<IVariableSource*>(c)) sources.push_back(s);
    for (const Binding& b : bindings_) {
        Value& slot = context_.variables.At(b.variable);
        bool found = false;
        // Sources are asked in component order and the first that knows the property wins.
        for (IVariableSource* s : sources)
            if ((found = s->ReadProperty(b.property, slot))) break;
        // A missing property is reported just during Awaken, while awoken_ is false; otherwise the
        // warning would repeat with every run.
        if (!found && !awoken_)
            GetWorld().Logger().Warning("[BehaviorTree] " + GetGameObject().Name() + ": no property '" + b.property +
                                        "' for the variable '" + b.variable + "'");
    }
}

// Bindings are filled and every task is attached before the first OnAwake, so OnAwake can already
// use the context and the variables. root_ must not be null; Tick checks it.
void BehaviorTree::Awaken() {
    awoken_ = false;
    RefreshBindings();
    awoken_ = true;
    std::function<void(Task&)> attach = [&](Task& t) {
        t.Attach(context_);
        t.ForEachChild(attach);
    };
    std::function<void(Task&)> awake = [&](Task& t) {
        t.OnAwake();
        t.ForEachChild(awake);
    };
    attach(*root_);
    awake(*root_);
}

void BehaviorTree::Start() {
    if (!root_ && !_tree.empty()) LoadFile(_tree);
}

// Clearing finished_ lets a tree that ended with _restartWhenComplete off run once more.
void BehaviorTree::Restart() {
    if (root_) root_->Abort();
    finished_ = false;
}

void BehaviorTree::Tick() {
    if (!root_) return;
    if (!awoken_) Awaken();
    else if (!finished_ && !root_->IsRunning()) RefreshBindings();  // a new run reads fresh values
    if (finished_) return;
    last_ = root_->Tick();
    // When restarting is allowed the flag stays false, and the next run begins on the next tick,
    // not in this one.
    if (last_ != TaskStatus::Running && !_restartWhenComplete) finished_ = true;
}

void BehaviorTree::Update() {
    Tick();
}

// Aborting gives running tasks their OnEnd. The tree stays loaded and awake, so the next tick
// begins a new run.
void BehaviorTree::OnDisable() {
    if (root_) root_->Abort();
}

}  // namespace engine::bt
