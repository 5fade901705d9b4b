/*
 * Carries key tables to and from disk: ParseSaveFile and EncodeSaveFile handle the bytes, and the
 * functions here handle the files and put the path into error messages.
 */
#include "game/saving/SavingInternal.h"

#include <filesystem>
#include <iterator>
#include <system_error>

#include "engine/core/Paths.h"
#include "game/saving/SaveFileFormat.h"

namespace Kelvane::Saving {

namespace fs = std::filesystem;

bool SavingInternal::FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

Result SavingInternal::GetOrCreateFile(const std::string& path, std::fstream& file) {
    std::error_code ec;
    const fs::path p(path);
    // An error here is not reported at once; without the folder, creating the file below fails and
    // returns the message.
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (!FileExists(path)) {
        // Opening with in and out together does not create a missing file, so an empty one is made
        // first. The stream closes at the end of this block, before the file is opened again.
        std::ofstream create(path, std::ios::binary);
        if (!create) return Result::Fail("cannot create " + path);
    }
    file.open(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file) return Result::Fail("cannot open " + path + " for writing");
    return Result::Ok();
}

Result SavingInternal::DeleteFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    // For a file that does not exist, remove returns false without setting `ec`, so that case
    // passes as success.
    if (ec) return Result::Fail("cannot delete " + path + ": " + ec.message());
    return Result::Ok();
}

Result SavingInternal::DeserializeSaveFile(const std::string& path, SaveTable& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result::Fail("cannot open " + path);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Result::Fail("cannot read " + path);
    return ParseSaveFile(bytes, out).WithContext(path);
}

Result SavingInternal::SerializeSaveFile(const std::string& path, const SaveTable& table) {
    const Bytes bytes = EncodeSaveFile(table);
    std::string error;
    if (!engine::WriteFileAtomically(path, bytes.data(), bytes.size(), &error))
        return Result::Fail("cannot write " + path + ": " + error);
    return Result::Ok();
}

// Reads and parses the whole file on each call; to test several keys, load one table and ask it
// instead.
bool SavingInternal::KeyExists(const std::string& path, const std::string& key) {
    SaveTable table;
    if (!DeserializeSaveFile(path, table)) return false;
    return table.Contains(key);
}

}  // namespace Kelvane::Saving
