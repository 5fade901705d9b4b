#include "engine/core/Preferences.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Utf8.h"

namespace engine {

Preferences::Preferences(std::string filePath, Log* log) : path_(std::move(filePath)), log_(log) { Load(); }

void Preferences::Load() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;  // first run
    std::stringstream buffer;
    buffer << in.rdbuf();
    Json j = Json::parse(buffer.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        // Keep the damaged file for a look rather than overwrite it on the next save.
        std::error_code ec;
        std::filesystem::rename(path_, path_ + ".bad", ec);
        if (log_) log_->Warning("Preferences file was unreadable and was set aside: " + path_);
        return;
    }
    for (auto& [key, v] : j.items()) {
        // Stored as {"i": 1} / {"f": 0.5} / {"s": "text"} so the type survives the round trip.
        if (!v.is_object() || v.size() != 1) continue;
        if (v.contains("i") && v["i"].is_number_integer()) values_[key] = v["i"].get<int>();
        else if (v.contains("f") && v["f"].is_number()) values_[key] = v["f"].get<float>();
        else if (v.contains("s") && v["s"].is_string()) values_[key] = v["s"].get<std::string>();
    }
}

int Preferences::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return defaultValue;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return defaultValue;
}

// Text that is not UTF-8 cannot go into the JSON file: refused here, where the caller still
// knows what it was, rather than failing the whole file's write later.
bool Preferences::Refuse(const std::string& key, const std::string* text) {
    const bool badKey = !IsValidUtf8(key);
    if (!badKey && (!text || IsValidUtf8(*text))) return false;
    if (log_) {
        if (badKey)
            log_->Error("Preferences: refused a key that is not UTF-8 text (byte " +
                        std::to_string(FirstInvalidUtf8(key)) + ")");
        else
            log_->Error("Preferences: refused the value of '" + key + "': not UTF-8 text (byte " +
                        std::to_string(FirstInvalidUtf8(*text)) + ")");
    }
    return true;
}

bool Preferences::SetInt(const std::string& key, int value) {
    if (Refuse(key, nullptr)) return false;
    values_[key] = value;
    dirty_ = true;
    return true;
}
bool Preferences::SetFloat(const std::string& key, float value) {
    if (Refuse(key, nullptr)) return false;
    values_[key] = value;
    dirty_ = true;
    return true;
}
bool Preferences::SetString(const std::string& key, const std::string& value) {
    if (Refuse(key, &value)) return false;
    values_[key] = value;
    dirty_ = true;
    return true;
}

bool Preferences::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void Preferences::DeleteKey(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

void Preferences::DeleteAll() {
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

bool Preferences::Save() {
    if (!dirty_) return true;
    Json j = Json::object();
    for (auto& [key, v] : values_) {
        if (auto* i = std::get_if<int>(&v)) j[key] = {{"i", *i}};
        else if (auto* f = std::get_if<float>(&v)) j[key] = {{"f", *f}};
        else j[key] = {{"s", std::get<std::string>(v)}};
    }
    std::string text;
    try {
        // Every text was checked when it was set; replacing bad bytes is a last guard so the
        // store never throws (it is also saved from the world's destructor).
        text = j.dump(2, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& e) {
        if (log_) log_->Error(std::string("Preferences not saved: ") + e.what());
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(path_, text.data(), text.size(), &error)) {
        if (log_) log_->Error("Preferences not saved: " + error);
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace engine
