// Name tags and marks across machines: a tag shows over the others' bodies, never over the
// machine's own character, and never where the body is hidden: an invisible or hiding crewmate
// keeps its tag from the impostor while crewmates still see it, and a player who turned tags off
// sees none.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/network/NetworkManager.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/NetworkedPlayer.h"
#include "game/player/PlayerTag.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

using game::NetworkedPlayer;
using game::PlayerTag;

// The shipped tag's working parts, without its look.
const char* kTag = R"({"name": "PlayerTag",
    "components": [{"type": "Canvas"},
                   {"type": "PlayerTag", "_content": "Tag", "_mark": "Tag/Mark", "_label": "Tag/Name",
                    "_marks": ["Disc", "Square", "Triangle"], "_colorNames": ["Red", "Blue", "Green"]}],
    "children": [{"name": "Tag", "components": [{"type": "RectTransform"}],
                  "children": [{"name": "Mark", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                               {"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]})";

TEST(PlayerTags, ShowOnlyWhereTheBodyShowsAndNeverOverTheOwnCharacter) {
    ClusterOptions options;
    options.prepare = [](engine::World& w) { w.Templates().Register("PlayerTag", engine::Json::parse(kTag)); };
    Cluster cluster(options);
    Machine& ann = JoinPlayWithPlayers(cluster, "ann");  // crewmate 1, the host
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");  // impostor 2
    Machine& cid = JoinPlayWithPlayers(cluster, "cid");  // crewmate 3
    ASSERT_TRUE(cluster.RunUntil([&] {
        for (Machine* m : cluster.Machines())
            for (int id = 1; id <= 3; ++id)
                if (!PlayerOn(*m, id) || !PlayerOn(*m, id)->Avatar()) return false;
        return true;
    }));
    ASSERT_EQ(PlayerOn(bob, 2)->Type(), game::playerType::Imposter);
    std::map<Machine*, PlayerTag*> tags;  // crewmate 3's tag on every machine
    for (Machine* m : cluster.Machines())
        tags[m] = m->Do([&] { return PlayerTag::Attach(*PlayerOn(*m, 3), "PlayerTag"); });
    cluster.Run(0.2);
    auto allowedOn = [&](Machine& m) { return m.Do([&] { return tags[&m]->Allowed(); }); };
    EXPECT_TRUE(allowedOn(ann));
    EXPECT_TRUE(allowedOn(bob));
    EXPECT_FALSE(allowedOn(cid));  // its own character
    EXPECT_EQ(tags[&ann]->MarkShape(), std::vector<std::string>({"Disc", "Square", "Triangle"}).at(size_t(PlayerOn(ann, 3)->Color())));
    // The room nickname names a human.
    EXPECT_NE(tags[&ann]->LabelText().find("cid"), std::string::npos) << tags[&ann]->LabelText();

    // Invisible: the impostor loses the tag with the body, the crewmate keeps both.
    NetworkedPlayer* crew = PlayerOn(cid, 3);
    crew->SetAiControlled(true);
    for (Machine* m : cluster.Machines())
        PlayerOn(*m, 3)->InvisibleCooldownTimer().Clear();
    crew->PressInvisibleInput();
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(bob, 3)->IsInvisible() && PlayerOn(ann, 3)->IsInvisible(); }, 5));
    cluster.Run(0.1);
    EXPECT_FALSE(allowedOn(bob));
    EXPECT_FALSE(tags[&bob]->Shown());
    EXPECT_TRUE(allowedOn(ann));

    // Back from invisibility, then into a hiding spot: hidden from the impostor again.
    ASSERT_TRUE(cluster.RunUntil([&] { return !PlayerOn(bob, 3)->IsInvisible(); }, 15));
    EXPECT_TRUE(allowedOn(bob));
    for (Machine* m : cluster.Machines())
        m->Do([&] { PlayerOn(*m, 3)->RefreshHidenState(true); });
    cluster.Run(0.1);
    EXPECT_FALSE(allowedOn(bob));
    EXPECT_TRUE(allowedOn(ann));

    // A player who turned tags off sees none.
    ann.Do([&] { game::PlayerTagOptions::Of(*ann.world).SetShown(*ann.world, false); });
    EXPECT_FALSE(allowedOn(ann));
}

}  // namespace
}  // namespace crewfall::test
