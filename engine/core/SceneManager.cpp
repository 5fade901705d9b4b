/*
 * Opens, builds and closes scenes, either at once through LoadSceneNow or from requests queued
 * until ProcessPending runs. A scene comes from a source, a builder function or JSON, which
 * FindSource reads from disk and keeps if the name isn't registered. Once its source is found, a
 * load goes through Begin, which makes a scene not yet in `open_`, and Finish, which publishes it,
 * runs the builder and raises the events. A single-mode Finish first unloads the scenes already
 * open. The survivors' scene stays outside `open_`, so those unloads don't touch it; CloseAll
 * empties it last.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>

#include "engine/core/ObjectBuilder.h"
#include "engine/core/World.h"

namespace engine {

// Holds either a builder or JSON, not both. Loads copy these members, so replacing a source
// doesn't disturb a load under way.
struct SceneManager::Source {
    std::string name;
    std::function<void(Scene&)> builder;
    std::shared_ptr<const Json> json;
};

struct SceneManager::PendingLoad {
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    bool async = false;
    std::shared_ptr<AsyncOperation> op;
    // Valid only while an async load waits for its file; get() empties it, which is how
    // ProcessPending knows to start building.
    std::future<std::shared_ptr<const Json>> reading;
    std::shared_ptr<const Json> json;
    std::function<void(Scene&)> builder;
    // Owned here until Finish moves it to `open_`; declared before `objects`, which is built on it
    // and so is destroyed first.
    std::unique_ptr<Scene> scene;
    std::unique_ptr<ObjectBuilder> objects;
    size_t next = 0;
    bool started = false;
};

struct SceneManager::PendingUnload {
    std::string name;
    std::shared_ptr<AsyncOperation> op;
};

namespace {
// Reads and parses a scene file; null when it is missing or malformed (the reason in `error`).
std::shared_ptr<const Json> ReadSceneFile(const std::string& path, std::string* error) {
    // Also runs on a worker thread for async loads, so it touches nothing but its arguments.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "no scene file " + path;
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    Json j = Json::parse(buffer.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        *error = "scene file is not valid JSON: " + path;
        return nullptr;
    }
    return std::make_shared<const Json>(std::move(j));
}
}  // namespace

SceneManager::SceneManager(World& world) : world_(world) {
    survivors_ = std::make_unique<Scene>(world, "DontDestroyOnLoad", -1);
    survivors_->loaded_ = true;
}

// Defined here, where the nested structs held by unique_ptr are complete types.
SceneManager::~SceneManager() = default;

int SceneManager::BuildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < buildOrder_.size(); ++i)
        if (buildOrder_[i] == name) return static_cast<int>(i);
    return -1;
}

// A missing file is no error and, like an unreadable one, leaves the order as it was. Entries that
// aren't strings are skipped and take no index: ["A", 3, "B"] puts B at 1.
void SceneManager::LoadBuildOrder() {
    std::string path = world_.GetPaths().contentPath + "/scenes/build.json";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::string error;
    auto j = ReadSceneFile(path, &error);
    if (!j || !j->contains("scenes") || !(*j)["scenes"].is_array()) {
        world_.Logger().Error("The build order could not be read: " + path);
        return;
    }
    buildOrder_.clear();
    for (auto& n : (*j)["scenes"])
        if (n.is_string()) buildOrder_.push_back(n.get<std::string>());
}

// Replaces a source of the same name. A queued LoadScene looks its source up when ProcessPending
// runs, so it gets the new one; an async load that found a source already holds its own copy.
void SceneManager::RegisterScene(std::string name, std::function<void(Scene&)> builder) {
    auto s = std::make_unique<Source>();
    s->name = std::move(name);
    s->builder = std::move(builder);
    std::erase_if(sources_, [&](const std::unique_ptr<Source>& o) { return o->name == s->name; });
    sources_.push_back(std::move(s));
}

void SceneManager::RegisterScene(std::string name, Json definition) {
    auto s = std::make_unique<Source>();
    s->name = std::move(name);
    s->json = std::make_shared<const Json>(std::move(definition));
    std::erase_if(sources_, [&](const std::unique_ptr<Source>& o) { return o->name == s->name; });
    sources_.push_back(std::move(s));
}

// A file read here is kept as a source, so later loads don't see changes on disk; a failed read
// isn't kept and is tried again next time. The pointer survives growth of `sources_` but not a new
// registration of the name.
const SceneManager::Source* SceneManager::FindSource(std::string_view name) {
    for (auto& s : sources_)
        if (s->name == name) return s.get();
    std::string error;
    auto json = ReadSceneFile(world_.GetPaths().contentPath + "/scenes/" + std::string(name) + ".json", &error);
    if (!json) {
        world_.Logger().Error("Scene '" + std::string(name) + "' couldn't be loaded: " + error);
        return nullptr;
    }
    auto s = std::make_unique<Source>();
    s->name = std::string(name);
    s->json = std::move(json);
    sources_.push_back(std::move(s));
    return sources_.back().get();
}

// Also null for a scene registered with a builder, which has no JSON.
std::shared_ptr<const Json> SceneManager::Definition(std::string_view name) {
    const Source* src = FindSource(name);
    return src ? src->json : nullptr;
}

// Tests only that the file exists, so true doesn't promise that it parses.
bool SceneManager::HasScene(std::string_view name) const {
    for (auto& s : sources_)
        if (s->name == name) return true;
    std::error_code ec;
    return std::filesystem::exists(world_.GetPaths().contentPath + "/scenes/" + std::string(name) + ".json", ec);
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    auto p = std::make_unique<PendingLoad>();
    p->name = std::string(name);
    p->mode = mode;
    p->op = std::make_shared<AsyncOperation>();
    loads_.push_back(std::move(p));
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildOrder_.size())) {
        world_.Logger().Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
        return;
    }
    LoadScene(buildOrder_[static_cast<size_t>(buildIndex)], mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto p = std::make_unique<PendingLoad>();
    p->name = std::string(name);
    p->mode = mode;
    p->async = true;
    p->op = std::make_shared<AsyncOperation>();
    auto op = p->op;
    bool known = false;
    for (auto& s : sources_) {
        if (s->name != name) continue;
        known = true;
        p->json = s->json;
        p->builder = s->builder;
    }
    if (!known) {
        // The file is read and parsed off the main thread; only building objects needs it.
        std::string path = world_.GetPaths().contentPath + "/scenes/" + p->name + ".json";
        p->reading = std::async(std::launch::async, [path] {
            std::string error;
            return ReadSceneFile(path, &error);
        });
    }
    loads_.push_back(std::move(p));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    auto p = std::make_unique<PendingUnload>();
    p->name = std::string(name);
    p->op = std::make_shared<AsyncOperation>();
    auto op = p->op;
    unloads_.push_back(std::move(p));
    return op;
}

// In single mode the old scenes are gone when this returns. They are closed only in Finish, after
// the JSON objects are built, so a name that isn't found leaves them open.
Scene* SceneManager::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
    const Source* src = FindSource(name);
    if (!src) return nullptr;
    PendingLoad load;
    load.name = std::string(name);
    load.mode = mode;
    load.json = src->json;
    load.builder = src->builder;
    load.op = std::make_shared<AsyncOperation>();
    Scene* scene = Begin(name, load);
    if (load.json && load.json->contains("objects") && (*load.json)["objects"].is_array())
        for (auto& obj : (*load.json)["objects"]) load.objects->BuildObject(obj, nullptr, ObjectBuilder::PathsFrom::Scene);
    Finish(load);
    return scene;
}

Scene* SceneManager::Begin(std::string_view name, PendingLoad& load) {
    load.scene = std::make_unique<Scene>(world_, std::string(name), BuildIndexOf(name));
    load.objects = std::make_unique<ObjectBuilder>(world_, *load.scene);
    load.started = true;
    return load.scene.get();
}

void SceneManager::Finish(PendingLoad& load) {
    // The new scene isn't in `open_` yet, so the loop spares it. With A then B open and A active,
    // listeners hear A to B, B to null, then null to the new scene.
    if (load.mode == LoadSceneMode::Single) {
        while (!open_.empty()) Unload(*open_.front());
        world_.clock_.levelLoadTime_ = world_.clock_.time_;
    }
    Scene* scene = load.scene.get();
    open_.push_back(std::move(load.scene));
    Scene* previous = active_;
    // Null for a single load, or when nothing was active, which leaves the new scene active;
    // otherwise the old one is put back before the events.
    Scene* restore = load.mode == LoadSceneMode::Single ? nullptr : active_;
    // While it wakes, objects its components create belong to the new scene.
    active_ = scene;
    // Builder scenes get their objects only now, after a single load has closed the old scenes;
    // JSON objects are already built.
    if (load.builder) load.builder(*scene);
    load.objects->Finish();
    scene->loaded_ = true;
    if (restore) active_ = restore;
    load.objects.reset();
    if (active_ != previous) activeSceneChanged.Invoke(previous, active_);
    sceneLoaded.Invoke(*scene, load.mode);
    load.op->progress_ = 1.f;
    load.op->done_ = true;
    load.op->completed.Invoke(*load.op);
}

void SceneManager::ProcessPending() {
    // Unloads first, then loads, in the order they were asked for.
    auto unloads = std::move(unloads_);
    // Unloads asked for by the callbacks below land in the emptied list and wait for the next
    // call.
    unloads_.clear();
    for (auto& u : unloads) {
        if (Scene* s = GetSceneByName(u->name)) {
            Unload(*s);
        } else {
            u->op->succeeded_ = false;
            world_.Logger().Error("Scene '" + u->name + "' is not open and cannot be unloaded");
        }
        u->op->progress_ = 1.f;
        u->op->done_ = true;
        u->op->completed.Invoke(*u->op);
    }

    // The size is read anew each round, so a load queued by a callback is handled in this same
    // pass; PendingLoad is on the heap, so `p` stays valid when the vector grows. A load that
    // isn't ready doesn't hold up those after it.
    for (size_t i = 0; i < loads_.size();) {
        PendingLoad& p = *loads_[i];
        bool finished = false;
        if (!p.async) {
            if (LoadSceneNow(p.name, p.mode)) {
                p.op->progress_ = 1.f;
                p.op->done_ = true;
            } else {
                p.op->succeeded_ = false;
                p.op->done_ = true;
            }
            finished = true;
        } else if (p.reading.valid()) {
            // Polls without blocking the frame. When the file is ready, building starts on the
            // next call.
            if (p.reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                p.json = p.reading.get();
                if (!p.json) {
                    world_.Logger().Error("Scene '" + p.name + "' couldn't be loaded");
                    p.op->succeeded_ = false;
                    p.op->done_ = true;
                    p.op->completed.Invoke(*p.op);
                    finished = true;
                } else {
                    auto s = std::make_unique<Source>();
                    s->name = p.name;
                    s->json = p.json;
                    sources_.push_back(std::move(s));
                }
            }
        } else {
            if (!p.started) Begin(p.name, p);
            const Json* objects = p.json && p.json->contains("objects") ? &(*p.json)["objects"] : nullptr;
            size_t total = objects && objects->is_array() ? objects->size() : 0;
            // At least one object a call, even if objectsPerFrame is 0 or less, so a load can't
            // stall here.
            size_t end = std::min(total, p.next + static_cast<size_t>(std::max(1, objectsPerFrame)));
            for (; p.next < end; ++p.next) p.objects->BuildObject((*objects)[p.next], nullptr, ObjectBuilder::PathsFrom::Scene);
            // With 50 objects and 20 a frame this gives 0.36, 0.72, then 0.9, where it stays until
            // activation is allowed; Finish sets 1.
            p.op->progress_ = total ? 0.9f * static_cast<float>(p.next) / static_cast<float>(total) : 0.9f;
            if (p.next >= total && p.op->allowSceneActivation) {
                Finish(p);
                finished = true;
            }
        }
        if (finished) {
            loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void SceneManager::Unload(Scene& scene) {
    // Cleared first: the scene is still in `open_` during teardown, and this makes SetActiveScene
    // refuse it.
    scene.loaded_ = false;
    std::vector<GameObject*> roots = scene.roots_;
    for (GameObject* r : roots) world_.TearDownObject(*r);
    auto it = std::find_if(open_.begin(), open_.end(), [&](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
    // Keeps the scene alive to the end of the function: the reference is still used below and
    // passed to both events.
    std::unique_ptr<Scene> owned;
    if (it != open_.end()) {
        owned = std::move(*it);
        open_.erase(it);
    }
    scene.roots_.clear();
    // Freed in reverse creation order so children go before their parents.
    while (!scene.objects_.empty()) scene.objects_.pop_back();
    if (active_ == &scene) {
        Scene* next = open_.empty() ? nullptr : open_.front().get();
        active_ = next;
        activeSceneChanged.Invoke(&scene, next);
    }
    sceneUnloaded.Invoke(scene);
}

bool SceneManager::SetActiveScene(Scene* scene) {
    if (!scene || !scene->IsLoaded() || scene == survivors_.get()) return false;
    if (scene == active_) return true;
    Scene* previous = active_;
    active_ = scene;
    activeSceneChanged.Invoke(previous, scene);
    return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (auto& s : open_)
        if (s->Name() == name) return s.get();
    return nullptr;
}

void SceneManager::ForEachScene(const std::function<void(Scene&)>& fn) const {
    for (size_t i = 0; i < open_.size(); ++i) fn(*open_[i]);
    fn(*survivors_);
}

void SceneManager::MoveObjectTree(GameObject& object, Scene& to, bool asRoot) {
    Scene* from = object.scene_;
    if (from == &to) {
        if (asRoot && std::find(to.roots_.begin(), to.roots_.end(), &object) == to.roots_.end()) to.roots_.push_back(&object);
        return;
    }
    if (from) std::erase(from->roots_, &object);
    // Grows while it is walked, so parents come before their children. The new scene's list keeps
    // that order, and Unload, popping from the back, frees the children first.
    std::vector<GameObject*> tree{&object};
    for (size_t i = 0; i < tree.size(); ++i)
        for (Transform* c : tree[i]->GetTransform().Children()) tree.push_back(&c->GetGameObject());
    for (GameObject* g : tree) {
        if (from) {
            auto& list = from->objects_;
            for (size_t k = 0; k < list.size(); ++k) {
                if (list[k].get() == g) {
                    to.objects_.push_back(std::move(list[k]));
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                    break;
                }
            }
        }
        g->scene_ = &to;
    }
    if (asRoot) to.roots_.push_back(&object);
}

// Queued requests are dropped without their completed events. Clearing `loads_` also waits for
// file reads still running, because a future from std::async blocks in its destructor.
void SceneManager::CloseAll() {
    loads_.clear();
    unloads_.clear();
    while (!open_.empty()) Unload(*open_.back());
    std::vector<GameObject*> roots = survivors_->roots_;
    for (GameObject* r : roots) world_.TearDownObject(*r);
    survivors_->roots_.clear();
    while (!survivors_->objects_.empty()) survivors_->objects_.pop_back();
}

}  // namespace engine
