// The lobby's list of the room's players, under the minimap: each human by the name the game
// shows on its tag (the room's nickname through ShownNickname), the host marked, the local player
// marked "you", a player whose link dropped marked as reconnecting. The host gets a Kick and a Ban
// button on every other player's line (the room service enforces both). Only in a joined room's
// lobby; elsewhere it puts itself away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class World;
class GameObject;
class ScrollRect;
}  // namespace engine

namespace game::ui {

class LobbyPlayerList : public engine::Component {
public:
    static void Register(engine::World& world);

    struct Row {
        std::int32_t number = 0;
        std::string name;  // as shown on the player's tag
        bool host = false;
        bool local = false;
        bool away = false;       // its connection dropped; the room holds its seat
        bool removable = false;  // the local player hosts and this is somebody else: Kick and Ban
        bool operator==(const Row&) const = default;
    };
    // The rows as the list shows them now, in player-number order.
    const std::vector<Row>& Rows() const { return rows_; }
    // The text of a row's line.
    static std::string LineText(const Row& row);
    // The host's buttons on a line: kicked may join again, banned may not for the room's life.
    void Kick(std::int32_t number);
    void Ban(std::int32_t number);

    void Start() override;
    void Update() override;

private:
    void Build();
    std::vector<Row> CurrentRows() const;
    void Show(const std::vector<Row>& rows);
    engine::Ref<engine::ScrollRect> list_;
    std::vector<engine::Ref<engine::GameObject>> lines_;
    std::vector<Row> rows_;
};

}  // namespace game::ui
