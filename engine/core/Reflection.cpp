/*
 * Keeps one TypeInfo per registered component type and finds it by name or type. Registration
 * leaves base pointers unset; both Find overloads link them first, so member searches can climb
 * from a type through its bases.
 */
#include "engine/core/Reflection.h"

namespace engine {

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    // Starts at the most derived type, so its field hides a base's field of the same name.
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

TypeInfo& TypeRegistry::Insert(std::string name, std::type_index type) {
    if (auto it = byType_.find(type); it != byType_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = type;
    TypeInfo* raw = info.get();
    // Growing the vector moves only the owning pointers, so TypeInfo addresses handed out earlier
    // stay valid.
    types_.push_back(std::move(info));
    byName_[raw->name] = raw;
    byType_[type] = raw;
    // Register sets baseType after this returns, so linking waits for the next lookup.
    linked_ = false;
    return *raw;
}

void TypeRegistry::Link() const {
    if (linked_) return;
    for (auto& t : types_) {
        if (!t->baseType || t->base) continue;
        auto it = byType_.find(*t->baseType);
        if (it != byType_.end()) t->base = it->second;
    }
    // Stays false while a base is unregistered, so a type may register before its base.
    linked_ = std::all_of(types_.begin(), types_.end(),
                          [](const std::unique_ptr<TypeInfo>& t) { return !t->baseType || t->base; });
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    Link();
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(const std::type_index& type) const {
    Link();
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

}  // namespace engine
