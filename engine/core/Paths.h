// Where a world reads its content and keeps the player's files. Each folder can be set by a
// command-line flag (through WorldOptions) or an environment variable, so tests use temporary
// folders: CREWFALL_DATA_DIR, CREWFALL_CONFIG_DIR, CREWFALL_CONTENT_DIR, CREWFALL_CACHE_DIR.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

struct Paths {
    std::string persistentDataPath;  // saves ($XDG_DATA_HOME/crewfall or ~/.local/share/crewfall)
    std::string configPath;          // preferences ($XDG_CONFIG_HOME/crewfall or ~/.config/crewfall)
    std::string contentPath;         // the game's data (DefaultContentFolder())
    // What the game can always build again (navmeshes): CREWFALL_CACHE_DIR, else cache/ in a data
    // folder that was named (so a test's or a second player's files stay together), else
    // $XDG_CACHE_HOME/crewfall (usually ~/.cache/crewfall).
    std::string cachePath;

    // Fills every empty field from the environment or the platform default.
    static Paths Resolve(std::string dataDir, std::string configDir, std::string contentDir);
};

// The content an installed game ships beside its programs (share/crewfall/content next to bin/,
// found from the running program's own path), else the source tree's content/ the build was made
// from.
std::string DefaultContentFolder();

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
