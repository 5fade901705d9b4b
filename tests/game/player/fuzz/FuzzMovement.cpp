// libFuzzer target for the movement payloads a copy receives from another machine (raised events 9
// and 12): whatever value arrives, reading it gives a message or nothing, never a crash; a message
// that was read writes a payload that reads back to the same payload, and the host's check of the
// path it claims never takes a position that is not a finite number.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "game/player/MovementAcceptance.h"
#include "game/player/MovementSync.h"
#include "net/protocol/ValueCodec.h"

namespace {
void Check(std::span<const engine::Vector3> path) {
    game::MovementAcceptance acceptance;
    acceptance.Reset({0.f, 0.f, 0.f}, 0.0);
    acceptance.Accept(path, 15.f, 1.0);
    const engine::Vector3& p = acceptance.Position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const net::Limits limits = net::ClientReceiveLimits();
    net::Value payload;
    if (net::DecodeFromBytes({data, size}, {limits, nullptr}, payload) != net::DecodeError::None) return 0;
    if (auto movement = game::MovementMessage::FromPayload(payload)) {
        net::Value written = movement->ToPayload();
        auto again = game::MovementMessage::FromPayload(written);
        // Compared as bytes: a NaN read off the wire is never equal to itself as a value.
        if (!again || net::EncodeToBytes(again->ToPayload()) != net::EncodeToBytes(written)) std::abort();
        Check(movement->Path());
    }
    if (auto broadcast = game::PositionBroadcast::FromPayload(payload)) {
        net::Value written = broadcast->ToPayload();
        auto again = game::PositionBroadcast::FromPayload(written);
        if (!again || net::EncodeToBytes(again->ToPayload()) != net::EncodeToBytes(written)) std::abort();
        Check(std::span<const engine::Vector3>(&broadcast->position, 1));
    }
    return 0;
}
