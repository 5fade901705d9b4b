/*
 * Stores a tree's named values and converts them to the kind a task asks for. A SharedInput picks
 * its literal or looks up its variable, and the As functions then read that value, giving an empty
 * result instead of an error when the kind does not fit.
 */
#include "engine/bt/SharedVariables.h"

#include "engine/core/GameObject.h"

namespace engine::bt {

namespace {
// The readers return references to these when there is nothing to refer to, so they must outlive
// every call.
const std::string kNoString;
const ObjectList kNoList;
const Value kEmpty;
}  // namespace

// Strings, vectors and lists read as false even when they are not empty.
bool AsBool(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i != 0;
    if (auto* f = std::get_if<float>(&v)) return *f != 0.f;
    if (auto* o = std::get_if<Ref<GameObject>>(&v)) return static_cast<bool>(*o);
    return false;
}

float AsFloat(const Value& v) {
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.f : 0.f;
    return 0.f;
}

int AsInt(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    // Drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
    if (auto* f = std::get_if<float>(&v)) return static_cast<int>(*f);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}

const std::string& AsString(const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return kNoString;
}

Vector3 AsVector3(const Value& v) {
    if (auto* p = std::get_if<Vector3>(&v)) return *p;
    // Lets an object variable feed a position input with the object's current position.
    if (auto* o = std::get_if<Ref<GameObject>>(&v); o && *o) return (*o)->GetTransform().Position();
    return Vector3{0.f};
}

GameObject* AsObject(const Value& v) {
    if (auto* o = std::get_if<Ref<GameObject>>(&v)) return o->Get();
    return nullptr;
}

const ObjectList& AsList(const Value& v) {
    if (auto* l = std::get_if<ObjectList>(&v)) return *l;
    return kNoList;
}

const Value* SharedVariables::Find(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

Value* SharedVariables::Find(std::string_view name) {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

// The reference stays valid while other variables are added, since an unordered_map does not move
// its elements when it grows.
Value& SharedVariables::At(std::string_view name) {
    auto it = values_.find(name);
    if (it != values_.end()) return it->second;
    return values_.emplace(std::string(name), Value{}).first->second;
}

const Value& SharedInput::Get(const SharedVariables& vars) const {
    if (name_.empty()) return literal_;
    const Value* v = vars.Find(name_);
    // A bound input whose variable is missing reads as empty; its default literal is not used.
    return v ? *v : kEmpty;
}

void SharedInput::Set(SharedVariables& vars, Value v) {
    if (name_.empty())
        literal_ = std::move(v);
    else
        vars.Set(name_, std::move(v));
}

}  // namespace engine::bt
