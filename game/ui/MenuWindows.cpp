/*
 * Runs two modal windows: a message box with an OK and an optional cancel action, and the question
 * asked before leaving the game. Both register themselves in the world's registry on Awake, which
 * is how other code finds them through Instance, and both start hidden. The message box is a
 * single object kept across scene loads, and a second copy removes itself and forwards to the
 * first. ShowMessage stores the two callbacks, and Accept or Cancel hands the matching one to
 * Close, which clears both before running it. ExitButton merely opens the exit question, and
 * quitting happens in ConfirmExit.
 */
#include "game/ui/MenuWindows.h"

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

void MessagesManager::Register(World& world) {
    world.Types()
        .Register<MessagesManager>("MessagesManager")
        .Field("_messageContainer", &MessagesManager::_messageContainer)
        .Field("_messageText", &MessagesManager::_messageText)
        .Field("_okButton", &MessagesManager::_okButton)
        .Field("_cancelButton", &MessagesManager::_cancelButton)
        .Method("Accept", &MessagesManager::Accept)
        .Method("Cancel", &MessagesManager::Cancel);
}

MessagesManager* MessagesManager::Instance(World& world) {
    MessagesManager* m = world.Registry().Get<MessagesManager>();
    // An instance that is being destroyed counts as absent, so a new one waking up in the meantime
    // can take its place.
    return m && !m->IsDestroying() ? m : nullptr;
}

void MessagesManager::Awake() {
    World& world = GetWorld();
    if (MessagesManager* first = Instance(world); first && first != this) {
        // The flag is set before Destroy because OnDestroy and ShowMessage read it. Returning here
        // leaves the first instance registered and this copy without widgets or listeners.
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<MessagesManager>(this);
    // Detached from its parent first, so that the object is kept across scene loads by itself and
    // does not depend on a parent.
    GetTransform().SetParent(nullptr);
    world.DontDestroyOnLoad(&GetGameObject());
    if (!_messageContainer) Build();
    // Listeners are attached here for scene-made and code-made buttons alike. That is why Build
    // passes nullptr as the click action; an action there as well would run Accept or Cancel twice
    // per click.
    if (Button* ok = _okButton.Get()) ok->onClick.AddListener([this] { Accept(); });
    if (Button* cancel = _cancelButton.Get()) cancel->onClick.AddListener([this] { Cancel(); });
    if (GameObject* c = _messageContainer.Get()) c->SetActive(false);
}

// Fills the same four fields a scene would, so the rest of the class need not know where the
// widgets came from. OK is placed in the middle at first, and ShowMessage moves it when cancel is
// shown.
void MessagesManager::Build() {
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Message Canvas", 100);
    GameObject* container = MakeLayer(canvas->GetGameObject(), "Message", Color{0.f, 0.f, 0.f, 0.55f});
    Image* panel = CreatePanel(GetWorld(), *container, "Panel", Centered(0.f, 0.f, 640.f, 330.f));
    GameObject& p = panel->GetGameObject();
    Text* text = MakeText(p, "Text", "", At(Vector2{0.5f, 0.f}, 0.f, 24.f, 580.f, 190.f), 28.f);
    _messageText = Ref<Text>(text);
    _okButton = Ref<Button>(MakeButton(p, "OK", "OK", At(Vector2{0.5f, 1.f}, 0.f, -24.f, 220.f, 64.f), nullptr));
    _cancelButton =
        Ref<Button>(MakeButton(p, "Cancel", "Cancel", At(Vector2{0.f, 1.f}, 40.f, -24.f, 220.f, 64.f), nullptr));
    _messageContainer = Ref<GameObject>(container);
}

// A call while a message is already showing replaces its text and callbacks; the earlier callbacks
// are dropped without being run.
void MessagesManager::ShowMessage(const std::string& message, std::function<void()> onAccept,
                                  std::function<void()> onCancel) {
    if (duplicate_) {
        // A caller may still hold the copy that is on its way out, so its message goes to the
        // registered instance instead of being lost.
        if (MessagesManager* first = Instance(GetWorld()))
            first->ShowMessage(message, std::move(onAccept), std::move(onCancel));
        return;
    }
    // Read before the move below, because a moved-from std::function has no dependable state.
    const bool withCancel = static_cast<bool>(onCancel);
    _onAccept = std::move(onAccept);
    _onCancel = std::move(onCancel);
    if (Text* t = _messageText.Get()) t->SetText(message);
    if (Button* cancel = _cancelButton.Get()) {
        cancel->GetGameObject().SetActive(withCancel);
        // With two buttons OK moves right of cancel; alone it sits in the middle.
        if (Button* ok = _okButton.Get())
            ok->GetComponent<RectTransform>()->Place(Vector2{withCancel ? 1.f : 0.5f, 1.f},
                                                     Vector2{withCancel ? -40.f : 0.f, -24.f},
                                                     Vector2{220.f, 64.f});
    }
    if (GameObject* c = _messageContainer.Get()) c->SetActive(true);
}

// The callback comes last so that it can open the next message itself: if it ran earlier, the
// lines above would wipe the new callbacks and hide the new window. It is held by value, so
// clearing the fields does not destroy it.
void MessagesManager::Close(std::function<void()> callback) {
    _onAccept = nullptr;
    _onCancel = nullptr;
    if (GameObject* c = _messageContainer.Get()) c->SetActive(false);
    if (callback) callback();
}

// The stored action is moved out and the field cleared in Close, so a second click finds nothing
// left to run.
void MessagesManager::Accept() { Close(std::move(_onAccept)); }
void MessagesManager::Cancel() { Close(std::move(_onCancel)); }

bool MessagesManager::Showing() const {
    GameObject* c = _messageContainer.Get();
    return c && c->ActiveSelf();
}

std::string MessagesManager::Message() const {
    Text* t = _messageText.Get();
    // The text stays after closing, so this returns the last message even when Showing() is false.
    return t ? t->GetText() : std::string();
}

void MessagesManager::OnDestroy() {
    // A duplicate was never registered, so it has no entry of its own to clear.
    if (!duplicate_) GetWorld().Registry().Clear<MessagesManager>(this);
}

// ---- exit ----

void ExitConfirmationWindow::Register(World& world) {
    // Registers both exit types, so ExitButton needs no Register call of its own.
    world.Types()
        .Register<ExitConfirmationWindow>("ExitConfirmationWindow")
        .Field("_container", &ExitConfirmationWindow::_container)
        .Method("TryExit", &ExitConfirmationWindow::TryExit)
        .Method("CancelExit", &ExitConfirmationWindow::CancelExit)
        .Method("ConfirmExit", &ExitConfirmationWindow::ConfirmExit);
    world.Types().Register<ExitButton>("ExitButton").Method("Exit", &ExitButton::Exit);
}

ExitConfirmationWindow* ExitConfirmationWindow::Instance(World& world) {
    return world.Registry().Get<ExitConfirmationWindow>();
}

// Unlike the message box, this window makes no check for an earlier instance and does not ask to
// be kept across scene loads.
void ExitConfirmationWindow::Awake() {
    GetWorld().Registry().Set<ExitConfirmationWindow>(this);
    if (!_container) Build();
    if (GameObject* c = _container.Get()) c->SetActive(false);
}

// The buttons get their actions right here, since Awake attaches none. A scene that brings its own
// container has to bind its buttons to the registered CancelExit and ConfirmExit.
void ExitConfirmationWindow::Build() {
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Exit Canvas", 90);
    GameObject* container = MakeLayer(canvas->GetGameObject(), "Exit", Color{0.f, 0.f, 0.f, 0.55f});
    GameObject& p = CreatePanel(GetWorld(), *container, "Panel", Centered(0.f, 0.f, 560.f, 280.f))->GetGameObject();
    MakeText(p, "Question", "Leave the game?", At(Vector2{0.5f, 0.f}, 0.f, 40.f, 500.f, 90.f), 34.f, true);
    MakeButton(p, "Stay", "Stay", At(Vector2{0.f, 1.f}, 40.f, -30.f, 220.f, 64.f), [this] { CancelExit(); });
    MakeButton(p, "Exit", "Exit", At(Vector2{1.f, 1.f}, -40.f, -30.f, 220.f, 64.f), [this] { ConfirmExit(); });
    _container = Ref<GameObject>(container);
}

void ExitConfirmationWindow::TryExit() {
    if (GameObject* c = _container.Get()) c->SetActive(true);
}

void ExitConfirmationWindow::CancelExit() {
    if (GameObject* c = _container.Get()) c->SetActive(false);
}

// Asks the world to quit at once, whether or not the question is showing.
void ExitConfirmationWindow::ConfirmExit() { GetWorld().Quit(); }

bool ExitConfirmationWindow::Showing() const {
    // False as well when the container is missing or already destroyed.
    GameObject* c = _container.Get();
    return c && c->ActiveSelf();
}

void ExitConfirmationWindow::OnDestroy() { GetWorld().Registry().Clear<ExitConfirmationWindow>(this); }

void ExitButton::Exit() {
    // Looked up on each press; with no exit window registered the press does nothing, and the game
    // is not closed unasked.
    if (ExitConfirmationWindow* w = ExitConfirmationWindow::Instance(GetWorld())) w->TryExit();
}

}  // namespace game::ui
