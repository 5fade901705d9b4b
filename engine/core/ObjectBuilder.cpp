/*
 * Turns JSON definitions into live object trees in two phases. BuildObject and BuildTemplate run
 * the recursive BuildInto, which creates or expands each object, applies its fields and components
 * and then its children, while components are held back from waking. Finish then runs the queued
 * fixups, releases the objects and wakes them. The context ctx_ is shared by the whole build: its
 * root and the sceneRooted_ mode are saved and restored around nested work, and its where text
 * names the place for warnings.
 */
#include "engine/core/ObjectBuilder.h"

#include "engine/core/World.h"

namespace engine {

namespace {
constexpr int kMaxDepth = 64;  // nesting of children and templates; deeper data is refused

// Adds each parent before its children; Finish relies on this order for waking.
void CollectTree(GameObject& obj, std::vector<GameObject*>& tree) {
    tree.push_back(&obj);
    for (Transform* c : obj.GetTransform().Children()) CollectTree(c->GetGameObject(), tree);
}
}  // namespace

ObjectBuilder::ObjectBuilder(World& world, Scene& scene) : world_(world), scene_(scene), ctx_{world, &scene, nullptr, {}, {}} {}

ObjectBuilder::~ObjectBuilder() {
    // Without this, a builder dropped early would leave its objects marked as building and their
    // components asleep.
    if (!finished_) Finish();
}

GameObject* ObjectBuilder::BuildObject(const Json& def, Transform* parent, PathsFrom paths) {
    GameObject* saved = ctx_.root;
    bool savedMode = sceneRooted_;
    // A null root lets BuildInto make the first object the root for paths, unless the paths start
    // at the scene, in which case the root stays null.
    ctx_.root = nullptr;
    sceneRooted_ = paths == PathsFrom::Scene;
    GameObject* obj = BuildInto(def, parent);
    ctx_.root = saved;
    sceneRooted_ = savedMode;
    // Only the top object is recorded; Finish reaches the descendants through CollectTree.
    if (obj) built_.emplace_back(obj);
    return obj;
}

GameObject* ObjectBuilder::BuildTemplate(const Json& def, const std::string& templateName, Transform* parent,
                                         const Vector3& position, const Quaternion& rotation) {
    GameObject* saved = ctx_.root;
    bool savedMode = sceneRooted_;
    ctx_.root = nullptr;
    sceneRooted_ = false;
    GameObject* obj = BuildInto(def, parent);
    ctx_.root = saved;
    sceneRooted_ = savedMode;
    if (!obj) return nullptr;
    if (!def.contains("name")) obj->SetName(templateName);
    // Applied after the build, so the caller's placement replaces any position or rotation in the
    // definition.
    obj->GetTransform().SetPositionAndRotation(position, rotation);
    built_.emplace_back(obj);
    return obj;
}

GameObject* ObjectBuilder::BuildInto(const Json& def, Transform* parent) {
    if (!def.is_object()) {
        ctx_.Warn("an object definition must be a JSON object");
        return nullptr;
    }
    // Expanding a template uses up a level just as a child does, so a template that names itself
    // ends here instead of recursing forever.
    if (depth_ >= kMaxDepth) {
        ctx_.Warn("objects nested too deeply; the rest is left out");
        return nullptr;
    }
    ++depth_;
    GameObject* obj = nullptr;
    bool isTemplateRoot = false;
    if (auto it = def.find("template"); it != def.end() && it->is_string()) {
        const std::string name = it->get<std::string>();
        const Json* tdef = world_.Templates().Find(name);
        if (!tdef) {
            ctx_.Warn("no template named '" + name + "'");
        } else {
            // Paths inside the template start at the template's own root.
            GameObject* outerRoot = ctx_.root;
            bool outerMode = sceneRooted_;
            ctx_.root = nullptr;
            sceneRooted_ = false;
            obj = BuildInto(*tdef, parent);
            ctx_.root = outerRoot;
            sceneRooted_ = outerMode;
            if (obj && !def.contains("name")) obj->SetName(name);
            isTemplateRoot = true;
        }
    }
    // Also reached when the template is unknown or could not be built: the definition still yields
    // a plain object with its own fields and components.
    if (!obj) {
        // A name that is not a string is no name (Json::value would throw on it).
        auto named = def.find("name");
        std::string name = named != def.end() && named->is_string() ? named->get<std::string>() : "GameObject";
        obj = world_.CreateObject(name, parent);
        if (obj->GetScene() != &scene_) {
            // A parent-less object goes into the scene being built, not the active one.
            world_.Scenes().MoveObjectTree(*obj, scene_, parent == nullptr);
        }
    }
    // Must be set before components are attached, so that none wakes before its fields are read
    // and the fixups have run.
    obj->building_ = true;
    GameObject* savedRoot = ctx_.root;
    // A plain child keeps the enclosing root. A template's root becomes the root for the
    // definition that uses it, so paths in its overrides and added children start there too.
    if ((!ctx_.root && !sceneRooted_) || isTemplateRoot) ctx_.root = obj;

    ApplyObjectFields(*obj, def);
    // Components a template brought may be overridden once each by this definition.
    const size_t inherited = isTemplateRoot ? obj->Components().size() : 0;
    // One flag per inherited component. With two inherited components of one type, the first
    // matching entry overrides the first, the second entry the second, and a third adds a new
    // component.
    std::vector<bool> overridden(inherited, false);
    if (auto it = def.find("components"); it != def.end() && it->is_array())
        for (auto& c : *it) ApplyComponent(*obj, c, overridden);
    if (auto it = def.find("children"); it != def.end() && it->is_array())
        for (auto& c : *it) BuildInto(c, &obj->GetTransform());

    ctx_.root = savedRoot;
    --depth_;
    return obj;
}

void ObjectBuilder::ApplyObjectFields(GameObject& obj, const Json& def) {
    ctx_.where = "object '" + obj.Name() + "'";
    // One try covers all the fields, so a malformed position also skips rotation, scale and
    // active, while the name, tag and layer already applied stay.
    try {
        if (auto it = def.find("name"); it != def.end() && it->is_string()) {
            obj.SetName(it->get<std::string>());
            obj.GetTransform().SetName(obj.Name());
        }
        if (auto it = def.find("tag"); it != def.end() && it->is_string()) obj.SetTag(it->get<std::string>());
        if (auto it = def.find("layer"); it != def.end()) {
            if (it->is_number_integer()) {
                obj.SetLayer(it->get<int>());
            } else if (it->is_string()) {
                int l = world_.Layers().NameToLayer(it->get<std::string>());
                if (l < 0) ctx_.Warn(ctx_.where + ": unknown layer '" + it->get<std::string>() + "'");
                else obj.SetLayer(l);
            }
        }
        if (auto it = def.find("position"); it != def.end()) obj.GetTransform().SetLocalPosition(it->get<Vector3>());
        if (auto it = def.find("rotation"); it != def.end())
            obj.GetTransform().SetLocalRotation(Euler(it->get<Vector3>()));
        if (auto it = def.find("scale"); it != def.end()) obj.GetTransform().SetLocalScale(it->get<Vector3>());
        if (auto it = def.find("active"); it != def.end() && it->is_boolean()) {
            obj.activeSelf_ = it->get<bool>();
            Transform* p = obj.GetTransform().Parent();
            // No parent counts as an active one. An object marked active under an inactive parent
            // stays inactive in the hierarchy.
            obj.activeInHierarchy_ = obj.activeSelf_ && (!p || p->GetGameObject().ActiveInHierarchy());
        }
    } catch (const std::exception& e) {
        ctx_.Warn(ctx_.where + ": " + e.what());
    }
}

void ObjectBuilder::ApplyComponent(GameObject& obj, const Json& def, std::vector<bool>& overridden) {
    if (!def.is_object() || !def.contains("type") || !def["type"].is_string()) {
        ctx_.Warn("object '" + obj.Name() + "': a component needs a \"type\"");
        return;
    }
    const std::string type = def["type"].get<std::string>();
    const TypeInfo* info = world_.Types().Find(type);
    if (!info) {
        ctx_.Warn("object '" + obj.Name() + "': unknown component type '" + type + "'");
        return;
    }
    // A component of the same type that a template already added takes the overrides.
    Component* c = nullptr;
    for (size_t i = 0; i < overridden.size() && !c; ++i) {
        Component* existing = obj.Components()[i].get();
        const Component& ref = *existing;
        // Compares the exact dynamic type: an inherited component of a derived type does not take
        // the override.
        if (!overridden[i] && std::type_index(typeid(ref)) == info->type) {
            overridden[i] = true;
            c = existing;
        }
    }
    if (!c) {
        // Checked only when nothing was matched, so a type without a create function can still be
        // overridden on a template.
        if (!info->create) {
            ctx_.Warn("object '" + obj.Name() + "': component type '" + type + "' cannot be created from data");
            return;
        }
        c = obj.AddComponent(type);
    }
    // Set while the object is still building, so the waking in Finish sees the final value.
    if (auto it = def.find("enabled"); it != def.end() && it->is_boolean()) c->enabled_ = it->get<bool>();
    ReadFields(*c, *info, def, obj.Name());
}

void ObjectBuilder::ReadFields(Component& c, const TypeInfo& info, const Json& def, const std::string& objectName) {
    for (auto& [key, value] : def.items()) {
        if (key == "type" || key == "enabled") continue;
        const FieldInfo* field = info.FindField(key);
        ctx_.where = "object '" + objectName + "', " + info.name + "." + key;
        if (!field) {
            ctx_.Warn(ctx_.where + ": no such field");
            continue;
        }
        // Caught per field: a bad value costs that field alone and the remaining keys are still
        // read.
        try {
            field->read(c, value, ctx_);
        } catch (const std::exception& e) {
            ctx_.Warn(ctx_.where + ": " + e.what());
        }
    }
}

void ObjectBuilder::Finish() {
    if (finished_) return;
    // Set before any work, so a second call, including the destructor's, does nothing.
    finished_ = true;
    // Fixups wait until the definitions are built, so they can reach objects created after the one
    // that queued them, and they run before any component wakes.
    for (auto& fix : ctx_.fixups) fix();
    ctx_.fixups.clear();
    std::vector<GameObject*> tree;
    for (auto& r : built_)
        if (GameObject* g = r.Get()) CollectTree(*g, tree);
    // Cleared on the whole tree before the first wake, so a component that one object adds to
    // another while waking is not held back.
    for (GameObject* g : tree) g->building_ = false;
    // Wake parents before children, in the order they were built.
    std::vector<Ref<GameObject>> order(tree.begin(), tree.end());
    // Waking runs component code, so the list holds weak handles: an object freed meanwhile reads
    // as empty and is skipped.
    for (auto& r : order)
        if (GameObject* g = r.Get()) g->WakeComponents();
}

// Resolves "." to the base, "Arm/Hand" or "./Arm/Hand" below the base, and "/Arm/Hand" from the
// scene. Without a base, paths are looked up in the scene; an empty path or a missing scene gives
// null.
GameObject* LoadContext::FindObject(GameObject* base, std::string_view path) const {
    if (path.empty()) return nullptr;
    if (base && path == ".") return base;
    if (base && path[0] != '/') {
        if (path.substr(0, 2) == "./") path.remove_prefix(2);
        Transform* t = base->GetTransform().Find(path);
        return t ? &t->GetGameObject() : nullptr;
    }
    if (path[0] == '/') path.remove_prefix(1);
    return scene ? scene->Find(path) : nullptr;
}

void LoadContext::Warn(const std::string& message) const { world.Logger().Warning(message); }

}  // namespace engine
