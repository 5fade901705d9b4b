/*
 * Keeps an encoder and a decoder per code byte, turning an object into a value's bytes with Make
 * and bytes back into an object with DecodeObject.
 */
#include "net/protocol/CustomTypes.h"

namespace net {

void CustomTypeRegistry::Register(uint8_t code, Encoder encode, Decoder decode) {
    entries_[code] = Entry{true, std::move(encode), std::move(decode)};
}

bool CustomTypeRegistry::IsRegistered(uint8_t code) const {
    return entries_[code].used;
}

std::optional<Value> CustomTypeRegistry::Make(uint8_t code, const std::any& object) const {
    const Entry& e = entries_[code];
    if (!e.used) return std::nullopt;
    CustomValue v;
    v.code = code;
    try {
        v.bytes = e.encode(object);
    } catch (const std::bad_any_cast&) {
        return std::nullopt;
    }
    v.object = object;
    return Value(std::move(v));
}

bool CustomTypeRegistry::DecodeObject(CustomValue& value) const {
    const Entry& e = entries_[value.code];
    if (!e.used) return true;
    value.object = e.decode(value.bytes);
    // An empty any means refusal, so a decoder must return an object for each input it accepts.
    return value.object.has_value();
}

}  // namespace net
