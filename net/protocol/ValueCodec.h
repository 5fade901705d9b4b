// Encoding of standard values to the wire and bounds-checked decoding back. Decoding either builds
// the value or only validates it (the server checks payloads it relays without building them).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/protocol/ByteIO.h"
#include "net/protocol/CustomTypes.h"
#include "net/protocol/Limits.h"
#include "net/protocol/Value.h"

namespace net {

enum class DecodeError : uint8_t {
    None = 0,
    Truncated,      // the data ended inside a value or message
    UnknownType,    // a value tag or message type we do not know
    TooDeep,        // nesting beyond Limits::maxDepth
    TooLong,        // a string, array or message beyond its limit
    BadKey,         // a property-table key that is neither a string nor a byte
    BadCustom,      // a custom value that its registered decoder refused
    TrailingBytes,  // bytes left after a complete message
    BadField,       // a field with an impossible value (enum out of range, bad bool byte)
    BadText,        // a string that is not well-formed UTF-8
};

const char* DecodeErrorText(DecodeError error);

struct DecodeContext {
    const Limits& limits;
    const CustomTypeRegistry* customTypes = nullptr;  // null: custom values stay raw
};

void EncodeValue(ByteWriter& w, const Value& value);
void EncodeTable(ByteWriter& w, const PropertyTable& table);  // without the type tag

// Reads one value (with its tag). `out` may be null to validate only.
DecodeError DecodeValue(ByteReader& r, const DecodeContext& ctx, Value* out);
// Reads a tagless property table (as written by EncodeTable).
DecodeError DecodeTable(ByteReader& r, const DecodeContext& ctx, PropertyTable* out);

// Bytes the value takes on the wire (with its tag); what the server charges for holding it.
size_t EncodedSize(const Value& value);
// Bytes a property-table key takes on the wire.
size_t EncodedKeySize(const PropertyKey& key);

// Convenience for tests and tools: a whole buffer holding exactly one value.
std::vector<uint8_t> EncodeToBytes(const Value& value);
DecodeError DecodeFromBytes(std::span<const uint8_t> bytes, const DecodeContext& ctx, Value& out);

}  // namespace net
