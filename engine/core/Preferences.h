// The player's preferences store: int, float and string values by key, kept in a JSON file in
// the config folder. Writes go to disk on Save() (and when the world ends), atomically. Keys and
// texts must be UTF-8 (the file is JSON): anything else is refused with an error when it is set,
// and no call here throws.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace engine {

class Log;

class Preferences {
public:
    Preferences(std::string filePath, Log* log);

    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    // False (with a logged error, the store unchanged) for a key or text that is not UTF-8.
    bool SetInt(const std::string& key, int value);
    bool SetFloat(const std::string& key, float value);
    bool SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the store if anything changed; false (and a logged error) when the write failed.
    bool Save();
    const std::string& FilePath() const { return path_; }

private:
    using Value = std::variant<int, float, std::string>;
    void Load();
    bool Refuse(const std::string& key, const std::string* text);
    std::string path_;
    Log* log_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

}  // namespace engine
