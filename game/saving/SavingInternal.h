// File operations of the save package: turn a key table into the save file and back. Writes go
// through a temporary file and a rename, so a crash or a full disk never destroys the old save.
#pragma once

#include <fstream>
#include <string>

#include "game/saving/SaveTable.h"

namespace Kelvane::Saving {

class SavingInternal {
public:
    static bool FileExists(const std::string& path);
    // Opens the file for writing without truncating it, creating it (and its folder) if missing.
    static Result GetOrCreateFile(const std::string& path, std::fstream& file);
    // Removing a file that is not there is not an error.
    static Result DeleteFile(const std::string& path);
    // Reads the whole file into a new table; on any error `out` is left untouched.
    static Result DeserializeSaveFile(const std::string& path, SaveTable& out);
    // Replaces the file's whole content with the table's entries, atomically.
    static Result SerializeSaveFile(const std::string& path, const SaveTable& table);
    // False for a missing or unreadable file.
    static bool KeyExists(const std::string& path, const std::string& key);
};

}  // namespace Kelvane::Saving
