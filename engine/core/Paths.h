// Where a world reads its content and keeps the player's files. Each folder can be set by a
// command-line flag (through WorldOptions) or an environment variable, so tests use temporary
// folders: CREWFALL_DATA_DIR, CREWFALL_CONFIG_DIR, CREWFALL_CONTENT_DIR.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

struct Paths {
    std::string persistentDataPath;  // saves ($XDG_DATA_HOME/crewfall or ~/.local/share/crewfall)
    std::string configPath;          // preferences ($XDG_CONFIG_HOME/crewfall or ~/.config/crewfall)
    std::string contentPath;         // the game's data (content/ of the source tree by default)

    // Fills every empty field from the environment or the platform default.
    static Paths Resolve(std::string dataDir, std::string configDir, std::string contentDir);
};

// Writes `bytes` to `path` through a temporary file of its own beside it (a unique name per write,
// so concurrent writers never share one), fsync and a rename, so a crash or a full disk mid-write
// never leaves a half-written file. Creates missing parent folders. Returns false with a reason in
// `error` on failure; the old file is then untouched.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* error);

// What the temporary files of writes to `path` start with ("<path>.tmp-").
std::string TemporaryFilePrefix(const std::string& path);

// Removes the temporary files that writes to `path` left behind when their process was killed
// mid-write. Only for a folder this process holds (FolderLock): another writer's file would go
// too. Returns how many were removed.
int RemoveLeftoverTemporaryFiles(const std::string& path);

}  // namespace engine
