// libFuzzer target for the value codec, the message decoders and the match-recording reader. Whatever the bytes, decoding
// returns an error or a value; a decoded value re-encodes to bytes that decode and encode to the same
// bytes again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/protocol/MessageCodec.h"
#include "net/protocol/Replay.h"
#include "net/protocol/ReplayReader.h"

namespace {

net::CustomTypeRegistry GameTypes() {
    net::CustomTypeRegistry reg;
    reg.RegisterType<uint32_t>(
        6,
        [](const uint32_t& v) {
            std::vector<uint8_t> out(4);
            std::memcpy(out.data(), &v, 4);
            return out;
        },
        [](std::span<const uint8_t> b) -> std::optional<uint32_t> {
            if (b.size() < 4) return std::nullopt;
            uint32_t v;
            std::memcpy(&v, b.data(), 4);
            return v;
        });
    return reg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const net::CustomTypeRegistry types = GameTypes();
    const net::Limits limits;
    const net::Limits clientLimits = net::ClientReceiveLimits();
    std::span<const uint8_t> bytes(data, size);

    net::Value value;
    if (net::DecodeFromBytes(bytes, {limits, &types}, value) == net::DecodeError::None) {
        std::vector<uint8_t> again = net::EncodeToBytes(value);
        net::Value back;
        // Compared as bytes: a NaN float is not equal to itself but must survive unchanged.
        if (net::DecodeFromBytes(again, {limits, &types}, back) != net::DecodeError::None ||
            net::EncodeToBytes(back) != again)
            std::abort();
    }

    // A match recording is read from files anybody may hand the game. Read as a stream in pieces
    // of any size it gives what the whole bytes give, and what it takes has finite times only.
    std::string replayError;
    std::optional<net::Replay> replay = net::ParseReplay(bytes, replayError);
    size_t at = 0;
    const size_t piece = size == 0 ? 1 : 1 + data[0] % 7;
    net::ReplayReader pieces([&](std::span<uint8_t> out) {
        const size_t n = std::min({out.size(), piece, size - at});
        std::memcpy(out.data(), data + at, n);
        at += n;
        return n;
    });
    std::string piecesError;
    size_t piecesRecords = 0;
    bool piecesOk = pieces.ReadHeader(piecesError);
    for (net::ReplayRecord record; piecesOk;) {
        const net::ReplayReader::Next next = pieces.Read(record, piecesError);
        if (next == net::ReplayReader::Next::End) break;
        if (next == net::ReplayReader::Next::Refused) piecesOk = false;
        else if (!std::isfinite(record.at)) std::abort();
        else ++piecesRecords;
    }
    if (piecesOk != replay.has_value() || (replay && replay->records.size() != piecesRecords) ||
        (!replay && piecesError != replayError))
        std::abort();

    net::ForEachFrame(bytes, limits.maxMessageBytes, [&](std::span<const uint8_t> frame) {
        net::ClientMessage c;
        if (net::DecodeClientMessage(frame, {limits}, c) == net::DecodeError::None) {
            std::vector<uint8_t> out;
            net::EncodeMessage(out, c);
            net::ClientMessage back;
            if (net::DecodeClientMessage(out, {limits}, back) != net::DecodeError::None) std::abort();
        }
        net::ServerMessage s;
        net::DecodeServerMessage(frame, {clientLimits, &types}, true, s);
        return true;
    });
    return 0;
}
