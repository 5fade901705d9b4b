// The navmesh cache on disk: packed navmesh data in a file named after its key (the hash of the
// level's static geometry mixed with the build settings), so a level whose collision geometry
// is unchanged loads its navmesh instead of building it. Files carry a header and a checksum;
// anything that does not check out is ignored and rebuilt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class NavMeshCache {
public:
    // `folder` is created on the first write.
    explicit NavMeshCache(std::string folder) : folder_(std::move(folder)) {}

    const std::string& Folder() const { return folder_; }
    // The file of a key: <folder>/navmesh-<16 hex digits>.bin
    std::string PathFor(std::uint64_t key) const;

    enum class ReadResult { Loaded, Missing, Corrupt };
    // Reads the data stored for `key`; Corrupt (with a reason) when the file exists but its
    // header, key, size or checksum is wrong.
    ReadResult Read(std::uint64_t key, std::vector<unsigned char>& data, std::string& reason) const;
    // Writes atomically (a crash never leaves half a file). False with a reason on failure.
    bool Write(std::uint64_t key, const std::vector<unsigned char>& data, std::string& reason) const;

private:
    std::string folder_;
};

}  // namespace engine
