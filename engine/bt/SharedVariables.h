// The shared variables of a behaviour tree: named values every task of one tree reads and
// writes (the tree's blackboard), and the inputs of a task, each either a literal from the tree's
// JSON or bound by name to a shared variable ("$Name").
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace engine::bt {

using ObjectList = std::vector<Ref<GameObject>>;
using Value = std::variant<std::monostate, bool, int, float, std::string, Vector3, Ref<GameObject>, ObjectList>;

// Reading a value as another kind: numbers convert into each other, everything else reads as
// the kind's empty value.
bool AsBool(const Value& v);
float AsFloat(const Value& v);
int AsInt(const Value& v);
const std::string& AsString(const Value& v);
Vector3 AsVector3(const Value& v);
GameObject* AsObject(const Value& v);
const ObjectList& AsList(const Value& v);

class SharedVariables {
public:
    // The variable, or null when the tree never declared or wrote it.
    const Value* Find(std::string_view name) const;
    Value* Find(std::string_view name);
    // The variable, made empty when it does not exist yet.
    Value& At(std::string_view name);
    void Set(std::string_view name, Value value) { At(name) = std::move(value); }
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    std::size_t Size() const { return values_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> values_;
};

// One input of a task: a literal, or the shared variable it names. Writing to a literal input
// changes only the task's own copy.
class SharedInput {
public:
    SharedInput() = default;
    explicit SharedInput(Value literal) : literal_(std::move(literal)) {}

    void BindTo(std::string name) { name_ = std::move(name); }
    bool IsBound() const { return !name_.empty(); }
    const std::string& Name() const { return name_; }
    const Value& Literal() const { return literal_; }
    void SetLiteral(Value v) { literal_ = std::move(v); }

    const Value& Get(const SharedVariables& vars) const;
    void Set(SharedVariables& vars, Value v);

    float Float(const SharedVariables& vars) const { return AsFloat(Get(vars)); }
    int Int(const SharedVariables& vars) const { return AsInt(Get(vars)); }
    bool Bool(const SharedVariables& vars) const { return AsBool(Get(vars)); }
    const std::string& String(const SharedVariables& vars) const { return AsString(Get(vars)); }
    Vector3 Vector(const SharedVariables& vars) const { return AsVector3(Get(vars)); }
    GameObject* Object(const SharedVariables& vars) const { return AsObject(Get(vars)); }
    const ObjectList& List(const SharedVariables& vars) const { return AsList(Get(vars)); }

private:
    std::string name_;
    Value literal_;
};

}  // namespace engine::bt
