// The world's open scenes: the build order, loading (at once at the end of the frame, or over
// several frames in the background), additive loads, unloading, the active scene and the scene
// that holds the objects which survive scene loads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Json.h"
#include "engine/core/Scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

// Progress of a background load or unload.
class AsyncOperation {
public:
    bool IsDone() const { return done_; }
    // 0 to 1; a load waiting for activation stops at 0.9.
    float Progress() const { return progress_; }
    bool allowSceneActivation = true;
    Callback<AsyncOperation&> completed;
    // False when the scene could not be found or read.
    bool Succeeded() const { return succeeded_; }

private:
    friend class SceneManager;
    bool done_ = false;
    bool succeeded_ = true;
    float progress_ = 0.f;
};

class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    void SetBuildOrder(std::vector<std::string> names) { buildOrder_ = std::move(names); }
    const std::vector<std::string>& BuildOrder() const { return buildOrder_; }
    int BuildIndexOf(std::string_view name) const;
    // Reads the build order from content/scenes/build.json ({"scenes": [...]}) when present.
    void LoadBuildOrder();

    // A scene made by code instead of content/scenes/<name>.json. The builder fills the scene
    // (its components wake once it returns).
    void RegisterScene(std::string name, std::function<void(Scene&)> builder);
    // A scene given as JSON text held in memory.
    void RegisterScene(std::string name, Json definition);
    bool HasScene(std::string_view name) const;
    // A scene's definition as it is loaded (registered JSON or its file, read once); null for a
    // scene made by code and for one that cannot be read (logged).
    std::shared_ptr<const Json> Definition(std::string_view name);

    // Replaces (Single) or joins (Additive) the open scenes at the end of this frame.
    void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Builds the scene over several frames, reading its file off the main thread.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    // Builds a scene right now (tests and start-up); returns null when it cannot be found.
    Scene* LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);

    Scene* GetActiveScene() const { return active_; }
    bool SetActiveScene(Scene* scene);
    Scene* GetSceneByName(std::string_view name) const;
    size_t SceneCount() const { return open_.size(); }
    Scene* GetSceneAt(size_t index) const { return index < open_.size() ? open_[index].get() : nullptr; }
    // The open scenes plus the survivors' scene, for searches.
    void ForEachScene(const std::function<void(Scene&)>& fn) const;
    Scene& SurvivorScene() { return *survivors_; }

    // Objects built per frame by a background load.
    int objectsPerFrame = 64;

    Callback<Scene&, LoadSceneMode> sceneLoaded;
    Callback<Scene&> sceneUnloaded;
    Callback<Scene*, Scene*> activeSceneChanged;

    // Moves an object and its descendants into another scene (as a root unless it has a parent).
    void MoveObjectTree(GameObject& object, Scene& to, bool asRoot);

    // Called by the world at the end of each frame.
    void ProcessPending();
    // Destroys every open scene (the world is ending).
    void CloseAll();

private:
    struct Source;
    struct PendingLoad;
    struct PendingUnload;
    const Source* FindSource(std::string_view name);
    Scene* Begin(std::string_view name, PendingLoad& load);
    void Finish(PendingLoad& load);
    void Unload(Scene& scene);

    World& world_;
    std::vector<std::string> buildOrder_;
    std::vector<std::unique_ptr<Source>> sources_;
    std::vector<std::unique_ptr<Scene>> open_;
    std::unique_ptr<Scene> survivors_;
    Scene* active_ = nullptr;
    std::vector<std::unique_ptr<PendingLoad>> loads_;
    std::vector<std::unique_ptr<PendingUnload>> unloads_;
};

}  // namespace engine
