// The clickable map item: handlers added before the kit has made the icon are hooked up once it
// exists, every handler runs on each click (with its argument), and an icon off the map hears none.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/minimap/MiniMap.h"
#include "engine/ui/Controls.h"
#include "game/player/ClickableMapItem.h"

namespace {

engine::WorldOptions Quiet() {
    engine::WorldOptions o;
    o.name = "clickable map";
    o.logLevel = engine::LogLevel::Off;
    return o;
}

TEST(ClickableMapItemTest, EveryHandlerRunsOnEachClickOnceTheIconExists) {
    engine::World world(Quiet());
    engine::World::Scope scope(world);
    game::ClickableMapItem::Register(world);
    world.CreateObject("Map")->AddComponent<engine::MiniMap>();
    engine::GameObject* station = world.CreateObject("Station");
    auto* item = station->AddComponent<game::ClickableMapItem>();
    std::vector<std::uint32_t> asked;
    // Added before the icon exists (the sabotage icons are set up the frame they are made), twice.
    item->AddClickEvent<std::uint32_t>([&](std::uint32_t id) { asked.push_back(id); }, 7u);
    item->AddClickEvent<std::uint32_t>([&](std::uint32_t id) { asked.push_back(id); }, 9u);
    EXPECT_EQ(item->Trigger(), nullptr);
    world.Frame(1.f / 30.f);
    ASSERT_NE(item->Trigger(), nullptr) << "the icon on the map carries the trigger";
    item->Trigger()->OnPointerClick();
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{7u, 9u}));
    EXPECT_EQ(item->Clicks(), 1);
    // Added once the icon exists: hooked at once.
    int late = 0;
    item->AddClickEvent([&] { ++late; });
    item->Trigger()->OnPointerClick();
    EXPECT_EQ(late, 1);
    EXPECT_EQ(asked.size(), 4u);

    // Far off the small map the icon is put away and hears no click.
    station->GetTransform().SetPosition(engine::Vector3{500.f, 0.f, 500.f});
    world.Frame(1.f / 30.f);
    item->Trigger()->OnPointerClick();
    EXPECT_EQ(late, 1);
}

}  // namespace
