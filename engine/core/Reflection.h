// A small reflection table: each component type registers once (per world) the fields a scene
// or template may set by name and the methods scene-bound events may call. This is what lets
// designers change tunables and wire events in data without recompiling.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Scene;

// The constant argument of a scene-bound call, or the argument an event passes on: a value, a
// colour, or a scene object (valid only for the call that passes it; nothing keeps it).
using EventArg = std::variant<std::monostate, bool, int, float, std::string, Color, GameObject*>;

// State of one data build (a scene or a template instance): references between objects are
// resolved by path once every object of the build exists.
struct LoadContext {
    World& world;
    Scene* scene = nullptr;
    GameObject* root = nullptr;  // template root; paths start here ("." is the root itself)
    std::vector<std::function<void()>> fixups;
    std::string where;  // the object and field being read, for warnings

    // Path of names separated by '/', from `base` (a template root; "." is base itself) or,
    // with no base or a path starting with '/', from the build's root objects.
    GameObject* FindObject(GameObject* base, std::string_view path) const;
    void Warn(const std::string& message) const;
};

// Reads and writes one field type from JSON. The default uses nlohmann's conversions
// (numbers, bools, strings, enums as numbers, vectors, arrays of those).
template <class T, class Enable = void>
struct FieldCodec {
    static void Read(const Json& j, T& value, LoadContext&) { value = j.get<T>(); }
    static Json Write(const T& value) { return Json(value); }
};

template <class T>
GameObject* ResolveTarget(LoadContext& ctx, const Json& j);

// A reference to another object of the same build, written as its path ("Doors/Door1").
template <class T>
struct FieldCodec<Ref<T>> {
    static void Read(const Json& j, Ref<T>& value, LoadContext& ctx);
    static Json Write(const Ref<T>& value);
};

template <class T>
struct FieldCodec<std::vector<Ref<T>>> {
    static void Read(const Json& j, std::vector<Ref<T>>& value, LoadContext& ctx) {
        value.clear();
        if (!j.is_array()) throw std::invalid_argument("expected an array of object paths");
        value.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldCodec<Ref<T>>::Read(j[i], value[i], ctx);
    }
    static Json Write(const std::vector<Ref<T>>& value) {
        Json out = Json::array();
        for (auto& r : value) out.push_back(FieldCodec<Ref<T>>::Write(r));
        return out;
    }
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
};

struct MethodInfo {
    std::string name;
    bool takesArgument = false;
    std::function<void(Component&, const EventArg&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::optional<std::type_index> baseType;
    const TypeInfo* base = nullptr;  // resolved when first needed
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* FindField(std::string_view field) const;
    const MethodInfo* FindMethod(std::string_view method) const;
    // True when this type is `other` or derives from it.
    bool IsA(const TypeInfo& other) const;
};

// Converts a scene-call argument to a method's parameter type.
template <class A>
std::decay_t<A> ConvertEventArg(const EventArg& arg) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&arg)) return *s;
        return {};
    } else if constexpr (std::is_same_v<D, Color>) {
        if (auto* c = std::get_if<Color>(&arg)) return *c;
        return Color{1.f};
    } else if constexpr (std::is_same_v<D, GameObject*>) {
        if (auto* o = std::get_if<GameObject*>(&arg)) return *o;
        return nullptr;
    } else if constexpr (std::is_same_v<D, bool>) {
        if (auto* b = std::get_if<bool>(&arg)) return *b;
        if (auto* i = std::get_if<int>(&arg)) return *i != 0;
        if (auto* f = std::get_if<float>(&arg)) return *f != 0.f;
        return false;
    } else if constexpr (std::is_arithmetic_v<D> || std::is_enum_v<D>) {
        if (auto* i = std::get_if<int>(&arg)) return static_cast<D>(*i);
        if (auto* f = std::get_if<float>(&arg)) return static_cast<D>(*f);
        if (auto* b = std::get_if<bool>(&arg)) return static_cast<D>(*b ? 1 : 0);
        return D{};
    } else {
        static_assert(sizeof(D) == 0,
                      "scene-callable methods take bool, a number, an enum, a string, a colour or a GameObject*");
    }
}

class TypeRegistry;

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeRegistry& registry, TypeInfo& info) : registry_(registry), info_(info) {}

    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        info_.fields.push_back(FieldInfo{
            std::move(name),
            [member](Component& c, const Json& j, LoadContext& ctx) {
                FieldCodec<M>::Read(j, static_cast<T&>(c).*member, ctx);
            },
            [member](const Component& c) { return FieldCodec<M>::Write(static_cast<const T&>(c).*member); }});
        return *this;
    }

    TypeBuilder& Method(std::string name, void (T::*fn)()) {
        info_.methods.push_back(MethodInfo{std::move(name), false,
                                           [fn](Component& c, const EventArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

    template <class A>
    TypeBuilder& Method(std::string name, void (T::*fn)(A)) {
        info_.methods.push_back(MethodInfo{std::move(name), true, [fn](Component& c, const EventArg& arg) {
                                               (static_cast<T&>(c).*fn)(ConvertEventArg<A>(arg));
                                           }});
        return *this;
    }

    // A method that sees the raw argument (monostate when the listener passes none), for the
    // few scene calls whose meaning depends on whether an argument came at all.
    TypeBuilder& RawMethod(std::string name, std::function<void(T&, const EventArg&)> fn) {
        info_.methods.push_back(MethodInfo{std::move(name), true, [fn = std::move(fn)](Component& c, const EventArg& arg) {
                                               fn(static_cast<T&>(c), arg);
                                           }});
        return *this;
    }

private:
    TypeRegistry& registry_;
    TypeInfo& info_;
};

class TypeRegistry {
public:
    // Registers T under `name` (a second registration of the same type returns the first).
    // Base is the registered parent type whose fields and methods T inherits.
    template <class T, class Base = Component>
    TypeBuilder<T> Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T>, "only components are registered");
        TypeInfo& info = Insert(std::move(name), typeid(T));
        if constexpr (!std::is_same_v<Base, Component>) info.baseType = std::type_index(typeid(Base));
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.create = [] { return std::unique_ptr<Component>(new T()); };
        return TypeBuilder<T>(*this, info);
    }

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(const std::type_index& type) const;
    template <class T>
    const TypeInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    // Fills in base pointers; called by lookups, cheap when nothing changed.
    void Link() const;

private:
    TypeInfo& Insert(std::string name, std::type_index type);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    // Looked up by string_view without making a string (scene events look types up by name).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    mutable bool linked_ = true;
};

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {

template <class T>
void FieldCodec<Ref<T>>::Read(const Json& j, Ref<T>& value, LoadContext& ctx) {
    value.Reset();
    if (j.is_null()) return;
    if (!j.is_string()) throw std::invalid_argument("expected an object path");
    std::string path = j.get<std::string>();
    std::string where = ctx.where;
    Ref<T>* slot = &value;
    GameObject* base = ctx.root;
    // The owner of the field outlives the build, so the slot stays valid until fixups run.
    ctx.fixups.push_back([slot, path, where, base, &ctx] {
        GameObject* target = ctx.FindObject(base, path);
        if (!target) {
            ctx.Warn(where + ": no object at path '" + path + "'");
            return;
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            slot->Reset(target);
        } else if constexpr (std::is_same_v<T, Transform>) {
            slot->Reset(&target->GetTransform());
        } else {
            T* c = target->GetComponent<T>();
            if (!c) ctx.Warn(where + ": object '" + path + "' lacks the component the field wants");
            slot->Reset(c);
        }
    });
}

template <class T>
Json FieldCodec<Ref<T>>::Write(const Ref<T>& value) {
    if (!value) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
        return value->Name();
    } else if constexpr (std::is_same_v<T, Transform>) {
        return value->GetGameObject().Name();
    } else {
        return value->GetGameObject().Name();
    }
}

}  // namespace engine
