/*
 * Turns room messages into bytes and back. A message is one type byte followed by its fields,
 * listed once in an IoFields overload that a Writer or a Reader walks. Encode picks the type byte
 * from the variant's index; Decode does the reverse, then fills the chosen alternative and refuses
 * leftover bytes. The tables of types tie the two together, so their order has to match the
 * variants. Messages travel in packets as length-prefixed frames, which AppendFrame adds and
 * ForEachFrame splits again before decoding.
 */
#include "net/protocol/MessageCodec.h"

#include <type_traits>

#include "net/protocol/Utf8.h"

namespace net {

namespace {

// Zigzag keeps small negative numbers short in a varint.
uint32_t Zig(int32_t v) {
    // The left shift works on the unsigned value, so large numbers wrap instead of overflowing.
    // The right shift copies the sign bit, giving all ones for a negative number: 3 becomes 6, and
    // -3 becomes 5.
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
int32_t Zag(uint32_t v) {
    // The low bit holds the sign. ~(v & 1) + 1 negates it without signed arithmetic, giving 0 for
    // even input and all ones for odd: 5 becomes 2 with its bits flipped, which is -3.
    return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1));
}

// One description of every message's fields serves both directions: Writer and Reader offer the
// same operations, and each message lists its fields once in IoFields below.
struct Writer {
    // Holds a reference to the caller's vector, so everything is appended after what is already
    // there.
    ByteWriter w;
    // The comma operator makes each write yield true, so the && chains in IoFields run through to
    // their last field.
    bool U8(const uint8_t& v) { return w.U8(v), true; }
    bool Bool(const bool& v) { return w.Bool(v), true; }
    bool U16(const uint16_t& v) { return w.U16(v), true; }
    // A zigzag varint of one to five bytes, unlike ByteWriter::I32, which takes a fixed four.
    // Values from -64 to 63 fit in one byte; 64 becomes 128 and needs two.
    bool I32(const int32_t& v) { return w.VarU32(Zig(v)), true; }
    bool F32(const float& v) { return w.F32(v), true; }
    bool F64(const double& v) { return w.F64(v), true; }
    bool Str(const std::string& v) { return w.Str(v), true; }
    bool Vec3(const Vector3& v) { return w.F32(v.x), w.F32(v.y), w.F32(v.z), true; }
    bool Quat(const Quaternion& q) { return w.F32(q.x), w.F32(q.y), w.F32(q.z), w.F32(q.w), true; }
    // The second argument is the highest value allowed. Just the Reader needs it; here it keeps
    // the signatures alike.
    template <typename E>
    bool Enum(const E& v, E) {
        return w.U8(static_cast<uint8_t>(v)), true;
    }
    bool Table(const PropertyTable& t) { return EncodeTable(w, t), true; }
    bool Pay(const Payload& p) {
        // Raw bytes win over the value, so a decoded payload is written back byte for byte.
        // Changing p.value has no effect on the output while raw is still set.
        if (!p.raw.empty())
            w.Bytes(p.raw);
        else
            EncodeValue(w, p.value);
        return true;
    }
    template <typename T, typename F>
    bool Opt(const std::optional<T>& v, F&& field) {
        // The presence byte is written in either case; an empty optional costs that one byte.
        w.Bool(v.has_value());
        return v ? field(*v) : true;
    }
    // The maximum is ignored when writing, so a list that is too long is encoded and then refused
    // by the peer's Reader.
    template <typename T, typename F>
    bool Vec(const std::vector<T>& items, size_t, F&& field) {
        w.VarU32(static_cast<uint32_t>(items.size()));
        // The field lambdas also serve the Reader and may call helpers that take a mutable
        // reference, such as IoPlayer. The cast lets them accept these const items, which the
        // Writer only reads.
        for (const T& item : items)
            field(const_cast<T&>(item));
        return true;
    }
    // A list added after the message's first form: written only when it has items, so a message
    // that does not use it has the bytes it always had.
    template <typename T, typename F>
    bool TrailingVec(const std::vector<T>& items, size_t max, F&& field) {
        return items.empty() ? true : Vec(items, max, field);
    }
    // Writes the same bytes as TrailingVec; the two names differ only in what the Reader accepts.
    template <typename T, typename F>
    bool NonEmptyTrailingVec(const std::vector<T>& items, size_t max, F&& field) {
        return TrailingVec(items, max, field);
    }
};

// Reads the same operations from untrusted bytes. Each returns false on bad input, which ends the
// && chain of the field list, and the reason stays in error for Decode to return.
struct Reader {
    ByteReader r;
    const DecodeContext& ctx;
    bool buildPayloads;
    DecodeError error = DecodeError::None;

    bool Set(DecodeError e) {
        // The first error is kept, since later ones would only be its consequences. Failing the
        // ByteReader as well makes every later read fail and Remaining() return 0.
        if (error == DecodeError::None) error = e;
        r.Fail();
        return false;
    }
    // ByteReader reports only that a read failed, so each failure passed through here counts as
    // Truncated, including a varint of more than 32 bits.
    bool Check(bool ok) { return ok ? true : Set(DecodeError::Truncated); }
    bool U8(uint8_t& v) { return Check(r.U8(v)); }
    // Checks the byte itself instead of calling ByteReader::Bool, so that a value such as 2 is
    // reported as BadField and a missing byte as Truncated.
    bool Bool(bool& v) {
        uint8_t b;
        if (!U8(b)) return false;
        if (b > 1) return Set(DecodeError::BadField);
        v = b == 1;
        return true;
    }
    bool U16(uint16_t& v) { return Check(r.U16(v)); }
    bool I32(int32_t& v) {
        uint32_t u;
        if (!Check(r.VarU32(u))) return false;
        v = Zag(u);
        return true;
    }
    bool F32(float& v) { return Check(r.F32(v)); }
    bool F64(double& v) { return Check(r.F64(v)); }
    bool Str(std::string& v) {
        uint32_t n = 0;
        // Count refuses both a length above the limit and one beyond the bytes left, and n tells
        // which it was. With a limit of 4,096, a length of 5,000 is TooLong, while a length of 10
        // with 3 bytes left is Truncated.
        if (!r.Count(n, ctx.limits.maxStringBytes))
            return Set(n > ctx.limits.maxStringBytes ? DecodeError::TooLong : DecodeError::Truncated);
        std::span<const uint8_t> bytes;
        // The result needs no check because Count has already shown that n bytes remain.
        r.Take(n, bytes);
        if (!IsValidUtf8(bytes)) return Set(DecodeError::BadText);
        v.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }
    bool Vec3(Vector3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
    bool Quat(Quaternion& q) { return F32(q.x) && F32(q.y) && F32(q.z) && F32(q.w); }
    template <typename E>
    bool Enum(E& v, E last) {
        uint8_t b;
        if (!U8(b)) return false;
        // Only the upper bound is tested. When an enumerator is added after the last one, the
        // bound passed in IoFields must move too, or the new value is refused as BadField.
        if (b > static_cast<uint8_t>(last)) return Set(DecodeError::BadField);
        v = static_cast<E>(b);
        return true;
    }
    bool Table(PropertyTable& t) {
        t.Clear();  // the message object may be reused from an earlier decode
        DecodeError e = DecodeTable(r, ctx, &t);
        return e == DecodeError::None ? true : Set(e);
    }
    bool Pay(Payload& p) {
        size_t start = r.Position();
        // The value is walked even when it is not built, because that is how the end of the
        // payload is found and bad bytes are refused. With a null target, p.value keeps whatever
        // it held before.
        DecodeError e = DecodeValue(r, ctx, buildPayloads ? &p.value : nullptr);
        if (e != DecodeError::None) return Set(e);
        // A view into the input, not a copy: it is valid only as long as the buffer being decoded.
        // If the value began at byte 11 and ended before byte 20, raw covers those 9 bytes.
        p.raw = r.Data().subspan(start, r.Position() - start);
        return true;
    }
    template <typename T, typename F>
    bool Opt(std::optional<T>& v, F&& field) {
        bool present;
        if (!Bool(present)) return false;
        // The message may be reused, so a value from an earlier decode has to go even when this
        // one is absent.
        v.reset();
        if (!present) return true;
        v.emplace();
        return field(*v);
    }
    template <typename T, typename F>
    bool Vec(std::vector<T>& items, size_t max, F&& field) {
        uint32_t n = 0;
        // Count also requires at least one byte left per element, so the resize below is bounded
        // by the size of the message and not just by max.
        if (!r.Count(n, max)) return Set(n > max ? DecodeError::TooLong : DecodeError::Truncated);
        // Elements left from an earlier decode keep their buffers, so each field function must
        // overwrite everything it reads.
        items.resize(n);
        for (T& item : items)
            if (!field(item)) return false;
        return true;
    }
    template <typename T, typename F>
    bool TrailingVec(std::vector<T>& items, size_t max, F&& field) {
        // Cleared first because an absent list must not leave the items of an earlier decode.
        // Absence is recognised by the end of the message, so such a list can only be the last
        // field.
        items.clear();
        return r.Remaining() == 0 ? true : Vec(items, max, field);
    }
    // A trailing list that is never written empty: an empty one is bytes that mean nothing.
    template <typename T, typename F>
    bool NonEmptyTrailingVec(std::vector<T>& items, size_t max, F&& field) {
        // Taken before the read, which consumes the bytes. A JoinRandomRoom of just its type byte
        // gives an empty list, but with a single zero count after it the result is TrailingBytes,
        // so an empty list has only one accepted form.
        const bool present = r.Remaining() > 0;
        if (!TrailingVec(items, max, field)) return false;
        return present && items.empty() ? Set(DecodeError::TrailingBytes) : true;
    }
};

// Limits differ by direction: a writer writes what it has, a reader refuses what is too long.
size_t io_maxTargets(const Writer&) {
    return SIZE_MAX;
}
// The overload is chosen by the IO type, which lets a shared field list name a limit that only the
// Reader has.
size_t io_maxTargets(const Reader& r) {
    return r.ctx.limits.maxTargets;
}
size_t io_maxArray(const Writer&) {
    return SIZE_MAX;
}
size_t io_maxArray(const Reader& r) {
    return r.ctx.limits.maxArrayLength;
}

// ---- field lists, in wire order ----
template <typename IO, typename M>
bool IoFields(IO&, M&) requires std::is_empty_v<M> {
    return true;
}
// The && operands run from left to right, so their order is the wire order, and reading stops at
// the first bad field. Any change to a list alters both directions at once, so both peers need the
// same list.
template <typename IO>
bool IoFields(IO& io, HelloMsg& m) {
    return io.U8(m.protocolVersion) && io.Str(m.appId) && io.Str(m.appVersion) && io.Str(m.nickname) &&
           io.Str(m.userId);
}
template <typename IO>
bool IoFields(IO& io, PingMsg& m) {
    return io.F64(m.clientTime);
}
// Shared by CreateRoomMsg and JoinedRoomMsg. The latter has more fields after the options, so a
// trailing list cannot be placed in here.
template <typename IO>
bool IoOptions(IO& io, RoomOptions& o) {
    return io.U8(o.maxPlayers) && io.Bool(o.visible) && io.Bool(o.open) && io.I32(o.playerTtlMs) &&
           io.I32(o.emptyRoomTtlMs) && io.Bool(o.publishUserId) &&
           io.Vec(o.lobbyKeys, 64, [&](auto& k) { return io.Str(k); }) && io.Table(o.customProperties);
}
template <typename IO>
bool IoFields(IO& io, CreateRoomMsg& m) {
    // The host-only keys are written outside IoOptions because they must end the message.
    // JoinedRoomMsg therefore does not carry them.
    return io.Str(m.name) && IoOptions(io, m.options) &&
           io.TrailingVec(m.options.hostOnlyPlayerKeys, kMaxHostOnlyKeys, [&](auto& k) { return io.Str(k); });
}
template <typename IO>
bool IoFields(IO& io, JoinRoomMsg& m) {
    return io.Str(m.name);
}
template <typename IO>
bool IoFields(IO& io, RejoinRoomMsg& m) {
    return io.Str(m.name) && io.I32(m.number) && io.Str(m.ticket);
}
template <typename IO>
bool IoFields(IO& io, JoinRandomRoomMsg& m) {
    return io.NonEmptyTrailingVec(m.skip, kMaxSkippedRooms, [&](auto& name) { return io.Str(name); });
}
template <typename IO>
bool IoFields(IO& io, RemovePlayerMsg& m) {
    return io.I32(m.target) && io.Bool(m.ban);
}
template <typename IO>
bool IoFields(IO& io, RaiseEventMsg& m) {
    // The target list is written even when hasTargets is false, then as a single zero count. The
    // separate flag lets an empty list be told apart from no list.
    return io.U8(m.code) && io.Enum(m.receivers, ReceiverGroup::MasterClient) &&
           io.Enum(m.caching, EventCaching::RemoveFromRoomCache) && io.Bool(m.hasTargets) &&
           io.Vec(m.targets, io_maxTargets(io), [&](auto& t) { return io.I32(t); }) && io.Pay(m.payload);
}
template <typename IO>
bool IoFields(IO& io, SetRoomPropertiesMsg& m) {
    return io.Table(m.properties);
}
template <typename IO>
bool IoFields(IO& io, SetRoomFlagsMsg& m) {
    // Each flag has its own presence byte, so one can change without restating the others. Setting
    // only open to true takes the four bytes 1, 1, 0, 0 after the type.
    return io.Opt(m.open, [&](auto& v) { return io.Bool(v); }) &&
           io.Opt(m.visible, [&](auto& v) { return io.Bool(v); }) &&
           io.Opt(m.maxPlayers, [&](auto& v) { return io.U8(v); });
}
template <typename IO>
bool IoFields(IO& io, SetPlayerPropertiesMsg& m) {
    return io.I32(m.target) && io.Table(m.properties);
}
template <typename IO>
bool IoFields(IO& io, InstantiateMsg& m) {
    return io.I32(m.viewId) && io.Str(m.templateName) && io.Vec3(m.position) && io.Quat(m.rotation) &&
           io.U8(m.group) && io.Bool(m.roomObject) && io.Pay(m.data);
}
template <typename IO>
bool IoFields(IO& io, DestroyMsg& m) {
    return io.I32(m.viewId);
}
template <typename IO>
bool IoFields(IO& io, RpcMsg& m) {
    // The player list starts where the payload ends, so raw argument bytes must be exactly one
    // encoded value; anything extra would be read as players.
    return io.I32(m.viewId) && io.Enum(m.target, RpcTarget::OthersBuffered) && io.Str(m.method) &&
           io.Pay(m.args) &&
           io.NonEmptyTrailingVec(m.players, io_maxTargets(io), [&](auto& n) { return io.I32(n); });
}
template <typename IO>
bool IoFields(IO& io, RemoveRpcsMsg& m) {
    return io.I32(m.viewId) && io.Opt(m.method, [&](auto& s) { return io.Str(s); });
}
template <typename IO>
bool IoFields(IO& io, RemoveCachedEventsMsg& m) {
    return io.Opt(m.code, [&](auto& c) { return io.U8(c); });
}
template <typename IO>
bool IoFields(IO& io, WelcomeMsg& m) {
    return io.Enum(m.node, NodeKind::Game) && io.F64(m.serverTime) && io.Str(m.region);
}
template <typename IO>
bool IoFields(IO& io, PongMsg& m) {
    return io.F64(m.clientTime) && io.F64(m.serverTime);
}
template <typename IO>
bool IoFields(IO& io, RegionListMsg& m) {
    return io.Vec(m.regions, 256,
                  [&](auto& r) { return io.Str(r.code) && io.Str(r.host) && io.U16(r.port); });
}
template <typename IO>
bool IoFields(IO& io, ErrorMsg& m) {
    return io.Enum(m.op, MsgType::PlayerActivity) && io.Enum(m.code, ErrorCode::SeatExpired) && io.Str(m.message);
}
template <typename IO>
bool IoFields(IO& io, RoomListMsg& m) {
    // The cap comes from the decoding context: 65,536 rooms under ClientReceiveLimits, against
    // 8,192 by default.
    return io.Bool(m.full) && io.Vec(m.rooms, io_maxArray(io), [&](auto& e) {
        return io.Str(e.name) && io.U8(e.playerCount) && io.U8(e.maxPlayers) && io.Bool(e.open) &&
               io.Bool(e.removed) && io.Table(e.properties);
    });
}
template <typename IO>
bool IoFields(IO& io, GoToRoomMsg& m) {
    return io.Str(m.host) && io.U16(m.port) && io.Str(m.roomName) && io.Bool(m.create);
}
template <typename IO>
bool IoPlayer(IO& io, PlayerInfo& p) {
    return io.I32(p.number) && io.Str(p.nickname) && io.Str(p.userId) && io.Table(p.properties);
}
template <typename IO>
bool IoFields(IO& io, JoinedRoomMsg& m) {
    return io.Str(m.name) && io.I32(m.localNumber) && io.I32(m.hostNumber) && IoOptions(io, m.options) &&
           io.Vec(m.players, io_maxArray(io), [&](auto& p) { return IoPlayer(io, p); }) &&
           io.F64(m.serverTime);
}
template <typename IO>
bool IoFields(IO& io, PlayerJoinedMsg& m) {
    return IoPlayer(io, m.player);
}
template <typename IO>
bool IoFields(IO& io, PlayerLeftMsg& m) {
    return io.I32(m.number) && io.I32(m.newHost);
}
template <typename IO>
bool IoFields(IO& io, RoomPropertiesChangedMsg& m) {
    return io.I32(m.sender) && io.Table(m.properties);
}
template <typename IO>
bool IoFields(IO& io, RoomFlagsChangedMsg& m) {
    return io.Bool(m.open) && io.Bool(m.visible) && io.U8(m.maxPlayers);
}
template <typename IO>
bool IoFields(IO& io, PlayerPropertiesChangedMsg& m) {
    return io.I32(m.sender) && io.I32(m.target) && io.Table(m.properties);
}
template <typename IO>
bool IoFields(IO& io, EventMsg& m) {
    // EncodeEvent writes this same layout by hand, so the two must be changed together.
    return io.U8(m.code) && io.I32(m.sender) && io.F64(m.serverTime) && io.Pay(m.payload);
}
template <typename IO>
bool IoFields(IO& io, InstantiatedMsg& m) {
    return io.I32(m.viewId) && io.I32(m.creator) && io.Str(m.templateName) && io.Vec3(m.position) &&
           io.Quat(m.rotation) && io.U8(m.group) && io.Bool(m.roomObject) && io.F64(m.serverTime) &&
           io.Pay(m.data);
}
template <typename IO>
bool IoFields(IO& io, DestroyedMsg& m) {
    return io.I32(m.viewId);
}
template <typename IO>
bool IoFields(IO& io, RpcCallMsg& m) {
    return io.I32(m.viewId) && io.I32(m.sender) && io.F64(m.serverTime) && io.Str(m.method) && io.Pay(m.args);
}
template <typename IO>
bool IoFields(IO& io, RejoinTicketMsg& m) {
    return io.Str(m.ticket);
}
template <typename IO>
bool IoFields(IO& io, PlayerActivityMsg& m) {
    return io.I32(m.number) && io.Bool(m.active) && io.I32(m.host);
}

template <typename IO>
bool IoFields(IO& io, ServerStoppingMsg& m) {
    return io.Str(m.reason);
}

template <typename IO>
bool IoFields(IO& io, RemovedFromRoomMsg& m) {
    return io.Bool(m.banned) && io.Str(m.reason);
}

// Message type of each variant alternative, in variant order.
constexpr MsgType kClientTypes[] = {MsgType::Hello,
                                    MsgType::Ping,
                                    MsgType::GetRegions,
                                    MsgType::JoinLobby,
                                    MsgType::LeaveLobby,
                                    MsgType::CreateRoom,
                                    MsgType::JoinRoom,
                                    MsgType::JoinRandomRoom,
                                    MsgType::LeaveRoom,
                                    MsgType::RaiseEvent,
                                    MsgType::SetRoomProperties,
                                    MsgType::SetRoomFlags,
                                    MsgType::SetPlayerProperties,
                                    MsgType::Instantiate,
                                    MsgType::Destroy,
                                    MsgType::Rpc,
                                    MsgType::RemoveRpcs,
                                    MsgType::RemoveCachedEvents,
                                    MsgType::RejoinRoom,
                                    MsgType::RemovePlayer};
// Entry i must name the type of alternative i in ServerMessage, since both encoding and decoding
// go through this index.
constexpr MsgType kServerTypes[] = {MsgType::Welcome,
                                    MsgType::Pong,
                                    MsgType::RegionList,
                                    MsgType::Error,
                                    MsgType::LobbyJoined,
                                    MsgType::RoomList,
                                    MsgType::GoToRoom,
                                    MsgType::JoinedRoom,
                                    MsgType::PlayerJoined,
                                    MsgType::PlayerLeft,
                                    MsgType::RoomPropertiesChanged,
                                    MsgType::RoomFlagsChanged,
                                    MsgType::PlayerPropertiesChanged,
                                    MsgType::Event,
                                    MsgType::Instantiated,
                                    MsgType::Destroyed,
                                    MsgType::RpcCall,
                                    MsgType::LeftRoom,
                                    MsgType::RejoinTicket,
                                    MsgType::PlayerActivity,
                                    MsgType::ServerStopping,
                                    MsgType::RemovedFromRoom};
// These compare only the counts. Two entries in the wrong order still compile, and messages would
// then carry each other's type byte.
static_assert(std::size(kClientTypes) == std::variant_size_v<ClientMessage>);
static_assert(std::size(kServerTypes) == std::variant_size_v<ServerMessage>);

template <typename Variant, size_t N>
void Encode(std::vector<uint8_t>& out, const Variant& message, const MsgType (&types)[N]) {
    Writer io{ByteWriter(out)};
    io.w.U8(static_cast<uint8_t>(types[message.index()]));
    // IoFields takes a mutable reference because the Reader fills it. The cast is harmless here,
    // as the Writer's operations do not modify the message.
    std::visit([&](const auto& m) { IoFields(io, const_cast<std::remove_cvref_t<decltype(m)>&>(m)); },
               message);
}

// Reuses the alternative already held when it is the wanted one: decoding into the same object
// again keeps its buffers (the server's hot path decodes thousands of events a second).
template <typename Variant, size_t I = 0>
bool Emplace(Variant& out, size_t index) {
    // Turns a run-time index into a compile-time one by trying the alternatives in turn. Past the
    // last one the recursion is no longer instantiated and the result is false.
    if constexpr (I < std::variant_size_v<Variant>) {
        if (index == I) {
            if (out.index() != I) out.template emplace<I>();
            return true;
        }
        return Emplace<Variant, I + 1>(out, index);
    }
    return false;
}

template <typename Variant, size_t N>
DecodeError Decode(std::span<const uint8_t> bytes, const DecodeContext& ctx, bool build, Variant& out,
                   const MsgType (&types)[N]) {
    // Checked before anything is read, so an oversized message costs no decoding work.
    if (bytes.size() > ctx.limits.maxMessageBytes) return DecodeError::TooLong;
    Reader io{ByteReader(bytes), ctx, build};
    uint8_t type;
    if (!io.U8(type)) return DecodeError::Truncated;
    // N stands for not found, as valid indexes end at N - 1.
    size_t index = N;
    for (size_t i = 0; i < N; ++i)
        if (static_cast<uint8_t>(types[i]) == type) index = i;
    if (index == N || !Emplace(out, index)) return DecodeError::UnknownType;
    // On failure the fields read so far stay in out, mixed with older content, so it should be
    // used only when the result is None.
    bool ok = std::visit([&](auto& m) { return IoFields(io, m); }, out);
    if (!ok) return io.error == DecodeError::None ? DecodeError::Truncated : io.error;
    // A message must be used up exactly. A Ping is 9 bytes, one for the type and eight for the
    // time; a tenth byte makes it TrailingBytes.
    return io.r.AtEnd() ? DecodeError::None : DecodeError::TrailingBytes;
}

}  // namespace

// Appends the bare message without a length. AppendFrame has to wrap it before it can share a
// packet with others.
void EncodeMessage(std::vector<uint8_t>& out, const ClientMessage& message) {
    Encode(out, message, kClientTypes);
}
void EncodeMessage(std::vector<uint8_t>& out, const ServerMessage& message) {
    Encode(out, message, kServerTypes);
}

DecodeError DecodeClientMessage(std::span<const uint8_t> bytes, const DecodeContext& ctx,
                                ClientMessage& out) {
    // Payload values are not built for client messages; they are checked and left as raw views
    // into bytes, which must outlive any use of them.
    return Decode(bytes, ctx, false, out, kClientTypes);
}

DecodeError DecodeServerMessage(std::span<const uint8_t> bytes, const DecodeContext& ctx, bool buildPayloads,
                                ServerMessage& out) {
    // Even with buildPayloads set, the raw views are filled too and still depend on the caller's
    // buffer.
    return Decode(bytes, ctx, buildPayloads, out, kServerTypes);
}

MsgType TypeOf(const ClientMessage& message) {
    return kClientTypes[message.index()];
}
MsgType TypeOf(const ServerMessage& message) {
    return kServerTypes[message.index()];
}

const char* MsgTypeName(MsgType type) {
    switch (type) {
// #n turns the enumerator into its own name, so the text cannot drift from the code. Each new type
// needs a line here, or it is shown as Unknown.
#define NET_MSG_NAME(n) \
    case MsgType::n:    \
        return #n;
        NET_MSG_NAME(Hello)
        NET_MSG_NAME(Ping)
        NET_MSG_NAME(GetRegions)
        NET_MSG_NAME(JoinLobby)
        NET_MSG_NAME(LeaveLobby) NET_MSG_NAME(CreateRoom) NET_MSG_NAME(JoinRoom) NET_MSG_NAME(JoinRandomRoom)
            NET_MSG_NAME(LeaveRoom) NET_MSG_NAME(RaiseEvent) NET_MSG_NAME(SetRoomProperties)
                NET_MSG_NAME(SetRoomFlags) NET_MSG_NAME(SetPlayerProperties) NET_MSG_NAME(Instantiate)
                    NET_MSG_NAME(Destroy) NET_MSG_NAME(Rpc) NET_MSG_NAME(RemoveRpcs)
                        NET_MSG_NAME(RemoveCachedEvents) NET_MSG_NAME(Welcome) NET_MSG_NAME(Pong)
                            NET_MSG_NAME(RegionList) NET_MSG_NAME(Error) NET_MSG_NAME(LobbyJoined)
                                NET_MSG_NAME(RoomList) NET_MSG_NAME(GoToRoom) NET_MSG_NAME(JoinedRoom)
                                    NET_MSG_NAME(PlayerJoined) NET_MSG_NAME(PlayerLeft)
                                        NET_MSG_NAME(RoomPropertiesChanged) NET_MSG_NAME(RoomFlagsChanged)
                                            NET_MSG_NAME(PlayerPropertiesChanged) NET_MSG_NAME(Event)
                                                NET_MSG_NAME(Instantiated) NET_MSG_NAME(Destroyed)
                                                    NET_MSG_NAME(RpcCall) NET_MSG_NAME(LeftRoom)
                                                        NET_MSG_NAME(RejoinRoom) NET_MSG_NAME(RejoinTicket)
                                                            NET_MSG_NAME(PlayerActivity) NET_MSG_NAME(ServerStopping)
                                                                NET_MSG_NAME(RemovePlayer) NET_MSG_NAME(RemovedFromRoom)
#undef NET_MSG_NAME
    }
    return "Unknown";
}

const char* ErrorCodeText(ErrorCode code) {
    // Without a default case, compilers can warn about an enumerator that has no text.
    switch (code) {
        case ErrorCode::RoomFull:
            return "Game full";
        case ErrorCode::RoomClosed:
            return "Game closed";
        case ErrorCode::RoomNotFound:
            return "Game does not exist";
        case ErrorCode::NoMatchFound:
            return "No match found";
        case ErrorCode::VersionMismatch:
            return "Game belongs to another version";
        case ErrorCode::RoomNameTaken:
            return "A game with this name already exists";
        case ErrorCode::NotAllowed:
            return "Not allowed";
        case ErrorCode::InvalidRequest:
            return "Invalid request";
        case ErrorCode::ServerFull:
            return "Server full";
        case ErrorCode::NotInRoom:
            return "Not in a room";
        case ErrorCode::InvalidAppId:
            return "Invalid application id or version";
        case ErrorCode::SeatExpired:
            return "The game no longer holds this player's seat";
    }
    return "Unknown error";
}

void EncodeEvent(std::vector<uint8_t>& out, uint8_t code, int32_t sender, double serverTime,
                 std::span<const uint8_t> rawPayload) {
    // Builds an Event without an EventMsg, copying the already encoded payload as it is. The
    // sender must be zigzagged because the Reader undoes it: sender 3 is written as 6, and the
    // header is then 1 + 1 + 1 + 8 = 11 bytes.
    ByteWriter w(out);
    w.U8(static_cast<uint8_t>(MsgType::Event));
    w.U8(code);
    w.VarU32(Zig(sender));
    w.F64(serverTime);
    w.Bytes(rawPayload);
}

// A 300-byte message gets the two-byte prefix AC 02 and adds 302 bytes. The message must not be
// empty, as ForEachFrame refuses a zero length, nor lie inside packet, whose storage may move as
// it grows.
void AppendFrame(std::vector<uint8_t>& packet, std::span<const uint8_t> message) {
    ByteWriter w(packet);
    w.VarU32(static_cast<uint32_t>(message.size()));
    w.Bytes(message);
}

// Frames are handed over as they are found, so those before a bad one have already been handled
// when the error is returned. Each is a view into packet.
DecodeError ForEachFrame(std::span<const uint8_t> packet, size_t maxMessageBytes,
                         const std::function<bool(std::span<const uint8_t>)>& onFrame) {
    ByteReader r(packet);
    if (r.Remaining() == 0) return DecodeError::Truncated;
    while (r.Remaining() > 0) {
        uint32_t n = 0;
        if (!r.VarU32(n)) return DecodeError::Truncated;
        // No message is empty, since each has at least its type byte.
        if (n == 0) return DecodeError::BadField;
        if (n > maxMessageBytes) return DecodeError::TooLong;
        std::span<const uint8_t> frame;
        if (!r.Take(n, frame)) return DecodeError::Truncated;
        // A callback that returns false ends the walk early, and the result is still None although
        // the remaining bytes were not examined.
        if (!onFrame(frame)) break;
    }
    return DecodeError::None;
}

}  // namespace net
