// The payloads of the room session's raised events: spawn requests and answers (2, 3), the match
// start and its confirmation (7, 8), the rematch (10) and the winners (11). Event 1 is reserved.
#pragma once

#include <cstdint>
#include <optional>

#include "game/network/NetworkTypes.h"
#include "net/protocol/Value.h"

namespace game {

// Event 1: never raised by the game; declared so the code stays taken.
struct ReservedEvent {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(NetworkEvents::None);
    net::Value ToPayload() const { return net::Value(); }
    static std::optional<ReservedEvent> FromPayload(const net::Value&) { return ReservedEvent{}; }
};

// Event 2: a guest asks the host for a place and a role (no payload).
struct SpawnRequest {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(NetworkEvents::SpawnPlayerRequest);
    net::Value ToPayload() const { return net::Value(); }
    // Whatever it carries, the request is the same.
    static std::optional<SpawnRequest> FromPayload(const net::Value&) { return SpawnRequest{}; }
};

// Event 3: the host's answer to the asking guest.
struct SpawnAnswer {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(NetworkEvents::SpawnPlayerReponse);
    playerType role = playerType::Crewmate;
    std::uint8_t point = 0;
    net::Value ToPayload() const {
        return net::Value(net::ObjectArray{net::Value(static_cast<std::uint8_t>(role)), net::Value(point)});
    }
    static std::optional<SpawnAnswer> FromPayload(const net::Value& payload) {
        const net::ObjectArray* a = payload.TryGet<net::ObjectArray>();
        if (!a || a->size() != 2) return std::nullopt;
        const std::uint8_t* role = (*a)[0].TryGet<std::uint8_t>();
        const std::uint8_t* point = (*a)[1].TryGet<std::uint8_t>();
        if (!role || !point || *role > 1) return std::nullopt;
        return SpawnAnswer{static_cast<playerType>(*role), *point};
    }
};

// A payload of one value of type T.
template <class T, NetworkEvents C>
struct OneValueEvent {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(C);
    T value{};
    net::Value ToPayload() const { return net::Value(value); }
    static std::optional<OneValueEvent> FromPayload(const net::Value& payload) {
        const T* v = payload.TryGet<T>();
        if (!v) return std::nullopt;
        return OneValueEvent{*v};
    }
};

// Event 7: the host's room time when the countdown started (kept in the room's cache).
using MatchStartEvent = OneValueEvent<double, NetworkEvents::StartMatch>;
// Event 8: the host confirms (or calls off) the match start.
using MatchConfirmEvent = OneValueEvent<bool, NetworkEvents::ConfirmMatchStart>;
// Event 10: the host's room time when it asked for a rematch.
using RematchEvent = OneValueEvent<double, NetworkEvents::Rematch>;

// Event 11: the side that won, one byte.
struct WinnersEvent {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(NetworkEvents::BroadcastEndGame);
    playerType winners = playerType::Crewmate;
    net::Value ToPayload() const { return net::Value(static_cast<std::uint8_t>(winners)); }
    static std::optional<WinnersEvent> FromPayload(const net::Value& payload) {
        const std::uint8_t* w = payload.TryGet<std::uint8_t>();
        if (!w || *w > 1) return std::nullopt;
        return WinnersEvent{static_cast<playerType>(*w)};
    }
};

}  // namespace game
