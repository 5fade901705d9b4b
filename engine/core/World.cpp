/*
 * Steps one world frame by frame and owns the life of its objects, from creation or template
 * building through Start and the update hooks to teardown and freeing. Frame fixes the order:
 * starts, fixed steps, Update, routines, LateUpdate, destroys, scene changes, then the systems'
 * late turn and rendering. Running components sit in a slot array that the update walks index, so
 * removal during a walk empties a slot and compaction waits until the walk ends. Destroy marks and
 * queues, and FlushDestroyQueue later calls the hooks and frees the memory. Entry points that run
 * game code make the world current through a Scope first.
 */
#include "engine/core/World.h"

#include <cstdio>
#include <cstdlib>

#include <algorithm>

#include "engine/core/ObjectBuilder.h"

namespace engine {

namespace {
// Each thread has its own current world, so worlds stepped on different threads do not disturb
// each other. Scope is what changes it.
thread_local World* tCurrent = nullptr;
}

World* World::Current() { return tCurrent; }

World& World::Get() {
    // Game code that needs the machine it runs on (its clock, its random numbers) must run inside
    // a world's frame or a World::Scope; a silent default would hide the bug.
    if (!tCurrent) {
        // Written straight to stderr because the log belongs to a world, and here there is none.
        std::fputs("crewfall: game code ran outside any world (no World is current on this thread)\n", stderr);
        std::abort();
    }
    return *tCurrent;
}

// Scopes nest: each one remembers the world it displaced and puts it back, so they must end in
// reverse order, as locals do. The world is not owned and has to outlive its scope.
World::Scope::Scope(World& w) : previous_(tCurrent) { tCurrent = &w; }
World::Scope::~Scope() { tCurrent = previous_; }

// The later initialisers read options_, not the parameter, which has been moved from by then. This
// relies on options_ being declared before paths_, log_ and random_ in the class.
World::World(WorldOptions options)
    : options_(std::move(options)),
      paths_(Paths::Resolve(options_.dataDir, options_.configDir, options_.contentDir)),
      log_(options_.name),
      random_(options_.seed) {
    Scope scope(*this);
    log_.SetLevel(options_.logLevel);
    clock_.SetFixedDeltaTime(options_.fixedDeltaTime);
    prefs_ = std::make_unique<Preferences>(paths_.configPath + "/preferences.json", &log_);
    templates_ = std::make_unique<TemplateLibrary>(paths_.contentPath + "/templates", &log_);
    scenes_ = std::make_unique<SceneManager>(*this);
    scenes_->LoadBuildOrder();
    layers_.LoadFile(paths_.contentPath + "/layers.json", &log_);
}

// The order matters. Scenes close while routines, preferences, systems and the registry still
// exist for teardown hooks to use, and preferences are saved afterwards so that values set by
// those hooks are kept. The system pointers are dropped before the registry, which typically owns
// the systems, is cleared.
World::~World() {
    Scope scope(*this);
    // Set before the scenes close, so a Quit() called from a teardown hook returns at once.
    quitting_ = true;
    scenes_->CloseAll();
    routines_.clear();
    prefs_->Save();
    systems_.clear();
    registry_.ClearAll();
}

void World::AddSystem(WorldSystem* system) {
    // Null and repeated systems are ignored; one listed twice would take two turns in every frame.
    if (system && std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void World::RemoveSystem(WorldSystem* system) { std::erase(systems_, system); }

void World::Frame(float dt) {
    Scope scope(*this);
    inFrame_ = true;
    ++clock_.frameCount_;
    if (dt < 0.f) dt = 0.f;
    clock_.unscaledDeltaTime_ = dt;
    clock_.unscaledTime_ += dt;
    // The cap applies before the time scale, and unscaled time ignores both. With dt 0.5, a
    // maximum of 0.1 and a scale of 2, scaled is 0.2 while unscaledTime_ advances by 0.5.
    float scaled = std::min(dt, clock_.maximumDeltaTime_) * clock_.timeScale_;
    clock_.deltaTime_ = scaled;

    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EarlyFrame(*this);
    RunStarts();

    // Fixed steps catch the fixed clock up with the frame's scaled time.
    clock_.fixedAccumulator_ += scaled;
    // Read once, so the loop below drains the accumulator by the same amount each time. It relies
    // on a positive step to end.
    const double step = clock_.fixedDeltaTime_;
    // What is left over carries into the next frame: with a step of 0.02 and 0.05 accumulated, two
    // steps run and 0.01 remains. The small tolerance keeps rounding error from putting off a step
    // that is due.
    while (clock_.fixedAccumulator_ + 1e-9 >= step) {
        clock_.fixedAccumulator_ -= step;
        clock_.fixedTime_ += step;
        clock_.inFixedStep_ = true;
        RunUpdates(0);
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(*this, clock_.fixedDeltaTime_);
        ResumeRoutines(detail::WaitKind::FixedStep);
        clock_.inFixedStep_ = false;
        // Components created during this step get their Start here, so they can take part in the
        // next fixed step of the same frame.
        RunStarts();
    }
    // Advanced after the fixed steps, so early turns, the first starts and FixedUpdate still see
    // the previous frame's time_, though deltaTime_ is already the new one.
    clock_.time_ += scaled;

    RunUpdates(1);
    ResumeRoutines(detail::WaitKind::None);
    RunUpdates(2);

    // Delayed destroys that are due join this frame's queue.
    for (size_t i = 0; i < delayed_.size();) {
        if (delayed_[i].time <= clock_.time_) {
            // Copied because the erase invalidates the entry. The anchor is asked whether the
            // object still lives before the raw pointer is used, since it may have been destroyed
            // during the delay.
            DelayedDestroy d = delayed_[i];
            delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(i));
            if (d.anchor->alive) Destroy(d.object);
        } else {
            ++i;
        }
    }
    FlushDestroyQueue();
    scenes_->ProcessPending();
    // A second flush, so objects queued for destruction while scenes changed are gone before the
    // late turn and rendering.
    FlushDestroyQueue();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->LateFrame(*this);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render(*this);
    inFrame_ = false;
}

// running_ and idleHooks_ are parallel arrays and must grow, shrink and move together. A fresh
// entry of 0 means that no hook is known to be idle yet.
void World::RegisterRunning(Component& c) {
    c.updateSlot_ = static_cast<int>(running_.size());
    running_.push_back(&c);
    idleHooks_.push_back(0);
}

void World::NoteIdleHook(const Component& c, std::uint8_t hook) {
    // The slot is checked against the component itself, so a component that is no longer
    // registered cannot mark another one's hooks as idle.
    const int slot = c.updateSlot_;
    if (slot >= 0 && slot < static_cast<int>(running_.size()) && running_[slot] == &c) idleHooks_[slot] |= hook;
}

void World::UnregisterRunning(Component& c) {
    if (c.updateSlot_ >= 0 && c.updateSlot_ < static_cast<int>(running_.size()) && running_[c.updateSlot_] == &c) {
        // The slot is emptied, not erased, because a walk may be in progress by index and erasing
        // would shift a component past it. With no walk running, the gap is closed right away.
        running_[c.updateSlot_] = nullptr;
        runningDirty_ = true;
    }
    c.updateSlot_ = -1;
    if (walkDepth_ == 0) CompactRunning();
}

// Closes gaps in place and keeps the order, rewriting each moved component's slot. For example,
// [A, null, C] becomes [A, C] and C's slot goes from 2 to 1.
void World::CompactRunning() {
    if (!runningDirty_) return;
    size_t out = 0;
    for (size_t i = 0; i < running_.size(); ++i) {
        if (!running_[i]) continue;
        running_[i]->updateSlot_ = static_cast<int>(out);
        idleHooks_[out] = idleHooks_[i];
        running_[out++] = running_[i];
    }
    running_.resize(out);
    idleHooks_.resize(out);
    runningDirty_ = false;
}

// The flag keeps a component from being queued twice, even if it is disabled and enabled again
// before its Start. The queue holds Refs, so one freed while waiting reads as null and is dropped.
void World::QueueStart(Component& c) {
    if (c.startQueued_) return;
    c.startQueued_ = true;
    startQueue_.emplace_back(&c);
}

void World::RunStarts() {
    // Start may create components that need their own Start this frame: walk by index.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].Get();
        if (!c) continue;
        if (!c->running_) {
            continue;  // stays queued until enabled again (kept below)
        }
        c->startQueued_ = false;
        if (c->started_) continue;
        // Set before the call, so nothing that Start triggers can start the component a second
        // time.
        c->started_ = true;
        c->Start();
    }
    // What remains are living components that were disabled before their Start; they are tried
    // again on each later pass.
    std::erase_if(startQueue_, [](const Ref<Component>& r) {
        Component* c = r.Get();
        return !c || !c->startQueued_ || c->started_;
    });
}

void World::RunUpdates(int phase) {
    ++walkDepth_;
    // Components enabled during the walk are appended and called in the same walk only after
    // their Start; those that have not started yet are skipped.
    const std::uint8_t hook = phase == 0 ? Component::kIdleFixed : phase == 1 ? Component::kIdleUpdate : Component::kIdleLate;
    for (size_t i = 0; i < running_.size(); ++i) {
        if (idleHooks_[i] & hook) continue;
        Component* c = running_[i];
        if (!c || !c->started_) continue;
        switch (phase) {
            case 0: c->FixedUpdate(); break;
            case 1: c->Update(); break;
            default: c->LateUpdate(); break;
        }
    }
    // Walks can nest, so just the outermost one may compact; an inner one would move slots under
    // the outer loop's index.
    if (--walkDepth_ == 0) CompactRunning();
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    Scene* scene = parent ? parent->GetGameObject().GetScene() : scenes_->GetActiveScene();
    if (!scene) scene = &scenes_->SurvivorScene();
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = obj.get();
    // The scene owns the object through objects_, and the returned pointer is a plain view of it.
    // Root objects are also listed in roots_, while a child is reached through its parent's
    // children_ and starts inactive if the parent is inactive in the hierarchy.
    raw->scene_ = scene;
    scene->objects_.push_back(std::move(obj));
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        raw->activeInHierarchy_ = parent->GetGameObject().ActiveInHierarchy();
    } else {
        scene->roots_.push_back(raw);
    }
    return raw;
}

GameObject* World::Instantiate(std::string_view templateName, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    const Json* def = templates_->Find(templateName);
    if (!def) {
        log_.Error("Instantiate: no template named '" + std::string(templateName) + "'");
        return nullptr;
    }
    Scene* scene = parent ? parent->GetGameObject().GetScene() : scenes_->GetActiveScene();
    if (!scene) scene = &scenes_->SurvivorScene();
    ObjectBuilder builder(*this, *scene);
    GameObject* obj = builder.BuildTemplate(*def, std::string(templateName), parent, position, rotation);
    builder.Finish();
    return obj;
}

GameObject* World::InstantiateDefinition(const Json& definition, Scene* scene, Transform* parent) {
    // A scene passed in wins over the parent's; the parent's, the active and the survivors' scene
    // are fallbacks in that order.
    if (!scene) scene = parent ? parent->GetGameObject().GetScene() : scenes_->GetActiveScene();
    if (!scene) scene = &scenes_->SurvivorScene();
    ObjectBuilder builder(*this, *scene);
    GameObject* obj = builder.BuildObject(definition, parent, ObjectBuilder::PathsFrom::Object);
    builder.Finish();
    return obj;
}

void World::Destroy(Object* object, float delay) {
    if (!object || object->destroying_) return;
    if (delay > 0.f) {
        // The object is not marked yet, so lookups still find it during the delay. The shared
        // anchor outlives the object, which lets Frame see whether it was destroyed sooner.
        delayed_.push_back({object->GetAnchor(), object, clock_.time_ + delay});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // The root alone is queued, since teardown and freeing both descend to its children.
        destroyObjects_.emplace_back(go);
        // Mark the whole tree so lookups skip it from now on.
        std::vector<GameObject*> stack{go};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            g->destroying_ = true;
            for (Transform* c : g->transform_.Children()) stack.push_back(&c->GetGameObject());
        }
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        c->destroying_ = true;
        c->gameObject_->ForgetLookups();
        destroyComponents_.emplace_back(c);
    } else if (auto* t = dynamic_cast<Transform*>(object)) {
        Destroy(&t->GetGameObject());
    }
}

void World::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        go->destroying_ = true;
        TearDownObject(*go);
        FreeObject(*go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        c->destroying_ = true;
        c->gameObject_->ForgetLookups();
        DestroyComponentNow(*c);
    }
}

void World::FlushDestroyQueue() {
    // Destroying may queue more (OnDestroy of one object destroying another): loop until empty.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        // The queue is moved to a local first, so hooks that destroy more things add to the member
        // vector and not to the one being walked.
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& r : comps) {
            Component* c = r.Get();
            // Components whose object is going away too go with it.
            if (!c || c->gameObject_->destroying_) continue;
            DestroyComponentNow(*c);
        }
        auto refs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& r : refs) {
            GameObject* g = r.Get();
            if (!g) continue;  // freed with a destroyed parent
            TearDownObject(*g);
        }
        // Freed in a second pass, so an OnDestroy can still reach the other objects of the same
        // batch.
        for (auto& r : refs) {
            GameObject* g = r.Get();
            if (g) FreeObject(*g);
        }
    }
}

void World::DestroyComponentNow(Component& c) {
    StopRoutinesOf(c);
    if (c.running_) {
        // Cleared before OnDisable, so a nested teardown of the same component does not call the
        // hook twice.
        c.running_ = false;
        UnregisterRunning(c);
        c.OnDisable();
    }
    if (c.awoken_ && !c.destroyedCalled_) {
        c.destroyedCalled_ = true;
        c.OnDestroy();
    }
    // The owner is fetched while c is still alive; after the erase below, c must not be touched.
    GameObject& owner = *c.gameObject_;
    auto& list = owner.components_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == &c) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));  // frees c
            owner.ForgetLookups();
            break;
        }
    }
}

// Children go before their parent, and within an object every OnDisable comes before the first
// OnDestroy. Repeating it is harmless: if a child is queued and then its parent, the child is
// visited twice, but running_ and destroyedCalled_ keep its hooks to one call.
void World::TearDownObject(GameObject& obj) {
    obj.destroying_ = true;
    for (Transform* child : obj.transform_.Children()) TearDownObject(child->GetGameObject());
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        StopRoutinesOf(*c);
        if (c->running_) {
            c->running_ = false;
            UnregisterRunning(*c);
            c->OnDisable();
        }
    }
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->awoken_ && !c->destroyedCalled_) {
            c->destroyedCalled_ = true;
            c->OnDestroy();
        }
    }
    obj.activeInHierarchy_ = false;
}

void World::FreeObject(GameObject& obj) {
    // Children first, then detach from the parent or the scene's roots, then delete.
    while (!obj.transform_.children_.empty()) FreeObject(obj.transform_.children_.back()->GetGameObject());
    if (Transform* p = obj.transform_.parent_) {
        std::erase(p->children_, &obj.transform_);
        obj.transform_.parent_ = nullptr;
    }
    Scene* scene = obj.scene_;
    if (!scene) return;
    std::erase(scene->roots_, &obj);
    auto& list = scene->objects_;
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i].get() == &obj) {
            // Ownership is taken out of the list before the erase, so the object's destructor runs
            // when the scene's list is already consistent.
            std::unique_ptr<GameObject> owned = std::move(list[i]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            owned.reset();
            return;
        }
    }
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    if (object->transform_.Parent()) {
        log_.Warning("DontDestroyOnLoad only works for root objects: " + object->Name());
        return;
    }
    Scene& survivors = scenes_->SurvivorScene();
    if (object->scene_ == &survivors) return;
    scenes_->MoveObjectTree(*object, survivors, true);
}

GameObject* World::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    scenes_->ForEachScene([&](Scene& s) {
        if (found) return;
        for (auto& o : s.Objects())
            if (o->ActiveInHierarchy() && !o->IsDestroying() && o->CompareTag(tag)) {
                found = o.get();
                return;
            }
    });
    return found;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    scenes_->ForEachScene([&](Scene& s) {
        for (auto& o : s.Objects())
            if (o->ActiveInHierarchy() && !o->IsDestroying() && o->CompareTag(tag)) out.push_back(o.get());
    });
    return out;
}

GameObject* World::Find(std::string_view path) {
    GameObject* found = nullptr;
    scenes_->ForEachScene([&](Scene& s) {
        if (found) return;
        // Each scene offers one candidate; if that one is inactive or being destroyed, the search
        // goes on to the next scene.
        GameObject* g = s.Find(path);
        if (g && g->ActiveInHierarchy() && !g->IsDestroying()) found = g;
    });
    return found;
}

void World::Quit() {
    if (quitting_) return;
    Scope scope(*this);
    // Collected as Refs first, because a quit hook may destroy objects and change the lists;
    // components freed meanwhile are skipped.
    std::vector<Ref<Component>> all;
    scenes_->ForEachScene([&](Scene& s) {
        for (auto& o : s.Objects())
            for (auto& c : o->Components())
                if (c->running_) all.emplace_back(c.get());
    });
    for (auto& r : all)
        if (Component* c = r.Get()) c->OnApplicationQuit();
    // Set after the hooks, so IsQuitting() is still false in OnApplicationQuit and true in onQuit.
    // Saving comes last to keep preferences changed by either.
    quitting_ = true;
    onQuit.Invoke();
    prefs_->Save();
}

}  // namespace engine
