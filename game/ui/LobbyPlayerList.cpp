/*
 * Lists the current room's players in a scroll view and passes the host's Kick and Ban presses to
 * the room session. Start builds the panel once, and only in a joined room's lobby. Update then
 * takes fresh rows from CurrentRows, compares them with rows_, and lets Show rebuild the lines
 * only on a difference, so UI objects are not recreated every frame.
 */
#include "game/ui/LobbyPlayerList.h"

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/ScrollWidgets.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/RoomSession.h"
#include "game/network/PlayerNickname.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

void LobbyPlayerList::Register(World& world) {
    world.Types()
        .Register<LobbyPlayerList>("LobbyPlayerList")
        .Method("Kick", &LobbyPlayerList::Kick)
        .Method("Ban", &LobbyPlayerList::Ban);
}

// Does nothing without a room session. Ban makes the same call with true as the second argument.
void LobbyPlayerList::Kick(std::int32_t number) {
    if (RoomSession* network = RoomSession::Of(GetWorld())) network->RemovePlayer(number, false);
}

void LobbyPlayerList::Ban(std::int32_t number) {
    if (RoomSession* network = RoomSession::Of(GetWorld())) network->RemovePlayer(number, true);
}

// Marks are appended in a fixed order, so a local host named Ann reads "Ann (you) host", each mark
// in its own colour.
std::string LobbyPlayerList::LineText(const Row& row) {
    std::string text = row.name;
    if (row.local) text += " <color=#9aa3b8ff>(you)</color>";
    if (row.host) text += " <color=#ffb02eff>host</color>";
    if (row.away) text += " <color=#ff7a6bff>reconnecting</color>";
    return text;
}

void LobbyPlayerList::Start() {
    // The lobby alone has a countdown: the match and the menus have no list of this kind.
    RoomSession* network = RoomSession::Of(GetWorld());
    // Tested before Build, so no canvas is created where the list has no place.
    if (!LobbyCountdown::Instance(GetWorld()) || !network || !network->InRoom()) {
        GetGameObject().SetActive(false);
        return;
    }
    Build();
    // Fills the list at once instead of leaving it empty until the next update.
    Update();
}

void LobbyPlayerList::Build() {
    World& world = GetWorld();
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Lobby Players Canvas", 31);
    // Under the minimap, clear of the ability bar and the action buttons below it.
    GameObject& panel = CreatePanel(world, canvas->GetGameObject(), "Lobby Players",
                                    At(Vector2{1.f, 0.f}, -20.f, 288.f, 280.f, 166.f))
                            ->GetGameObject();
    Text* caption = MakeText(panel, "Caption", "<b>Players</b>",
                             At(Vector2{0.f, 0.f}, 14.f, 6.f, 200.f, 30.f), 22.f, true);
    caption->_alignment = int(TextAnchor::MiddleLeft);
    list_ = Ref<ScrollRect>(
        CreateScrollView(world, panel, "Player List", At(Vector2{0.f, 0.f}, 8.f, 40.f, 264.f, 120.f), 4.f));
}

// Gives no rows without a session or a current room, which makes Show clear the list.
std::vector<LobbyPlayerList::Row> LobbyPlayerList::CurrentRows() const {
    std::vector<Row> rows;
    RoomSession* network = RoomSession::Of(GetWorld());
    const std::optional<RoomFacts> room = network ? network->CurrentRoom() : std::nullopt;
    if (!room) return rows;
    const bool hosting = network->IsHost();
    const std::int32_t host = network->HostNumber();
    for (const auto& [number, player] : room->players)
        rows.push_back(Row{number, ShownNickname(player.nickname, number), number == host,
                           player.isLocal, !player.active, hosting && !player.isLocal});
    return rows;
}

void LobbyPlayerList::Update() {
    std::vector<Row> rows = CurrentRows();
    // The second test covers lines and rows that disagree about being empty: if Show found no
    // content object, rows_ already equals the new rows, and the first test alone would not try
    // again.
    if (rows != rows_ || lines_.empty() != rows.empty()) Show(rows);
}

void LobbyPlayerList::Show(const std::vector<Row>& rows) {
    rows_ = rows;
    World& world = GetWorld();
    // Put away at once: the list's layout and its buttons are the new lines' from this frame on.
    for (Ref<GameObject>& line : lines_)
        if (GameObject* g = line.Get()) {
            g->SetActive(false);
            world.Destroy(g);
        }
    lines_.clear();
    ScrollRect* list = list_.Get();
    GameObject* content = list && list->_content ? &list->_content->GetGameObject() : nullptr;
    if (!content) return;
    for (const Row& row : rows_) {
        GameObject& line =
            CreatePanel(world, *content, "Player " + std::to_string(row.number),
                        At(Vector2{0.f}, 0.f, 0.f, 242.f, 30.f), Color{0.16f, 0.2f, 0.33f, 1.f})
                ->GetGameObject();
        // A removable line gives the name 116 units instead of 230: it runs from 8 to 124, where
        // Kick begins, with Ban from 184 to 240 of the line's 242.
        Text* name = MakeText(line, "Name", LineText(row),
                              At(Vector2{0.f, 0.5f}, 8.f, 0.f, row.removable ? 116.f : 230.f, 28.f), 18.f);
        name->_alignment = int(TextAnchor::MiddleLeft);
        if (row.removable) {
            // Copied because the button callbacks outlive this loop, and row refers into rows_,
            // which the next Show overwrites.
            const std::int32_t number = row.number;
            Button* kick = MakeButton(line, "Kick", "Kick", At(Vector2{1.f, 0.5f}, -62.f, 0.f, 56.f, 26.f),
                                      [this, number] { Kick(number); });
            Button* ban = MakeButton(line, "Ban", "Ban", At(Vector2{1.f, 0.5f}, -2.f, 0.f, 56.f, 26.f),
                                     [this, number] { Ban(number); });
            for (Button* b : {kick, ban})
                if (Text* label = ButtonLabel(*b)) label->_fontSize = 16.f;
        }
        // Kept so the next Show can find and destroy this line.
        lines_.push_back(Ref<GameObject>(&line));
    }
}

}  // namespace game::ui
