// The app-wide message box (errors, lost connections, confirmations) and the exit confirmation
// window with its exit button. The first message box survives scene loads; a later copy (the main
// menu scene brings one each time) destroys itself.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class World;
class GameObject;
class Text;
class Button;
}  // namespace engine

namespace game::ui {

class MessagesManager : public engine::Component {
public:
    static void Register(engine::World& world);
    static MessagesManager* Instance(engine::World& world);

    engine::Ref<engine::GameObject> _messageContainer;
    engine::Ref<engine::Text> _messageText;
    engine::Ref<engine::Button> _okButton;
    engine::Ref<engine::Button> _cancelButton;

    void ShowMessage(const std::string& message) { ShowMessage(message, nullptr, nullptr); }
    void ShowMessage(const std::string& message, std::function<void()> onAccept) {
        ShowMessage(message, std::move(onAccept), nullptr);
    }
    // Shows the box with the text; the cancel button only when onCancel is given. A new message
    // replaces a shown one and its callbacks.
    void ShowMessage(const std::string& message, std::function<void()> onAccept, std::function<void()> onCancel);
    void Accept();
    void Cancel();
    bool Showing() const;
    std::string Message() const;

    void Awake() override;
    void OnDestroy() override;

private:
    void Build();
    void Close(std::function<void()> callback);
    std::function<void()> _onAccept;
    std::function<void()> _onCancel;
    bool duplicate_ = false;
};

class ExitConfirmationWindow : public engine::Component {
public:
    static void Register(engine::World& world);
    static ExitConfirmationWindow* Instance(engine::World& world);

    engine::Ref<engine::GameObject> _container;

    void TryExit();
    void CancelExit();
    // Quits the application.
    void ConfirmExit();
    bool Showing() const;

    void Awake() override;
    void OnDestroy() override;

private:
    void Build();
};

class ExitButton : public engine::Component {
public:
    void Exit();
};

}  // namespace game::ui
