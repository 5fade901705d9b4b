// Reads and writes protocol messages and packs them into packets. A packet is one or more frames,
// each a varint length and one message (type byte and body); docs/protocol.md has the layout.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "net/protocol/Messages.h"
#include "net/protocol/ValueCodec.h"

namespace net {

// Appends the message (type byte and body, unframed) to `out`.
void EncodeMessage(std::vector<uint8_t>& out, const ClientMessage& message);
void EncodeMessage(std::vector<uint8_t>& out, const ServerMessage& message);

// Decodes one unframed message. The server validates payloads without building them
// (buildPayloads = false): Payload::raw then points into `bytes`. `out` may hold an earlier
// message; every field is overwritten, and buffers of the same message type are reused.
DecodeError DecodeClientMessage(std::span<const uint8_t> bytes, const DecodeContext& ctx, ClientMessage& out);
DecodeError DecodeServerMessage(std::span<const uint8_t> bytes, const DecodeContext& ctx, bool buildPayloads,
                                ServerMessage& out);

MsgType TypeOf(const ClientMessage& message);
MsgType TypeOf(const ServerMessage& message);
const char* MsgTypeName(MsgType type);

// The event a game server relays, written straight from the raw payload (the relay's hot path;
// the same bytes as EncodeMessage of an EventMsg).
void EncodeEvent(std::vector<uint8_t>& out, uint8_t code, int32_t sender, double serverTime,
                 std::span<const uint8_t> rawPayload);

// Appends one frame (length prefix and message bytes) to a packet under construction.
void AppendFrame(std::vector<uint8_t>& packet, std::span<const uint8_t> message);

// Splits a packet into frames; stops at the first bad frame and returns its error. Frames longer
// than `maxMessageBytes` are refused without being looked at.
DecodeError ForEachFrame(std::span<const uint8_t> packet, size_t maxMessageBytes,
                         const std::function<bool(std::span<const uint8_t>)>& onFrame);

}  // namespace net
