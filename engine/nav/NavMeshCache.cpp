/*
 * Stores one packed navmesh per key as a 32-byte header followed by the data, and hands it back
 * only when the header fields and the data agree. Write fills the header and passes header and
 * data to the atomic writer as one block. Read checks magic and version, then key and size, then
 * the data's length and checksum, and clears the data again when one of the last two checks fails.
 */
#include "engine/nav/NavMeshCache.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Paths.h"

namespace engine {

namespace {
constexpr char kMagic[4] = {'C', 'F', 'N', 'M'};
constexpr std::uint32_t kVersion = 1;
// Enough for any level of the game; a larger size in a header means a damaged file.
constexpr std::uint64_t kMaxDataBytes = 256ull * 1024 * 1024;

struct Header {
    char magic[4];
    std::uint32_t version;
    std::uint64_t key;
    std::uint64_t size;
    std::uint64_t checksum;
};
// The header is written and read as raw memory, so its layout is the file format: 4 + 4 + 3 * 8 =
// 32 bytes, with no padding.
static_assert(sizeof(Header) == 32, "the cache header is packed");

// Xors in each byte and then multiplies, so the order of the bytes counts. Changing this makes
// existing files fail their check.
std::uint64_t Checksum(const unsigned char* data, size_t size) {
    std::uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}
}  // namespace

std::string NavMeshCache::PathFor(std::uint64_t key) const {
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return folder_ + "/" + name;
}

NavMeshCache::ReadResult NavMeshCache::Read(std::uint64_t key, std::vector<unsigned char>& data,
                                            std::string& reason) const {
    data.clear();
    std::ifstream in(PathFor(key), std::ios::binary);
    if (!in) return ReadResult::Missing;
    Header h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) {
        reason = "the file is shorter than its header";
        return ReadResult::Corrupt;
    }
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion) {
        reason = "not a navmesh cache file of this version";
        return ReadResult::Corrupt;
    }
    // Catches a file copied or renamed to another key's name.
    if (h.key != key) {
        reason = "the file belongs to other geometry";
        return ReadResult::Corrupt;
    }
    // Must come before the resize, so that a damaged size cannot ask for a huge allocation.
    if (h.size == 0 || h.size > kMaxDataBytes) {
        reason = "the stored size is impossible";
        return ReadResult::Corrupt;
    }
    data.resize(static_cast<size_t>(h.size));
    // Exactly h.size bytes may follow the header, so the peek has to meet the end of the file.
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(h.size)) ||
        in.peek() != std::ifstream::traits_type::eof()) {
        data.clear();
        reason = "the file is truncated or has trailing bytes";
        return ReadResult::Corrupt;
    }
    if (Checksum(data.data(), data.size()) != h.checksum) {
        data.clear();
        reason = "the checksum does not match";
        return ReadResult::Corrupt;
    }
    return ReadResult::Loaded;
}

bool NavMeshCache::Write(std::uint64_t key, const std::vector<unsigned char>& data,
                         std::string& reason) const {
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.key = key;
    h.size = data.size();
    h.checksum = Checksum(data.data(), data.size());
    std::vector<unsigned char> bytes(sizeof h + data.size());
    std::memcpy(bytes.data(), &h, sizeof h);
    if (!data.empty()) std::memcpy(bytes.data() + sizeof h, data.data(), data.size());
    return WriteFileAtomically(PathFor(key), bytes.data(), bytes.size(), &reason);
}

}  // namespace engine
