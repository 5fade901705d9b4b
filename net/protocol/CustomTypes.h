// Registry of custom wire types (a code byte with an encoder and a decoder), one per room client:
// the game registers its own types (bot stats as code 5, unsigned 32-bit ints as code 6) at start.
// Codes that a machine did not register still travel untouched as raw bytes.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "net/protocol/Value.h"

namespace net {

class CustomTypeRegistry {
public:
    using Encoder = std::function<std::vector<uint8_t>(const std::any&)>;
    // Returns an empty std::any when the bytes are not a valid value of the type.
    using Decoder = std::function<std::any(std::span<const uint8_t>)>;

    void Register(uint8_t code, Encoder encode, Decoder decode);

    // Typed form: encode(const T&) -> bytes, decode(bytes) -> optional<T>.
    template <typename T, typename Enc, typename Dec>
    void RegisterType(uint8_t code, Enc encode, Dec decode) {
        Register(
            code, [encode](const std::any& a) { return encode(std::any_cast<const T&>(a)); },
            [decode](std::span<const uint8_t> bytes) -> std::any {
                std::optional<T> v = decode(bytes);
                return v ? std::any(std::move(*v)) : std::any();
            });
    }

    bool IsRegistered(uint8_t code) const;
    // Builds a value of a registered type (empty optional when the code is unknown or the object is
    // not of the registered type).
    std::optional<Value> Make(uint8_t code, const std::any& object) const;
    // Fills `value.object` from its bytes; false when the registered decoder refuses them.
    // Unregistered codes are left raw and succeed.
    bool DecodeObject(CustomValue& value) const;

private:
    struct Entry {
        bool used = false;
        Encoder encode;
        Decoder decode;
    };
    Entry entries_[256];
};

}  // namespace net
