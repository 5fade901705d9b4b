/*
 * Turns values into tagged bytes and reads them back under limits. Encoding writes a value's tag,
 * then visits its variant for the payload, and containers come back to EncodeValue for each
 * element, so nesting is plain recursion. Decoding mirrors this in DecodeAt, which reads the tag,
 * switches on it and calls itself one level deeper for elements. A null output pointer runs the
 * same walk and the same limit and text checks but builds no result, so both modes must consume
 * the same bytes. Encoding checks no limits, so what it writes can still be refused by a reader.
 */
#include "net/protocol/ValueCodec.h"

#include "net/protocol/Utf8.h"

namespace net {

const char* DecodeErrorText(DecodeError error) {
    switch (error) {
        case DecodeError::None:
            return "ok";
        case DecodeError::Truncated:
            return "truncated data";
        case DecodeError::UnknownType:
            return "unknown type";
        case DecodeError::TooDeep:
            return "nesting too deep";
        case DecodeError::TooLong:
            return "length over limit";
        case DecodeError::BadKey:
            return "bad property key";
        case DecodeError::BadCustom:
            return "custom value refused";
        case DecodeError::TrailingBytes:
            return "trailing bytes";
        case DecodeError::BadField:
            return "bad field";
        case DecodeError::BadText:
            return "text is not UTF-8";
    }
    // Reached only by a number cast to DecodeError that matches no enumerator.
    return "?";
}

namespace {

// A key borrows the value tags for String and Byte, so its tag tells DecodeKey which alternative
// of the variant follows.
void EncodeKey(ByteWriter& w, const PropertyKey& key) {
    if (const auto* s = std::get_if<std::string>(&key)) {
        w.U8(static_cast<uint8_t>(ValueType::String));
        w.Str(*s);
    } else {
        w.U8(static_cast<uint8_t>(ValueType::Byte));
        w.U8(std::get<uint8_t>(key));
    }
}

// Writes the payload only; EncodeValue has written the tag before visiting. Field order and count
// prefixes must match the cases of DecodeAt, since nothing else on the wire says where a payload
// ends.
struct Encoder {
    ByteWriter& w;
    // Null has no payload: the tag alone is the whole value.
    void operator()(std::monostate) const {}
    void operator()(bool v) const { w.Bool(v); }
    void operator()(uint8_t v) const { w.U8(v); }
    void operator()(int16_t v) const { w.I16(v); }
    void operator()(int32_t v) const { w.I32(v); }
    void operator()(int64_t v) const { w.I64(v); }
    void operator()(float v) const { w.F32(v); }
    void operator()(double v) const { w.F64(v); }
    void operator()(const std::string& v) const { w.Str(v); }
    void operator()(const Vector3& v) const {
        w.F32(v.x);
        w.F32(v.y);
        w.F32(v.z);
    }
    void operator()(const ByteArray& v) const {
        w.VarU32(static_cast<uint32_t>(v.size()));
        w.Bytes(v);
    }
    // Elements go out bare, because the array's tag already fixes their type; ObjectArray and
    // Dictionary elements each carry their own tag.
    void operator()(const IntArray& v) const {
        w.VarU32(static_cast<uint32_t>(v.size()));
        for (int32_t i : v)
            w.I32(i);
    }
    void operator()(const ObjectArray& v) const {
        w.VarU32(static_cast<uint32_t>(v.size()));
        for (const Value& item : v)
            EncodeValue(w, item);
    }
    void operator()(const Dictionary& v) const {
        w.VarU32(static_cast<uint32_t>(v.Size()));
        for (const auto& [key, value] : v.Entries()) {
            EncodeValue(w, key);
            EncodeValue(w, value);
        }
    }
    void operator()(const PropertyTable& v) const { EncodeTable(w, v); }
    void operator()(const CustomValue& v) const {
        w.U8(v.code);
        w.VarU32(static_cast<uint32_t>(v.bytes.size()));
        w.Bytes(v.bytes);
    }
};

// For refusals of bytes that were read without trouble: the reader cannot know they were bad, so
// it is told here. Paths that follow a failed read return their error directly.
DecodeError Fail(ByteReader& r, DecodeError e) {
    r.Fail();
    return e;
}

// A count read failed either because the data ended or because it passed a limit; tell them apart
// so the log says what the peer did.
DecodeError CountError(const ByteReader&, uint32_t n, size_t max) {
    // With a limit of 100, a count of 500 gives TooLong, while a count of 50 with too little data
    // behind it gives Truncated. A count equal to the limit is allowed.
    return n > max ? DecodeError::TooLong : DecodeError::Truncated;
}

DecodeError DecodeAt(ByteReader& r, const DecodeContext& ctx, Value* out, int depth);

DecodeError DecodeKey(ByteReader& r, PropertyKey* out) {
    uint8_t tag;
    if (!r.U8(tag)) return DecodeError::Truncated;
    if (tag == static_cast<uint8_t>(ValueType::String)) {
        std::string s;
        if (!r.Str(s, 255)) return DecodeError::TooLong;  // keys are short names
        // Checked when validating too, so a relayed key meets the same rule as a decoded one.
        if (!IsValidUtf8(s)) return Fail(r, DecodeError::BadText);
        if (out) *out = std::move(s);
        return DecodeError::None;
    }
    if (tag == static_cast<uint8_t>(ValueType::Byte)) {
        uint8_t b;
        if (!r.U8(b)) return DecodeError::Truncated;
        if (out) *out = b;
        return DecodeError::None;
    }
    return Fail(r, DecodeError::BadKey);
}

// Entries go straight into `out`, which is neither cleared first nor rolled back: after an error
// it still holds the entries read before the bad one.
DecodeError DecodeTableAt(ByteReader& r, const DecodeContext& ctx, PropertyTable* out, int depth) {
    if (depth > ctx.limits.maxDepth) return Fail(r, DecodeError::TooDeep);
    uint32_t n;
    // 3 is the smallest possible entry: a key of two bytes (tag plus a byte, or tag plus the
    // length of an empty string) and a Null value of one. Nine bytes can therefore never hold four
    // entries.
    if (!r.Count(n, ctx.limits.maxArrayLength, 3)) return CountError(r, n, ctx.limits.maxArrayLength);
    for (uint32_t i = 0; i < n; ++i) {
        PropertyKey key;
        if (DecodeError e = DecodeKey(r, out ? &key : nullptr); e != DecodeError::None) return e;
        Value value;
        if (DecodeError e = DecodeAt(r, ctx, out ? &value : nullptr, depth + 1); e != DecodeError::None)
            return e;
        if (out) out->Set(std::move(key), std::move(value));
    }
    return DecodeError::None;
}

// `v` starts uninitialised and is used only after the read succeeded. T also picks the Value
// constructor, so a uint8_t stays a Byte and does not become an Int.
template <typename T>
DecodeError ReadFixed(ByteReader& r, Value* out, bool (ByteReader::*read)(T&)) {
    T v;
    if (!(r.*read)(v)) return DecodeError::Truncated;
    if (out) *out = Value(v);
    return DecodeError::None;
}

// `*out` is assigned only once the whole value has been read, containers being built in locals
// first, so a failure leaves the caller's value as it was.
DecodeError DecodeAt(ByteReader& r, const DecodeContext& ctx, Value* out, int depth) {
    // Bounds the recursion, and so the stack, whatever the data claims. The outermost value is at
    // depth 0 and maxDepth itself is allowed: with maxDepth 2, an item in an array in an array
    // passes and one level more fails.
    if (depth > ctx.limits.maxDepth) return Fail(r, DecodeError::TooDeep);
    const Limits& lim = ctx.limits;
    uint8_t tag;
    if (!r.U8(tag)) return DecodeError::Truncated;
    switch (static_cast<ValueType>(tag)) {
        case ValueType::Null:
            if (out) *out = Value();
            return DecodeError::None;
        case ValueType::Bool: {
            uint8_t b;
            if (!r.U8(b)) return DecodeError::Truncated;
            // Only 0 and 1 are accepted, so each bool has a single encoding.
            if (b > 1) return Fail(r, DecodeError::BadField);
            if (out) *out = Value(b == 1);
            return DecodeError::None;
        }
        case ValueType::Byte:
            return ReadFixed<uint8_t>(r, out, &ByteReader::U8);
        case ValueType::Short:
            return ReadFixed<int16_t>(r, out, &ByteReader::I16);
        case ValueType::Int:
            return ReadFixed<int32_t>(r, out, &ByteReader::I32);
        case ValueType::Long:
            return ReadFixed<int64_t>(r, out, &ByteReader::I64);
        case ValueType::Float:
            return ReadFixed<float>(r, out, &ByteReader::F32);
        case ValueType::Double:
            return ReadFixed<double>(r, out, &ByteReader::F64);
        case ValueType::String: {
            uint32_t n;
            if (!r.Count(n, lim.maxStringBytes)) return CountError(r, n, lim.maxStringBytes);
            std::span<const uint8_t> bytes;
            // The result of Take is not looked at; this relies on Count having accepted n. The
            // text check then works on the span, so validating copies no string.
            r.Take(n, bytes);
            if (!IsValidUtf8(bytes)) return Fail(r, DecodeError::BadText);
            if (out) *out = Value(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            return DecodeError::None;
        }
        case ValueType::Vector3: {
            Vector3 v;
            if (!r.F32(v.x) || !r.F32(v.y) || !r.F32(v.z)) return DecodeError::Truncated;
            if (out) *out = Value(v);
            return DecodeError::None;
        }
        case ValueType::ByteArray: {
            uint32_t n;
            if (!r.Count(n, lim.maxArrayLength)) return CountError(r, n, lim.maxArrayLength);
            std::span<const uint8_t> bytes;
            r.Take(n, bytes);
            if (out) *out = Value(ByteArray(bytes.begin(), bytes.end()));
            return DecodeError::None;
        }
        case ValueType::IntArray: {
            uint32_t n;
            if (!r.Count(n, lim.maxArrayLength, 4)) return CountError(r, n, lim.maxArrayLength);
            // Stays empty when validating, but the loop below still reads every element to move
            // the reader past the array.
            IntArray ints(out ? n : 0);
            for (uint32_t i = 0; i < n; ++i) {
                int32_t v = 0;
                r.I32(v);
                if (out) ints[i] = v;
            }
            if (out) *out = Value(std::move(ints));
            return DecodeError::None;
        }
        case ValueType::ObjectArray: {
            uint32_t n;
            if (!r.Count(n, lim.maxArrayLength)) return CountError(r, n, lim.maxArrayLength);
            ObjectArray items;
            // Sized before the loop so that each element is decoded directly into its slot, and
            // the pointers handed down stay valid.
            if (out) items.resize(n);
            for (uint32_t i = 0; i < n; ++i) {
                DecodeError e = DecodeAt(r, ctx, out ? &items[i] : nullptr, depth + 1);
                if (e != DecodeError::None) return e;
            }
            if (out) *out = Value(std::move(items));
            return DecodeError::None;
        }
        case ValueType::Dictionary: {
            uint32_t n;
            // 2 is the smallest entry, two Null tags. Keys are full values here, so they may be of
            // any type, even containers.
            if (!r.Count(n, lim.maxArrayLength, 2)) return CountError(r, n, lim.maxArrayLength);
            Dictionary dict;
            for (uint32_t i = 0; i < n; ++i) {
                Value key, value;
                DecodeError e = DecodeAt(r, ctx, out ? &key : nullptr, depth + 1);
                // The value is read only if its key was, and the first error is the one reported.
                if (e == DecodeError::None) e = DecodeAt(r, ctx, out ? &value : nullptr, depth + 1);
                if (e != DecodeError::None) return e;
                if (out) dict.Set(std::move(key), std::move(value));
            }
            if (out) *out = Value(std::move(dict));
            return DecodeError::None;
        }
        case ValueType::PropertyTable: {
            PropertyTable table;
            // Passes `depth` unchanged because the table is this value, not a child of it; its
            // entries get depth + 1, as in the other containers.
            DecodeError e = DecodeTableAt(r, ctx, out ? &table : nullptr, depth);
            if (e == DecodeError::None && out) *out = Value(std::move(table));
            return e;
        }
        case ValueType::Custom: {
            CustomValue v;
            if (!r.U8(v.code)) return DecodeError::Truncated;
            uint32_t n;
            if (!r.Count(n, lim.maxCustomBytes)) return CountError(r, n, lim.maxCustomBytes);
            std::span<const uint8_t> bytes;
            r.Take(n, bytes);
            // Validation ends with the length check: the registered decoder is not run, so
            // BadCustom can arise only when building.
            if (!out) return DecodeError::None;
            v.bytes.assign(bytes.begin(), bytes.end());
            // Without a registry the value keeps its code and bytes, and its object stays empty.
            if (ctx.customTypes && !ctx.customTypes->DecodeObject(v)) return Fail(r, DecodeError::BadCustom);
            *out = Value(std::move(v));
            return DecodeError::None;
        }
    }
    // Tags outside the enum match no case and end up here.
    return Fail(r, DecodeError::UnknownType);
}

}  // namespace

// The tag is the variant's index, so the order of Value::Storage must follow ValueType: int32_t is
// at index 4, which is Int. A Byte of 3 is written as the bytes 2, 3.
void EncodeValue(ByteWriter& w, const Value& value) {
    w.U8(static_cast<uint8_t>(value.Type()));
    std::visit(Encoder{w}, value.Raw());
}

void EncodeTable(ByteWriter& w, const PropertyTable& table) {
    w.VarU32(static_cast<uint32_t>(table.Size()));
    for (const auto& [key, value] : table.Entries()) {
        EncodeKey(w, key);
        EncodeValue(w, value);
    }
}

DecodeError DecodeValue(ByteReader& r, const DecodeContext& ctx, Value* out) {
    return DecodeAt(r, ctx, out, 0);
}

// The table itself counts as depth 0 and its values as depth 1, the same as for a table read
// through DecodeValue.
DecodeError DecodeTable(ByteReader& r, const DecodeContext& ctx, PropertyTable* out) {
    return DecodeTableAt(r, ctx, out, 0);
}

// Does a full encoding into a scratch buffer, so the size always agrees with EncodeValue but costs
// as much as encoding.
size_t EncodedSize(const Value& value) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    EncodeValue(w, value);
    return out.size();
}

size_t EncodedKeySize(const PropertyKey& key) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    EncodeKey(w, key);
    return out.size();
}

std::vector<uint8_t> EncodeToBytes(const Value& value) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    EncodeValue(w, value);
    return out;
}

// `out` is assigned before the check for leftover bytes, so on TrailingBytes it already holds the
// decoded value; on other errors it is untouched.
DecodeError DecodeFromBytes(std::span<const uint8_t> bytes, const DecodeContext& ctx, Value& out) {
    ByteReader r(bytes);
    DecodeError e = DecodeValue(r, ctx, &out);
    if (e != DecodeError::None) return e;
    return r.AtEnd() ? DecodeError::None : DecodeError::TrailingBytes;
}

}  // namespace net
