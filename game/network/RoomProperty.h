// One typed room property: a key of the room's custom properties with its default, read from the
// owner's local table on the host (and in a detached settings holder) and from the room's
// replicated values everywhere else. Writes go to the local table only; RoomSettings sends it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "net/protocol/Value.h"

namespace engine {
class World;
}
namespace net {
class RoomClient;
}

namespace game {

// The local table shared by every property of one RoomSettings, and the machine it lives on.
struct RoomTable {
    engine::World* world = nullptr;
    net::PropertyTable values;
    // The machine's room client, or none (offline, or the network manager is gone).
    net::RoomClient* Client() const;
    bool IsHost() const;
    // The current room's replicated properties, or none outside a room.
    net::PropertyTable* RoomProperties() const;
};

template <class T>
class RoomProperty {
public:
    using ChangeCallback = std::function<void(const T&)>;

    RoomProperty(std::string key, T defaultValue, RoomTable& table) {
        Setup(std::move(key), std::move(defaultValue), table, {}, false);
    }
    RoomProperty(std::string key, T defaultValue, RoomTable& table, bool preSettings) {
        Setup(std::move(key), std::move(defaultValue), table, {}, preSettings);
    }
    RoomProperty(std::string key, T defaultValue, RoomTable& table, ChangeCallback callback) {
        Setup(std::move(key), std::move(defaultValue), table, std::move(callback), false);
    }
    RoomProperty(std::string key, T defaultValue, RoomTable& table, ChangeCallback callback,
                 bool preSettings) {
        Setup(std::move(key), std::move(defaultValue), table, std::move(callback), preSettings);
    }

    const std::string& Key() const { return _key; }
    const T& Default() const { return _default; }

    // The host and a settings holder read their own table; the others read the room.
    T Get() const {
        if (_preSettings || _table->IsHost()) return Read(_table->values.Find(_key));
        return Fetch();
    }
    // The room's replicated value; the default while it has not arrived (or outside a room).
    T Fetch() const {
        net::PropertyTable* room = _table->RoomProperties();
        return Read(room ? room->Find(_key) : nullptr);
    }
    void FetchAndSet() { _table->values.Set(_key, net::Value(Fetch())); }
    // Accepted in a settings holder and on the host only; sends nothing.
    void Set(const T& value) {
        if (!_preSettings && !_table->IsHost()) return;
        _table->values.Set(_key, net::Value(value));
        if (_hasCallback) _callback(value);
    }
    void CopyFrom(const RoomProperty& from) { Set(from.Get()); }
    void SetCallback(ChangeCallback callback) {
        _callback = std::move(callback);
        _hasCallback = static_cast<bool>(_callback);
    }

private:
    void Setup(std::string key, T defaultValue, RoomTable& table, ChangeCallback callback, bool preSettings) {
        _table = &table;
        _key = std::move(key);
        _default = std::move(defaultValue);
        _preSettings = preSettings;
        _table->values.Set(_key, net::Value(_default));
        if (!_preSettings) {
            if (!_table->IsHost()) return;
            // So reads through the room see the value before the room service confirms it.
            if (net::PropertyTable* room = _table->RoomProperties()) room->Set(_key, net::Value(_default));
        }
        SetCallback(std::move(callback));
    }
    T Read(const net::Value* value) const {
        if (!value) return _default;
        if (const T* typed = value->TryGet<T>()) return *typed;
        return _default;  // a value of another type is not ours to trust
    }

    std::string _key;
    T _default{};
    bool _hasCallback = false;
    ChangeCallback _callback;
    RoomTable* _table = nullptr;
    bool _preSettings = false;
};

}  // namespace game
