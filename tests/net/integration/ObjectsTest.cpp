// Network objects and RPCs: instantiation with data, ownership, room objects outliving their
// creator, buffered RPCs replayed in order and removed on request.
#include "Harness.h"

namespace net::test {
namespace {

TEST(NetworkObjects, InstantiateDestroyAndOwnership) {
    Harness h;
    RoomClient& host = h.Create("ann", "ALPHA");
    RoomClient& bob = h.Join("bob", "ALPHA");
    RoomClient& cid = h.Join("cid", "ALPHA");
    std::vector<NetworkObject> seenByCid;
    std::vector<int32_t> destroyedAtCid;
    cid.Callbacks().onInstantiate = [&](const NetworkObject& o) { seenByCid.push_back(o); };
    cid.Callbacks().onDestroy = [&](int32_t id) { destroyedAtCid.push_back(id); };

    ObjectArray data{Value(uint8_t{3}), Value(uint8_t{1}), Value(false)};
    int32_t player = bob.Instantiate("Player", {1, 2, 3}, {0, 0, 0, 1}, 0, data);
    int32_t bot = host.Instantiate("Player", {4, 5, 6}, {0, 0, 0, 1}, 0,
                                   {Value(uint8_t{1}), Value(uint8_t{0}), Value(true)}, true);
    EXPECT_EQ(bob.Instantiate("Bot", {}, {}, 0, {}, true), 0) << "only the host creates room objects";
    EXPECT_EQ(player, 2001);
    EXPECT_EQ(bot, 1'000'001'001);
    EXPECT_TRUE(bob.Objects().count(player)) << "the creator has its object at once";
    ASSERT_TRUE(h.RunUntil([&] { return seenByCid.size() == 2; }));
    EXPECT_EQ(seenByCid[0].templateName, "Player");
    EXPECT_EQ(seenByCid[0].data, data);
    EXPECT_EQ(seenByCid[0].position, (Vector3{1, 2, 3}));
    EXPECT_EQ(cid.OwnerOf(player), 2);
    EXPECT_EQ(cid.OwnerOf(bot), 1);
    EXPECT_TRUE(bob.IsMine(player));
    EXPECT_TRUE(host.IsMine(bot));
    EXPECT_TRUE(host.IsMine(5)) << "scene views belong to the host";

    // The creator leaves: its own objects go with it, the room object stays and passes to the new host.
    host.Disconnect();
    h.Run(0.2);
    EXPECT_TRUE(destroyedAtCid.empty());
    EXPECT_EQ(cid.OwnerOf(bot), 2);
    EXPECT_TRUE(bob.IsMine(bot));
    bob.Disconnect();
    ASSERT_TRUE(h.RunUntil([&] { return destroyedAtCid.size() == 1; }));
    EXPECT_EQ(destroyedAtCid[0], player);
    EXPECT_TRUE(cid.Objects().count(bot));
    EXPECT_TRUE(cid.IsMine(bot));

    // A late joiner still gets the room object, and the destroyed one not at all.
    std::vector<int32_t> late;
    RoomClient& dan = h.Online("dan");
    dan.Callbacks().onInstantiate = [&](const NetworkObject& o) { late.push_back(o.viewId); };
    dan.JoinRoom("ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return dan.InRoom(); }));
    h.Run(0.1);
    EXPECT_EQ(late, std::vector<int32_t>{bot});

    // Only the owner or the host destroys.
    ErrorCode refused{};
    dan.Callbacks().onError = [&](MsgType, ErrorCode code, const std::string&) { refused = code; };
    EXPECT_TRUE(dan.Destroy(bot));  // gone here at once, but the server refuses it
    h.Run(0.1);
    EXPECT_EQ(refused, ErrorCode::NotAllowed);
    EXPECT_TRUE(cid.Objects().count(bot));
    cid.Destroy(bot);
    ASSERT_TRUE(h.RunUntil([&] { return h.GetServer().LiveRooms() == 1 && cid.Objects().empty(); }));
}

TEST(Rpcs, TargetsBufferingAndRemoval) {
    Harness h;
    RoomClient& host = h.Create("ann", "ALPHA");
    RoomClient& bob = h.Join("bob", "ALPHA");
    int32_t view = bob.Instantiate("Player", {}, {}, 0, {});
    std::map<RoomClient*, std::vector<std::string>> calls;
    auto listen = [&](RoomClient& x) {
        x.Callbacks().onRpc = [&calls, &x](const ReceivedRpc& r) {
            calls[&x].push_back(r.method + ":" + std::to_string(r.sender));
        };
    };
    listen(host);
    listen(bob);
    h.Run(0.1);
    bob.Rpc(view, "RequestInvisibleAbilityServer", RpcTarget::MasterClient);
    bob.Rpc(view, "GhostState", RpcTarget::AllBuffered);
    bob.Flush();  // otherwise bob's calls wait for his next send tick
    h.Run(0.05);
    host.Rpc(7, "BroadcastTasks", RpcTarget::OthersBuffered, {Value(int32_t{99})});  // a scene view
    host.Rpc(7, "BroadcastSabotageCooldown", RpcTarget::AllBuffered, {Value(3.5f)});
    host.Rpc(view, "ResponseInvisibleAbilityClient", RpcTarget::All);
    h.Run(0.2);
    EXPECT_EQ(calls[&host],
              (std::vector<std::string>{"RequestInvisibleAbilityServer:2", "GhostState:2",
                                        "BroadcastSabotageCooldown:1", "ResponseInvisibleAbilityClient:1"}));
    EXPECT_EQ(calls[&bob],
              (std::vector<std::string>{"GhostState:2", "BroadcastTasks:1", "BroadcastSabotageCooldown:1",
                                        "ResponseInvisibleAbilityClient:1"}));

    // A late joiner replays the buffered calls in order, after the object they belong to.
    std::vector<std::string> replay;
    RoomClient& cid = h.Online("cid");
    cid.Callbacks().onInstantiate = [&](const NetworkObject& o) {
        replay.push_back("new " + std::to_string(o.viewId));
    };
    cid.Callbacks().onRpc = [&](const ReceivedRpc& r) { replay.push_back(r.method); };
    cid.JoinRoom("ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return cid.InRoom(); }));
    h.Run(0.1);
    EXPECT_EQ(replay, (std::vector<std::string>{"new 2001", "GhostState", "BroadcastTasks",
                                                "BroadcastSabotageCooldown"}));

    // Removal by method, then of a whole view; a non-host may not clear a scene view.
    std::vector<std::string> errors;
    bob.Callbacks().onError = [&](MsgType op, ErrorCode, const std::string& m) { errors.push_back(m); };
    bob.RemoveRpcs(7);
    host.RemoveRpcs(7, "BroadcastTasks");
    bob.RemoveRpcs(view);
    h.Run(0.1);
    EXPECT_EQ(errors.size(), 1u);
    std::vector<std::string> after;
    RoomClient& dan = h.Online("dan");
    dan.Callbacks().onRpc = [&](const ReceivedRpc& r) { after.push_back(r.method); };
    dan.JoinRoom("ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return dan.InRoom(); }));
    h.Run(0.1);
    EXPECT_EQ(after, std::vector<std::string>{"BroadcastSabotageCooldown"});
    EXPECT_NE(h.ServerLog().find("clears the calls of view 7"), std::string::npos);
}

}  // namespace
}  // namespace net::test
