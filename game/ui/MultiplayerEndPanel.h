// The end of an online match: the winning side, its best players ranked by score on the podium,
// both sides' best player, the coin reward (score × per score, capped) and the rematch: the host
// gets the button after a short delay; the others wait for the host and then count down the
// rematch time, after which the settings decide whether they follow into the lobby or leave.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/match/CampaignProviders.h"
#include "game/network/RoomSession.h"

namespace engine {
class World;
class GameObject;
class Text;
class Button;
class Image;
class Camera;
class Transform;
}  // namespace engine

namespace game {
class NetworkedPlayerBase;
class CharacterAvatar;
}

namespace game::ui {

class MultiplayerEndPanel : public engine::Component {
public:
    static void Register(engine::World& world);

    std::string _crewmatesTitle = "Crewmates wins";
    std::string _impostorsTitle = "Impostors wins";
    std::string _waitingHostMessage = "Waiting for host";
    float _allowRematchDelay = 3.f;
    int _podiumSpots = 3;
    // The stage template: "Spot 1", "Spot 2", ... (best first), "Best Crewmate", "Best Impostor"
    // and the camera that draws it into the panel's picture.
    std::string _podiumTemplate = "EndPodium";
    std::vector<engine::Ref<engine::Transform>> _playerSpots;
    engine::Ref<engine::Transform> _mvpCrewmatePosition, _mvpImpostorPosition;
    // The preview bodies posed on the stage, by player id (the two best players have their own).
    std::map<std::uint8_t, engine::Ref<CharacterAvatar>> _playerAvatars;
    engine::Ref<CharacterAvatar> _mvpCrewmateAvatar, _mvpImpostorAvatar;

    engine::Ref<engine::Text> _winnersText, _rewardText, _rematchCounter, _podiumText;
    engine::Ref<engine::Text> _mvpCrewmateScore, _mvpImpostorScore;
    engine::Ref<engine::Button> _rematchButton, _doubleRewardButton;
    engine::SceneEvent<> _onDoubleReward;

    int RewardPaid() const { return _reward; }
    // Pays the match reward into the coins and shows it.
    void PayReward(int reward);
    // The double-reward button: a rewarded video, and the reward paid again only when it was
    // watched to the end.
    void TriggerDoubleReward();
    void OnDoubleRewardVideo(IEndGameAds::VideoResult result);
    void Rematch();
    void Leave();
    void OnRematch(double timestamp);
    void OnHostMigrated();

    // The stage the podium stands on (far below the station, drawn by its own camera).
    engine::GameObject* Stage() const { return stage_.Get(); }
    engine::Camera* StageCamera() const { return stageCamera_.Get(); }

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The layer the stage and its bodies are on: only the stage camera draws it.
    static constexpr int kPodiumLayer = 21;

private:
    void Build();
    void BuildStage();
    // A preview body of the player posed on `spot` (raised by its avatar offset, turned as the
    // spot is); a dead player's in the ghost material.
    CharacterAvatar* Pose(NetworkedPlayerBase& player, engine::Transform& spot, bool ghostLook);
    // The label's place over the picture: just under the spot, as the stage camera sees it.
    void PlaceLabel(engine::Text& label, const engine::Transform& spot);
    void Reward();
    int _reward = 0;
    double _rematchRequestTime = 0.0;
    bool counting_ = false;
    float rematchDelay_ = 0.f;
    RoomSessionRef network_;
    engine::SubscriptionId rematchSub_ = 0, hostSub_ = 0;
    // The touch stick and buttons have nothing to steer here and sit under the reward line: put
    // away while the panel is up, back when it goes.
    engine::Ref<engine::Component> hiddenRig_;
    engine::Ref<engine::GameObject> stage_;
    engine::Ref<engine::Camera> stageCamera_;
    engine::Ref<engine::Image> picture_;
    engine::Ref<engine::GameObject> labels_;
    engine::Ref<engine::Text> crewCaption_, impostorCaption_;
};

}  // namespace game::ui
