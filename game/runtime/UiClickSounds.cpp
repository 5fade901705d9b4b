#include "game/runtime/UiClickSounds.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace game {

void UiClickSounds::Update() {
    if (subscription_ != 0) return;
    // Is there a UI in this world yet? (It may be installed after the first scene.)
    ui_ = GetWorld().Registry().Get<engine::UiSystem>();
    if (ui_) subscription_ = ui_->OnControlClicked.Add([this] { Click(); });
}

void UiClickSounds::OnDisable() {
    if (ui_ && subscription_ != 0 && GetWorld().Registry().Get<engine::UiSystem>() == ui_)
        ui_->OnControlClicked.Remove(subscription_);
    subscription_ = 0;
    ui_ = nullptr;
}

void UiClickSounds::Click() {
    // A click that opens a dropdown and picks in it in one frame is one sound.
    const std::int64_t frame = GetWorld().Time().FrameCount();
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    auto* source = GetComponent<engine::AudioSource>();
    engine::AudioClipPtr clip = engine::ClipLibrary::Of(GetWorld()).Find(_clip);
    if (!source || !clip) return;
    ++clicks_;
    source->PlayOneShot(clip);
}

void RegisterUiClickSounds(engine::World& world) {
    world.Types().Register<UiClickSounds>("UiClickSounds").Field("_clip", &UiClickSounds::_clip);
}

}  // namespace game
