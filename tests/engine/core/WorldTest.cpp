/*
 * Exercises a world and what it carries: the service registry, nested scopes that choose the
 * current world, random numbers, callbacks, preferences on disk and quitting. The Link chain makes
 * the order of destruction visible by letting each service look at its predecessor from its own
 * destructor. The preferences case opens its worlds one after another on the same folder, so
 * values can pass between them only through the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestComponents.h"

using namespace engine;

namespace {

struct Service {
    int value = 0;
};

TEST(WorldTest, TwoWorldsShareNothing) {
    World a(coretest::TempWorldOptions("a"));
    World b(coretest::TempWorldOptions("b"));
    a.Registry().Emplace<Service>().value = 1;
    EXPECT_EQ(b.Registry().Get<Service>(), nullptr);
    // Making worlds does not make one current; the scopes below do, and each puts back the one
    // before it.
    EXPECT_EQ(World::Current(), nullptr);
    {
        World::Scope s(a);
        EXPECT_EQ(World::Current(), &a);
        {
            World::Scope t(b);
            EXPECT_EQ(World::Current(), &b);
        }
        EXPECT_EQ(World::Current(), &a);
    }
    GameObject* obj = a.CreateObject("OnlyInA");
    EXPECT_EQ(b.Find("OnlyInA"), nullptr);
    EXPECT_EQ(a.Find("OnlyInA"), obj);

    // The registry forgets a registered object once it is freed.
    a.Registry().Set<GameObject>(obj);
    EXPECT_EQ(a.Registry().Get<GameObject>(), obj);
    // Frees the object now instead of at the end of a frame, so the next lookup can be checked
    // straight away.
    a.DestroyImmediate(obj);
    EXPECT_EQ(a.Registry().Get<GameObject>(), nullptr);
}

// Lookups are kept between changes: a miss, a replacement, a removal and a clear-out each show
// in the very next lookup.
TEST(WorldTest, TheRegistryAnswersEachChangeAtTheNextLookup) {
    Registry r;
    // This miss comes first on purpose: if it were kept past the Set below, the next lookup would
    // still give null.
    EXPECT_EQ(r.Get<Service>(), nullptr);
    Service first, second;
    r.Set(&first);
    EXPECT_EQ(r.Get<Service>(), &first) << "after a miss";
    r.Set(&second);
    EXPECT_EQ(r.Get<Service>(), &second) << "replaced";
    r.Clear<Service>(&first);
    EXPECT_EQ(r.Get<Service>(), &second) << "a clear naming another instance keeps it";
    r.Clear<Service>();
    EXPECT_EQ(r.Get<Service>(), nullptr) << "cleared";
    Service& owned = r.Emplace<Service>();
    EXPECT_EQ(r.Get<Service>(), &owned) << "made by the registry";
    r.ClearAll();
    EXPECT_EQ(r.Get<Service>(), nullptr) << "after a clear-out";
}

// Services in a chain, each still talking to the one added before it while it is freed.
struct Alive {
    bool alive = true;
    // Runs after ~Link, as a derived destructor goes first, so the flag drops once the link has
    // made its own check.
    virtual ~Alive() { alive = false; }
};
template <int I>
struct Link : Alive {
    Alive* previous = nullptr;
    int* broken = nullptr;
    ~Link() override {
        if (previous && !previous->alive) ++*broken;
    }
};
template <int I>
Alive* AddLink(Registry& r, Alive* previous, int* broken) {
    // Each number makes a distinct type and so an entry of its own in the registry.
    auto& link = r.Emplace<Link<I>>();
    link.previous = previous;
    link.broken = broken;
    return &link;
}

TEST(WorldTest, TheRegistryFreesItsServicesNewestFirst) {
    // Lives outside the block because the links count into it while the registry is being
    // destroyed.
    int broken = 0;
    {
        Registry r;
        // Enough types that the map's own order cannot happen to be right.
        Alive* p = AddLink<0>(r, nullptr, &broken);
        p = AddLink<1>(r, p, &broken);
        p = AddLink<2>(r, p, &broken);
        p = AddLink<3>(r, p, &broken);
        p = AddLink<4>(r, p, &broken);
        p = AddLink<5>(r, p, &broken);
        p = AddLink<6>(r, p, &broken);
        p = AddLink<7>(r, p, &broken);
        r.Set<Service>(nullptr);
        r.Emplace<Service>();
        r.Clear<Service>();  // a cleared owned entry goes at once, out of turn
    }
    EXPECT_EQ(broken, 0);
}

TEST(WorldTest, RandomRangesAndSeeds) {
    Random r(7), same(7);
    for (int i = 0; i < 1000; ++i) {
        // The whole-number range leaves out its upper end and gives 1, 2 or 3; the float range
        // below may reach 2.
        int v = r.Range(1, 4);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 4);
        float f = r.Range(-2.f, 2.f);
        ASSERT_GE(f, -2.f);
        ASSERT_LE(f, 2.f);
        // The twin makes the same calls in the same order, so both generators stand at the same
        // point when NextUInt compares them.
        same.Range(1, 4);
        same.Range(-2.f, 2.f);
    }
    EXPECT_EQ(r.NextUInt(), same.NextUInt());
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
}

TEST(WorldTest, CallbacksToleranceChangesWhileRaised) {
    Callback<int> cb;
    std::vector<int> seen;
    SubscriptionId second = 0;
    cb.Add([&](int v) {
        seen.push_back(v);
        cb.Remove(second);  // removes the next listener before its turn
        cb.Add([&](int w) { seen.push_back(w * 100); });
    });
    // The first listener captured this id by reference, so it sees the value assigned here when it
    // runs.
    second = cb.Add([&](int v) { seen.push_back(-v); });
    cb.Invoke(1);
    // Invoke(1) records 1, skips the removed listener that would add -1, then reaches the one
    // added during the call, which records 1 * 100.
    EXPECT_EQ(seen, (std::vector<int>{1, 100}));
}

TEST(WorldTest, PreferencesPersistAtomicallyAndSurviveACorruptFile) {
    auto opts = coretest::TempWorldOptions("prefs");
    {
        World w(opts);
        w.Prefs().SetInt("_FPS__", 60);
        w.Prefs().SetFloat("MusicVolume", -10.5f);
        w.Prefs().SetString("PreferedNetworkRegion2", "eu");
        EXPECT_TRUE(w.Prefs().Save());
    }
    {
        World w(opts);
        EXPECT_EQ(w.Prefs().GetInt("_FPS__"), 60);
        EXPECT_FLOAT_EQ(w.Prefs().GetFloat("MusicVolume"), -10.5f);
        EXPECT_EQ(w.Prefs().GetString("PreferedNetworkRegion2"), "eu");
        EXPECT_EQ(w.Prefs().GetInt("MusicVolume", 3), 3) << "a value of another type reads as the default";
        for (const auto& entry : std::filesystem::directory_iterator(opts.configDir))
            EXPECT_EQ(entry.path().filename(), "preferences.json") << "no temporary file is left";
    }
    std::string path = opts.configDir + "/preferences.json";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // next world reads it.
    std::ofstream(path) << "{not json";
    World w(opts);
    EXPECT_FALSE(w.Prefs().HasKey("_FPS__"));
    EXPECT_TRUE(std::filesystem::exists(path + ".bad")) << "the damaged file is kept aside, not lost";
}

TEST(WorldTest, QuitCallsEveryRunningComponentOnce) {
    World w(coretest::TempWorldOptions("quit"));
    World::Scope s(w);
    struct Quitter : Component {
        int* calls;
        void OnApplicationQuit() override { ++*calls; }
    };
    int calls = 0;
    // The pointer has no initial value, so it must be set before Quit reaches the component.
    w.CreateObject("Q")->AddComponent<Quitter>()->calls = &calls;
    int quitEvents = 0;
    w.onQuit.Add([&] { ++quitEvents; });
    w.Quit();
    // The second call must change nothing: both counters stay at 1.
    w.Quit();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(quitEvents, 1);
    EXPECT_TRUE(w.IsQuitting());
}

}  // namespace
