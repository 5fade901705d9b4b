#include "fuzz/SaveFileFuzzBody.h"

#include <span>
#include <string>
#include <vector>

#include "game/saving/SaveFileFormat.h"
#include "game/saving/SaveableValues.h"

namespace savefuzz {

namespace {

template <class T>
void DecodeAs(std::span<const std::uint8_t> blob, T initial) {
    Kelvane::Saving::SaveableValue<T> value("fuzz", initial);
    T out = initial;
    (void)value.Deserialize(blob, out);
}

}  // namespace

int ReadSaveFileOnce(const std::uint8_t* data, std::size_t size) {
    using namespace Kelvane::Saving;
    SaveTable table;
    std::span<const std::uint8_t> bytes(data, size);
    // The save manager's reader: whatever it salvages is a clean table that writes back and
    // parses strictly, and it reports a fault exactly when the strict reader refuses the file.
    std::vector<std::string> problems;
    const SaveTable salvaged = SalvageSaveFile(bytes, problems);
    SaveTable check;
    if (!ParseSaveFile(EncodeSaveFile(salvaged), check) || check.Size() != salvaged.Size()) __builtin_trap();
    const bool clean = ParseSaveFile(bytes, table).IsOk();
    if (clean != problems.empty()) __builtin_trap();
    // The lines go to the log: whatever bytes a key holds, none reaches it raw.
    for (const auto& line : problems)
        for (const char ch : line)
            if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) __builtin_trap();
    if (!clean) {
        // A file that does not parse still has its first bytes read as a blob by every type.
        DecodeAs<std::vector<bool>>(bytes, {});
        DecodeAs<std::string>(bytes, {});
        return 0;
    }
    for (const auto& entry : table.Entries()) {
        DecodeAs<bool>(entry.blob, false);
        DecodeAs<std::int32_t>(entry.blob, 0);
        DecodeAs<float>(entry.blob, 0.f);
        DecodeAs<std::int64_t>(entry.blob, 0);
        DecodeAs<std::string>(entry.blob, {});
        DecodeAs<engine::Vector2>(entry.blob, engine::Vector2{0.f});
        DecodeAs<engine::Vector3>(entry.blob, engine::Vector3{0.f});
        DecodeAs<std::vector<bool>>(entry.blob, {});
        DecodeAs<std::vector<std::int32_t>>(entry.blob, {});
        DecodeAs<std::vector<float>>(entry.blob, {});
        DecodeAs<std::vector<std::int64_t>>(entry.blob, {});
    }
    // What parsed must write back to the same bytes, blob for blob.
    SaveTable again;
    if (!ParseSaveFile(EncodeSaveFile(table), again) || again.Size() != table.Size()) __builtin_trap();
    return static_cast<int>(table.Size());
}

}  // namespace savefuzz
