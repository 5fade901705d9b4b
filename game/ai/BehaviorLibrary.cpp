// Reading the behaviour assets: one object per asset, made from its "type", then the lists
// resolved by name once every asset of the file exists.
#include "game/ai/BehaviorLibrary.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/core/World.h"
#include "game/ai/BotBehaviors.h"

namespace game {

namespace {

// Matches the type text exactly, case included, and returns null for any other text, which the
// caller has to handle. A new behaviour class cannot be loaded from a file until it has a line
// here.
std::unique_ptr<AiBehaviorBase> Make(const std::string& type) {
    if (type == "RoamAroundBehavior") return std::make_unique<RoamAroundBehavior>();
    if (type == "ChaseCrewmateBehavior") return std::make_unique<ChaseCrewmateBehavior>();
    if (type == "FleeImpostorBehavior") return std::make_unique<FleeImpostorBehavior>();
    if (type == "HideSpotBehavior") return std::make_unique<HideSpotBehavior>();
    if (type == "IdleBehavior") return std::make_unique<IdleBehavior>();
    if (type == "LookForTaskBehavior") return std::make_unique<LookForTaskBehavior>();
    if (type == "GoInvisibleBehavior") return std::make_unique<GoInvisibleBehavior>();
    if (type == "SabotageBehavior") return std::make_unique<SabotageBehavior>();
    return nullptr;
}

// LoadText pairs these by position with its array of member lists, so a new key or a changed order
// must be made in both places. ReportUnused also accepts them as known keys.
constexpr const char* kListKeys[] = {"next", "alternate", "contingency", "seeOpponent"};

// Hands one entry's values to a behaviour's ReadParameters and remembers which keys were asked
// for. It holds references to the entry and to the problem list, so it must not outlive either;
// LoadText makes one per entry and drops it in the same pass.
class JsonParams final : public BehaviorParams {
public:
    JsonParams(const engine::Json& entry, std::string where, std::vector<std::string>& problems)
        : entry_(entry), where_(std::move(where)), problems_(problems) {}
    void Float(const char* key, float& value) override {
        // Noted even if the value proves unusable, so a key with a wrong value gets one message
        // and is not reported as unknown as well.
        used_.push_back(key);
        auto it = entry_.find(key);
        if (it == entry_.end()) return;
        if (!it->is_number()) {
            problems_.push_back(where_ + ": '" + key + "' must be a number; it keeps " + std::to_string(value));
            return;
        }
        value = it->get<float>();
    }
    // Takes either an index or an exact name and stores the index. With three names, 2 is
    // accepted, while 3 or -1 is reported and the value stays. The value must come in as a valid
    // index, because the message looks up its name.
    void Choice(const char* key, int& value, const std::vector<std::string>& names) override {
        used_.push_back(key);
        auto it = entry_.find(key);
        if (it == entry_.end()) return;
        if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < static_cast<int>(names.size())) {
            value = it->get<int>();
            return;
        }
        if (it->is_string())
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == it->get<std::string>()) {
                    value = static_cast<int>(i);
                    return;
                }
        problems_.push_back(where_ + ": '" + key + "' is not one of its choices; it keeps " + names[static_cast<std::size_t>(value)]);
    }
    // Keys of the entry that nothing read (a misspelt parameter would silently keep its default).
    void ReportUnused() {
        // Meaningful only after ReadParameters has run, since used_ fills as the behaviour asks
        // for its parameters.
        for (auto it = entry_.begin(); it != entry_.end(); ++it) {
            const std::string& key = it.key();
            // LoadText reads the type and role itself, and a comment is let through unread.
            if (key == "type" || key == "role" || key == "comment") continue;
            bool known = std::find(used_.begin(), used_.end(), key) != used_.end();
            for (const char* list : kListKeys) known |= key == list;
            if (!known) problems_.push_back(where_ + ": unknown parameter '" + key + "'");
        }
    }

private:
    const engine::Json& entry_;
    std::string where_;
    std::vector<std::string>& problems_;
    std::vector<std::string> used_;
};

}  // namespace

BehaviorLibrary& BehaviorLibrary::Of(engine::World& world) {
    if (BehaviorLibrary* library = world.Registry().Get<BehaviorLibrary>()) return *library;
    // Registered before the folder is read, so later calls return this object even if the read
    // found nothing, and the folder is not tried again.
    BehaviorLibrary& library = world.Registry().Emplace<BehaviorLibrary>(world);
    library.LoadFolder(world.GetPaths().contentPath + "/behaviours");
    return library;
}

const AiBehaviorBase* BehaviorLibrary::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// Sorted by name, as the map is. An asset replaced by a later one of the same name is not
// included, though owned_ still holds it.
std::vector<const AiBehaviorBase*> BehaviorLibrary::All() const {
    std::vector<const AiBehaviorBase*> out;
    for (const auto& [name, behavior] : byName_) out.push_back(behavior);
    return out;
}

void BehaviorLibrary::LoadFolder(const std::string& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // With the error code a missing folder does not throw; the loop simply runs zero times.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified, yet the order of files matters: a later file replaces assets
    // of the same name, and lists can only name assets already loaded. With a.json and b.json, b
    // may refer to new assets of a, but not the reverse.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        // Parsed here only to pick out behaviour files; LoadText parses the text again and would
        // report the others as mistakes.
        const engine::Json probe = engine::Json::parse(text.str(), nullptr, false);
        if (probe.is_discarded() || !probe.is_object() || !probe.contains("behaviours")) continue;
        LoadText(text.str(), path.string());
    }
    if (byName_.empty()) world_->Logger().Error("[Bots] " + folder + " holds no bot behaviours; bots stand still");
}


// True only when this text added no problem. After false, its readable entries may still have been
// added and be in use.
bool BehaviorLibrary::LoadText(const std::string& text, const std::string& source) {
    // The problem list grows over all texts, so this count marks where the messages of the current
    // one begin, both for logging and for the result.
    const std::size_t problemsBefore = problems_.size();
    const engine::Json json = engine::Json::parse(text, nullptr, false);
    auto report = [&] {
        for (std::size_t i = problemsBefore; i < problems_.size(); ++i)
            world_->Logger().Error("[Bots] " + problems_[i]);
    };
    if (json.is_discarded() || !json.is_object() || !json.contains("behaviours") || !json["behaviours"].is_object()) {
        problems_.push_back(source + ": not a JSON object with a \"behaviours\" object");
        report();
        return false;
    }
    const engine::Json& entries = json["behaviours"];
    // The entry pointers lead into the parsed json above, which lives until the function returns.
    std::vector<std::pair<AiBehaviorBase*, const engine::Json*>> made;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const std::string where = source + ": '" + it.key() + "'";
        const engine::Json& entry = it.value();
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            problems_.push_back(where + " has no \"type\"; it is left out");
            continue;
        }
        std::unique_ptr<AiBehaviorBase> behavior = Make(entry["type"].get<std::string>());
        if (!behavior) {
            problems_.push_back(where + ": unknown type '" + entry["type"].get<std::string>() + "'; it is left out");
            continue;
        }
        behavior->name_ = it.key();
        // An entry without a role, or with a wrong one, leaves the behaviour the role it was
        // constructed with.
        if (auto role = entry.find("role"); role != entry.end()) {
            const std::string r = role->is_string() ? role->get<std::string>() : std::string();
            if (r == "All")
                behavior->_role = AiBehaviorBase::role::All;
            else if (r == "Crewmate")
                behavior->_role = AiBehaviorBase::role::Crewmate;
            else if (r == "Impostor")
                behavior->_role = AiBehaviorBase::role::Impostor;
            else
                problems_.push_back(where + ": role must be \"All\", \"Crewmate\" or \"Impostor\"; it admits all");
        }
        JsonParams params(entry, where, problems_);
        behavior->ReadParameters(params);
        params.ReportUnused();
        // The raw pointers have to be taken before the move into owned_, which leaves the local
        // pointer null. The object itself stays where it is when that vector grows.
        byName_[it.key()] = behavior.get();
        made.emplace_back(behavior.get(), &entry);
        owned_.push_back(std::move(behavior));
    }
    for (auto& [behavior, entry] : made) {
        // Same order as kListKeys: index 3 is seeOpponent in both.
        AiBehaviorBase::List* lists[] = {&behavior->_nextBehaviors, &behavior->_alternateBehaviors,
                                         &behavior->_contingencyBehaviors, &behavior->_seeOpponentBehaviors};
        for (int i = 0; i < 4; ++i) {
            lists[i]->clear();
            auto it = entry->find(kListKeys[i]);
            if (it == entry->end()) continue;
            const std::string where = source + ": '" + behavior->Name() + "' list '" + kListKeys[i] + "'";
            if (!it->is_array()) {
                problems_.push_back(where + " must be an array of names");
                continue;
            }
            for (const engine::Json& name : *it) {
                // The search covers the whole library, so the name may come from this text or an
                // earlier one. The array's order and repeats are kept.
                const AiBehaviorBase* target = name.is_string() ? Find(name.get<std::string>()) : nullptr;
                if (!target) {
                    problems_.push_back(where + ": no behaviour named " + name.dump() + "; the entry is left out");
                    continue;
                }
                lists[i]->push_back(target);
            }
        }
    }
    report();
    return problems_.size() == problemsBefore;
}

}  // namespace game
