// The built-in ads provider: the game's own house adverts, played on this machine with nothing
// fetched from anywhere. Each placement "loads" for a moment and reports ready; shown, it covers
// the screen with an animated panel and a countdown, and the skippable placement offers a skip
// control after a short wait. It reports started, then finished with the result (watched to the
// end, or skipped), and an error for a placement that is unknown or not ready.
#pragma once

#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/services/AdsService.h"

namespace engine {

class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
class World;

class HouseAdsService;

// The house adverts' frame: it drives the loading and the playing advert with unscaled time (a
// paused game still plays its advert) and holds the full-screen panel. It lives on an object of
// its own that survives scene loads.
class HouseAdvertPlayer : public Component {
public:
    void Update() override;
    void OnDestroy() override;

private:
    friend class HouseAdsService;
    HouseAdsService* service_ = nullptr;
};

class HouseAdsService final : public IAdsService {
public:
    struct Options {
        float loadSeconds = 0.5f;      // from initialising (or the end of the last showing) to ready
        float videoSeconds = 5.f;      // the skippable placement's length
        float rewardedSeconds = 6.f;   // the rewarded placement's length
        float skipAfterSeconds = 2.f;  // the skip control works from then on
    };

    static constexpr const char* kVideo = "video";
    static constexpr const char* kRewardedVideo = "rewardedVideo";

    HouseAdsService(World& world, Options options);
    explicit HouseAdsService(World& world) : HouseAdsService(world, Options{}) {}
    ~HouseAdsService() override;

    void SetListener(IAdsListener* listener) override { listener_ = listener; }
    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsReady() const override;
    bool IsReady(const std::string& placement) const override;
    void Show(const std::string& placement) override;

    // What is on the screen, for the game's tests and the screenshots.
    bool Showing() const { return !showing_.empty(); }
    const std::string& ShowingPlacement() const { return showing_; }
    float SecondsLeft() const;
    bool CanSkip() const;
    // The skip control's press: ends the skippable advert as skipped once it is allowed.
    bool Skip();
    GameObject* Panel() const { return canvas_.Get(); }

    // Advances loading and the playing advert by `seconds` (the player object calls it every
    // frame with the unscaled frame time).
    void Tick(float seconds);

private:
    friend class HouseAdvertPlayer;
    struct Placement {
        float length = 5.f;
        bool skippable = false;
        bool ready = false;
        float loadLeft = -1.f;  // < 0: not loading
    };
    void EnsurePlayer();
    void BuildPanel();
    void UpdatePanel();
    void Finish(AdResult result);
    void PlayerGone() { player_.Reset(); }

    World& world_;
    Options options_;
    IAdsListener* listener_ = nullptr;
    bool initialized_ = false;
    bool testMode_ = false;
    std::map<std::string, Placement> placements_;
    std::string showing_;
    float elapsed_ = 0.f;
    Ref<HouseAdvertPlayer> player_;  // owned by its object, which may go first (the world's end)
    Ref<GameObject> canvas_;
    Ref<RectTransform> card_;
    Ref<Image> cardImage_, progress_;
    Ref<Text> countdown_, testLabel_;
    Ref<Button> skip_;
    Ref<GameObject> crew_;
};

}  // namespace engine
