// One machine of a match: its clock, random generator, open scenes, preferences, paths, log,
// registered types, templates, singletons and the systems (physics, rendering, networking...)
// that plug into its frame. Nothing game-related lives outside a World, so one process can run a
// room server, a host and two clients side by side. A world is current while it steps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Preferences.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneEvent.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Templates.h"

namespace engine {

struct WorldOptions {
    std::string name = "world";
    std::uint32_t seed = 1;
    std::string dataDir;     // empty: CREWFALL_DATA_DIR or the platform default
    std::string configDir;   // empty: CREWFALL_CONFIG_DIR or the platform default
    std::string contentDir;  // empty: CREWFALL_CONTENT_DIR or the source tree's content/
    float fixedDeltaTime = 0.02f;
    LogLevel logLevel = LogLevel::Info;
};

// A part of the engine that takes a turn in every frame (physics, navigation crowd, audio,
// rendering, the room-service pump). Systems run in the order they were added.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    // Before anything else in the frame: incoming network messages, input.
    virtual void EarlyFrame(World&) {}
    // After the components' FixedUpdate of each fixed step: simulation and contacts.
    virtual void FixedStep(World&, float fixedDeltaTime) {}
    // After LateUpdate and the destroy queue: audio, cameras.
    virtual void LateFrame(World&) {}
    virtual void Render(World&) {}
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that is stepping (or was made current by a Scope) on this thread.
    static World* Current();
    static World& Get();  // Current(), which must exist
    class Scope {
    public:
        explicit Scope(World& w);
        ~Scope();

    private:
        World* previous_;
    };

    // One frame of `dt` wall seconds: systems' early turn, Start of new components, fixed steps
    // (FixedUpdate, systems), Update, routines, LateUpdate, the destroy queue, scene loads,
    // systems' late turn and rendering.
    void Frame(float dt);

    const std::string& Name() const { return options_.name; }
    Clock& Time() { return clock_; }
    const Clock& Time() const { return clock_; }
    engine::Random& Random() { return random_; }
    SceneManager& Scenes() { return *scenes_; }
    Preferences& Prefs() { return *prefs_; }
    const engine::Paths& GetPaths() const { return paths_; }
    engine::Log& Logger() { return log_; }
    engine::Registry& Registry() { return registry_; }
    // The part registered as the interface T (a kill arbiter, the player's saved look, campaign
    // progress...). Parts ask for what they need through small interfaces they own and the
    // providing part registers; a missing one is logged once by `name` and reads as null, never
    // as a silent default.
    template <class T>
    T* Provider(std::string_view name);
    // The parts (by the names Provider is asked with) this kind of machine goes without on
    // purpose (a headless host has no music): their lookups are silent here. Everywhere else a miss is a wiring fault
    // that the boot test catches.
    void SetOptionalParts(std::set<std::string> names) { optionalParts_ = std::move(names); }
    bool IsOptional(std::string_view name) const { return optionalParts_.count(std::string(name)) > 0; }
    TypeRegistry& Types() { return types_; }
    TemplateLibrary& Templates() { return *templates_; }
    engine::Layers& Layers() { return layers_; }

    // A new empty object in the parent's scene, or in the active scene.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Builds a template; null (and a logged error) when there is no such template.
    GameObject* Instantiate(std::string_view templateName, const Vector3& position = Vector3{0.f},
                            const Quaternion& rotation = Quaternion{1, 0, 0, 0}, Transform* parent = nullptr);
    // Builds an object definition (the JSON form used by scenes and templates).
    GameObject* InstantiateDefinition(const Json& definition, Scene* scene, Transform* parent = nullptr);

    // Destroys a GameObject (with its children) or a Component at the end of the frame, or
    // after `delay` seconds of scaled time.
    void Destroy(Object* object, float delay = 0.f);
    // Destroys at once (OnDisable, OnDestroy, freed). Not during a frame's update walk on the
    // same object's components.
    void DestroyImmediate(Object* object);
    // Moves a root object to the survivors' scene, which scene loads never unload.
    void DontDestroyOnLoad(GameObject* object);

    template <class T>
    T* FindObjectOfType(bool includeInactive = false);
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false);
    GameObject* FindWithTag(std::string_view tag);
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    // An active object by name or by a path from a root ("Station/Doors").
    GameObject* Find(std::string_view path);

    // Application controls.
    void Quit();  // OnApplicationQuit on every component, then onQuit; the loop should stop
    bool IsQuitting() const { return quitting_; }
    bool QuitRequested() const { return quitting_; }
    bool fullScreen = false;
    int targetFrameRate = -1;
    Callback<> onQuit;

    // Systems (not owned; typically owned by the Registry).
    void AddSystem(WorldSystem* system);
    void RemoveSystem(WorldSystem* system);

    // Every component that is running now; used by engine systems to walk components.
    template <class Fn>
    void ForEachRunning(Fn&& fn) {
        for (size_t i = 0; i < running_.size(); ++i)
            if (running_[i]) fn(*running_[i]);
    }

    std::uint64_t NextId() { return ++lastId_; }

private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;
    friend class Transform;
    friend detail::RoutineSlot;

    void RegisterRunning(Component& c);
    void UnregisterRunning(Component& c);
    void QueueStart(Component& c);
    void RunStarts();
    void RunUpdates(int phase);  // 0 FixedUpdate, 1 Update, 2 LateUpdate
    void CompactRunning();
    void FlushDestroyQueue();
    void FreeObject(GameObject& obj);  // removes from its scene and deletes
    void DestroyComponentNow(Component& c);
    void TearDownObject(GameObject& obj);  // OnDisable + OnDestroy down the hierarchy

    // Routines.
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, RoutineHandle handle);
    void StopRoutinesOf(Component& owner);
    void ResumeRoutines(detail::WaitKind phase);
    void ResumeSlot(detail::RoutineSlot& slot);
    void CompactRoutines();

    WorldOptions options_;
    engine::Paths paths_;
    engine::Log log_;
    Clock clock_;
    engine::Random random_;
    TypeRegistry types_;
    engine::Registry registry_;
    engine::Layers layers_;
    std::unique_ptr<Preferences> prefs_;
    std::unique_ptr<TemplateLibrary> templates_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<WorldSystem*> systems_;
    std::set<std::string> optionalParts_;

    std::vector<Component*> running_;
    // Beside each running component: the hooks it does not override (kIdleFixed ...), learnt the
    // first time the do-nothing hook is called, so the walks pass it by without touching it (most
    // of a level's components have no per-frame work).
    std::vector<std::uint8_t> idleHooks_;
    void NoteIdleHook(const Component& c, std::uint8_t hook);
    bool runningDirty_ = false;
    int walkDepth_ = 0;
    std::vector<Ref<Component>> startQueue_;
    struct DelayedDestroy {
        std::shared_ptr<detail::Anchor> anchor;
        Object* object;
        double time;
    };
    std::vector<DelayedDestroy> delayed_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::vector<std::unique_ptr<detail::RoutineSlot>> routines_;
    std::uint64_t lastId_ = 0;
    int routineWalk_ = 0;
    bool quitting_ = false;
    bool inFrame_ = false;
};

template <class T>
T* World::Provider(std::string_view name) {
    T* found = registry_.Get<T>();
    if (!found && !IsOptional(name) && registry_.FirstMiss<T>())
        log_.Warningf("Nothing provides {} in this world; the part that needs it goes without", name);
    return found;
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) {
    T* found = nullptr;
    scenes_->ForEachScene([&](Scene& s) {
        if (found) return;
        for (auto& obj : s.Objects()) {
            if (obj->IsDestroying() || (!includeInactive && !obj->ActiveInHierarchy())) continue;
            if (T* c = obj->GetComponent<T>()) {
                if (!includeInactive && !c->Enabled()) continue;
                found = c;
                return;
            }
        }
    });
    return found;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    scenes_->ForEachScene([&](Scene& s) {
        for (auto& obj : s.Objects()) {
            if (obj->IsDestroying() || (!includeInactive && !obj->ActiveInHierarchy())) continue;
            std::vector<T*> here;
            obj->GetComponents<T>(here);
            for (T* c : here)
                if (includeInactive || c->Enabled()) out.push_back(c);
        }
    });
    return out;
}

}  // namespace engine
