// Feeds the player's controls into a locomotion character every frame: the movement vector, the
// look delta as yaw (and as pitch for the camera controller), and ability keys. Disabling it
// leaves the character standing.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class CameraController;
class CharacterLocomotion;
class IInputSource;
class TypeRegistry;
void RegisterLocomotionTypes(TypeRegistry& types);

class CharacterInputHandler : public Component {
public:
    // The source to read; null falls back to the world registry's IInputSource.
    void SetInputSource(IInputSource* source) { source_ = source; }
    IInputSource* InputSource() const;
    CharacterLocomotion* Character() const;
    // Degrees of yaw and pitch per unit of look delta.
    float LookSensitivity() const { return lookSensitivity_; }
    void SetLookSensitivity(float sensitivity) { lookSensitivity_ = sensitivity; }
    void SetCamera(CameraController* camera);

    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    friend void RegisterLocomotionTypes(TypeRegistry& types);
    IInputSource* source_ = nullptr;
    float lookSensitivity_ = 1.f;
    bool abilityKeys_ = true;
    Ref<CharacterLocomotion> character_;
    Ref<CameraController> camera_;
    // The search for a camera controller: done when the world's controller count moves on from
    // `cameraEpoch_`, or when the one we held went away.
    unsigned cameraEpoch_ = ~0u;
    bool hadCamera_ = false;
    CameraController* Camera();
};

}  // namespace engine
