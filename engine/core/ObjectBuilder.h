// Builds scene objects from their JSON definitions (scenes and templates): transforms, tags,
// layers, components with their fields, children and nested templates. Objects stay asleep
// until Finish resolves the references between them and wakes them in hierarchy order.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class ObjectBuilder {
public:
    ObjectBuilder(World& world, Scene& scene);
    ~ObjectBuilder();

    // Where object paths in fields start: at the scene's roots (scene files) or at the object
    // being built (templates and stand-alone definitions).
    enum class PathsFrom { Scene, Object };
    // Builds one object (and its children).
    GameObject* BuildObject(const Json& def, Transform* parent, PathsFrom paths);
    // Builds a template instance named after the template; paths inside it resolve from it.
    GameObject* BuildTemplate(const Json& def, const std::string& templateName, Transform* parent,
                              const Vector3& position, const Quaternion& rotation);
    // Resolves references, then wakes everything built (Awake, OnEnable) in hierarchy order.
    void Finish();

private:
    void ApplyObjectFields(GameObject& obj, const Json& def);
    void ApplyComponent(GameObject& obj, const Json& def, std::vector<bool>& overridden);
    void ReadFields(Component& c, const TypeInfo& info, const Json& def, const std::string& objectName);
    GameObject* BuildInto(const Json& def, Transform* parent);

    World& world_;
    Scene& scene_;
    LoadContext ctx_;
    std::vector<Ref<GameObject>> built_;  // top-level objects of this build
    bool finished_ = false;
    bool sceneRooted_ = false;
    int depth_ = 0;
};

}  // namespace engine
