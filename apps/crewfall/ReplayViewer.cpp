/*
 * Plays a recorded match back inside an engine world. The scene builder copies the level's look,
 * adds a camera and an object carrying the viewer, and the viewer then opens the recording whose
 * path was left in the world's registry. Each frame moves the camera, advances a playback clock
 * and applies the records that have come due, decoding them into server messages that create,
 * move, flatten or remove capsules. The viewer type, the scene and the path must be in place
 * before the scene opens, since the viewer reads the path when it starts.
 */
#include "apps/crewfall/ReplayViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/core/Json.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/network/KillArbitration.h"
#include "game/network/NetworkTypes.h"
#include "game/network/WireTypes.h"
#include "game/player/NetworkedPlayerState.h"
#include "game/settings/MainSettings.h"
#include "net/protocol/Limits.h"
#include "net/protocol/MessageCodec.h"
#include "net/protocol/ReplayReader.h"

namespace crewfall {

// Reads the recording as the playback reaches it, so the viewer holds one record, not the file.
struct RecordingStream {
    // Owned here and closed by the destructor, so a failed open needs no cleanup of its own. The
    // reader's callback keeps a copy of this pointer and must not be used after that.
    std::FILE* file = nullptr;
    std::unique_ptr<net::ReplayReader> reader;
    net::ReplayRecord next;
    // Says whether next holds a record still to be played. When it is false, error tells a plain
    // end (empty) from a fault (text).
    bool hasNext = false;
    std::string error;

    ~RecordingStream() {
        if (file) std::fclose(file);
    }
    bool Open(const std::string& path) {
        file = std::fopen(path.c_str(), "rb");
        if (!file) {
            error = "cannot open '" + path + "'";
            return false;
        }
        reader = std::make_unique<net::ReplayReader>(
            [f = file](std::span<std::uint8_t> out) { return std::fread(out.data(), 1, out.size(), f); });
        if (!reader->ReadHeader(error)) return false;
        // Loads the first record at once, because the viewer needs its time as the zero of
        // playback. True means only that the header was good: a recording without records still
        // opens, so callers must check hasNext too.
        Advance();
        return true;
    }
    void Advance() {
        hasNext = reader && reader->Read(next, error) == net::ReplayReader::Next::Record;
    }
};

namespace {
struct RecordingToView {
    std::string path;
};

// An object of a template keeps only its own keys: the scene's static look is written out in it.
engine::Json StaticObjectOf(const engine::Json& object) {
    // Component types that survive the copy. Anything not listed is dropped, so a new kind of
    // visible component has to be added here to show in a replay.
    static constexpr std::string_view kKept[] = {"MeshRenderer", "Light", "RenderSettings"};
    engine::Json out = engine::Json::object();
    for (const auto& [key, value] : object.items())
        if (key != "components" && key != "children" && key != "template") out[key] = value;
    if (const auto c = object.find("components"); c != object.end() && c->is_array()) {
        engine::Json kept = engine::Json::array();
        for (const engine::Json& component : *c) {
            if (!component.is_object()) continue;
            const std::string type = component.value("type", "");
            if (std::find(std::begin(kKept), std::end(kKept), type) != std::end(kKept)) kept.push_back(component);
        }
        // An object left with no components still stays in the tree with its other keys, such as
        // its position, so its children keep their parent.
        if (!kept.empty()) out["components"] = std::move(kept);
    }
    if (const auto c = object.find("children"); c != object.end() && c->is_array()) {
        engine::Json children = engine::Json::array();
        for (const engine::Json& child : *c)
            if (child.is_object()) children.push_back(StaticObjectOf(child));
        out["children"] = std::move(children);
    }
    return out;
}
}  // namespace

engine::Json StaticSceneOf(const engine::Json& scene) {
    // The objects array is there even when the source has none, so the caller can loop over it
    // without a check.
    engine::Json out = {{"name", scene.value("name", "")}, {"objects", engine::Json::array()}};
    if (const auto objects = scene.find("objects"); objects != scene.end() && objects->is_array())
        for (const engine::Json& object : *objects)
            if (object.is_object()) out["objects"].push_back(StaticObjectOf(object));
    return out;
}

void ReplayViewer::Register(engine::World& world) {
    world.Types().Register<ReplayViewer>("ReplayViewer");
    // Built when it opens, once the settings naming the play scene are read.
    world.Scenes().RegisterScene("ReplayView", [](engine::Scene& scene) { BuildScene(scene); });
}

void ReplayViewer::BuildScene(engine::Scene& scene) {
    engine::World& world = scene.GetWorld();
    const game::MainSettings* settings = game::MainSettings::Instance(world);
    const std::string level = settings && !settings->PlayScene().empty() ? settings->PlayScene() : "Station";
    if (std::shared_ptr<const engine::Json> definition = world.Scenes().Definition(level)) {
        // Held in a named value because the loop walks a reference into it; looping directly over
        // the function's result would leave that reference dangling.
        const engine::Json geometry = StaticSceneOf(*definition);
        for (const engine::Json& object : geometry["objects"]) world.InstantiateDefinition(object, &scene);
    } else {
        world.Logger().Warning("The replay plays on a bare floor: the level '" + level + "' could not be read");
        world.InstantiateDefinition(engine::Json::parse(R"({"name": "Floor", "scale": [80, 1, 80], "position": [0, -0.05, 0],
            "components": [{"type": "MeshRenderer", "_mesh": "Plane"}]})"), &scene);
        world.InstantiateDefinition(
            engine::Json::parse(R"({"name": "Sun", "rotation": [55, -35, 0], "components": [{"type": "Light"}]})"), &scene);
    }
    // The 35 degree pitch and zero yaw match the starting values of pitch_ and yaw_, so the first
    // camera update does not make the view jump.
    world.InstantiateDefinition(engine::Json::parse(R"({"name": "Main Camera", "tag": "MainCamera",
        "position": [0, 8, -12], "rotation": [35, 0, 0], "components": [{"type": "Camera"}]})"), &scene);
    world.InstantiateDefinition(engine::Json::parse(R"({"name": "Replay", "components": [{"type": "ReplayViewer"}]})"),
                                &scene);
}

// The viewer is created from a scene definition and takes no arguments, so the path travels
// through the world's registry.
void ReplayViewer::SetRecordingFile(engine::World& world, const std::string& path) {
    world.Registry().Emplace<RecordingToView>().path = path;
}

void ReplayViewer::Start() {
    // Apply hands this registry to the decoder, so it has to be filled before the first record is
    // played.
    game::RegisterGameWireTypes(types_);
    const auto* to = GetWorld().Registry().Get<RecordingToView>();
    auto stream = std::make_shared<RecordingStream>();
    // On any of these failures stream_ stays null, and Update then only moves the camera. The
    // error is empty when no path was set or the recording holds no records, and the warning then
    // leaves out the brackets.
    if (!to || !stream->Open(to->path) || !stream->hasNext) {
        GetWorld().Logger().Warning("Nothing to play back: no recording" +
                                    (stream->error.empty() ? std::string() : " (" + stream->error + ")"));
        return;
    }
    stream_ = std::move(stream);
    // Record times are taken relative to the first one. If it is at 12.5 and another at 14.0, that
    // other is applied once time_ reaches 1.5.
    firstAt_ = stream_->next.at;
}

void ReplayViewer::Update() {
    engine::World& world = GetWorld();
    const float dt = world.Time().DeltaTime();
    // Comes before the checks for a recording and for pause, so the camera can still fly in both
    // cases.
    MoveCamera(dt);
    if (!stream_) return;
    if (engine::Input::Of(world).GetKeyDown(engine::KeyCode::Space)) paused_ = !paused_;
    if (paused_) return;
    time_ += dt;
    // Applies every record that is due, in file order, so a long frame catches up in one go. The
    // clock stands still during a pause, so nothing piles up meanwhile.
    while (stream_->hasNext && stream_->next.at - firstAt_ <= time_) {
        Apply(stream_->next);
        ++next_;
        stream_->Advance();
        if (!stream_->hasNext && !stream_->error.empty()) {
            world.Logger().Warning("The recording stops here: " + stream_->error);
            stream_->error.clear();
        }
    }
}

// Finds the capsule of a player id, or makes one on first use. An entry whose object is gone is
// replaced by a fresh capsule under the same id.
engine::GameObject* ReplayViewer::CharacterFor(int id) {
    auto it = characters_.find(id);
    if (it != characters_.end() && it->second) return it->second.Get();
    engine::GameObject* go = GetWorld().CreateObject("P" + std::to_string(id));
    auto* body = go->AddComponent<engine::MeshRenderer>();
    body->SetMesh("Capsule");
    // Bots a little darker than humans; every id its own hue.
    float hue = std::fmod(id * 0.137f, 1.f);
    // Three sine waves about a third of a turn apart, scaled to stay within 0 and 1. Id 1 has hue
    // 0.137 and comes out near (0.88, 0.60, 0.02).
    engine::Color c{0.5f + 0.5f * std::sin(6.283f * hue), 0.5f + 0.5f * std::sin(6.283f * (hue + 0.33f)),
                    0.5f + 0.5f * std::sin(6.283f * (hue + 0.66f)), 1.f};
    if (id > 100) c *= engine::Color{0.7f, 0.7f, 0.7f, 1.f};
    // One material for each character, so greying a victim leaves the others' colours alone.
    auto material = std::make_shared<engine::Material>("P" + std::to_string(id));
    material->setColor(c);
    body->SetMaterial(material);
    characters_[id] = go;
    return go;
}

// Turns one record into changes of the scene. A message that does not decode, or is of a kind not
// handled below, is passed over and playback goes on.
void ReplayViewer::Apply(const net::ReplayRecord& record) {
    net::Limits limits = net::ClientReceiveLimits();
    net::ServerMessage message;
    if (net::DecodeServerMessage(record.message, {limits, &types_}, true, message) != net::DecodeError::None)
        return;
    // Creates the character if it is new, then sets it one unit above the recorded point.
    auto place = [&](int id, const engine::Vector3& at) {
        CharacterFor(id)->GetTransform().SetPosition(at + engine::Vector3{0.f, 1.f, 0.f});
    };
    if (const auto* created = std::get_if<net::InstantiatedMsg>(&message)) {
        const net::ObjectArray* data = created->data.value.TryGet<net::ObjectArray>();
        if (!data || data->size() < 3) return;
        // A true third element marks a bot, numbered in order of creation: the first gets 101, the
        // next 102. Others use their creator's id. These numbers must agree with the ids in later
        // events, or those events would create a second capsule.
        int id = (*data)[2].GetOr<bool>(false) ? ++lastBot_ : created->creator;
        // A destroy message names only the view, so this map is what leads back to the character.
        idOfView_[created->viewId] = id;
        place(id, {created->position.x, created->position.y, created->position.z});
    } else if (const auto* gone = std::get_if<net::DestroyedMsg>(&message)) {
        auto it = idOfView_.find(gone->viewId);
        if (it == idOfView_.end()) return;
        if (auto c = characters_.find(it->second); c != characters_.end() && c->second)
            GetWorld().Destroy(c->second.Get());
        characters_.erase(it->second);
        idOfView_.erase(it);
    } else if (const auto* event = std::get_if<net::EventMsg>(&message)) {
        const net::ObjectArray* a = event->payload.value.TryGet<net::ObjectArray>();
        using game::NetworkEvents;
        if (event->code == static_cast<std::uint8_t>(NetworkEvents::NetworkPlayerState) && a &&
            a->size() >= 4) {
            const net::ByteArray* current = (*a)[3].TryGet<net::ByteArray>();
            // A state that does not deserialize leaves the character where it was.
            auto state = current ? game::NetworkedPlayerState::Deserialize(*current) : std::nullopt;
            if (state) place((*a)[0].GetOr<std::uint8_t>(0), state->Position);
        } else if (event->code == static_cast<std::uint8_t>(NetworkEvents::BroadcastPlayerPosition) && a &&
                   a->size() >= 2) {
            if (const net::Vector3* p = (*a)[1].TryGet<net::Vector3>())
                place((*a)[0].GetOr<std::uint8_t>(0), {p->x, p->y, p->z});
        } else if (event->code == static_cast<std::uint8_t>(NetworkEvents::KillPlayerResponse)) {
            if (auto kill = game::KillResponse::FromPayload(event->payload.value)) {
                place(kill->killer, kill->killerPos);
                place(kill->target, kill->targetPos);
                engine::GameObject* victim = CharacterFor(kill->target);
                // Nothing here restores the scale or colour, so a victim stays flat and grey until
                // its object is destroyed.
                victim->GetTransform().SetLocalScale({1.4f, 0.2f, 1.4f});
                if (auto* body = victim->GetComponent<engine::MeshRenderer>())
                    if (auto material = body->GetMaterial()) material->setColor({0.3f, 0.3f, 0.3f, 1.f});
                GetWorld().Logger().Infof("Replay {:.2f} s: P{} killed P{}", time_, kill->killer,
                                          kill->target);
            }
        } else if (event->code == static_cast<std::uint8_t>(NetworkEvents::BroadcastEndGame)) {
            // Only 0 and 1 are cast to a player type; another value logs no winner.
            if (const std::uint8_t* w = event->payload.value.TryGet<std::uint8_t>(); w && *w <= 1)
                GetWorld().Logger().Infof("Replay {:.2f} s: Winners: {}", time_,
                                          game::PlayerTypeName(static_cast<game::playerType>(*w)));
            // Bots created after the end of a match are numbered from 101 again.
            lastBot_ = 100;
        }
    }
}

void ReplayViewer::MoveCamera(float dt) {
    engine::World& world = GetWorld();
    engine::Camera* camera = engine::Camera::Main(world);
    if (!camera) return;
    const engine::Input& input = engine::Input::Of(world);
    using engine::KeyCode;
    const float turn = 90.f * dt;
    // Each key reads as 0 or 1, so opposite keys cancel out. Scaling by dt gives 90 degrees a
    // second at any frame rate.
    yaw_ += (input.GetKey(KeyCode::RightArrow) - input.GetKey(KeyCode::LeftArrow)) * turn;
    pitch_ = std::clamp(pitch_ + (input.GetKey(KeyCode::DownArrow) - input.GetKey(KeyCode::UpArrow)) * turn,
                        -89.f, 89.f);
    engine::Transform& t = camera->GetTransform();
    t.SetEulerAngles({pitch_, yaw_, 0.f});
    const float speed = (input.GetKey(KeyCode::LeftShift) ? 30.f : 10.f) * dt;
    const float r = glm::radians(yaw_);
    // Built from yaw alone, so W keeps its height however far the camera is tilted. Yaw 0 gives
    // forward (0, 0, 1) and right (1, 0, 0); yaw 90 gives (1, 0, 0) and (0, 0, -1).
    const engine::Vector3 forward{std::sin(r), 0.f, std::cos(r)};
    const engine::Vector3 right{std::cos(r), 0.f, -std::sin(r)};
    engine::Vector3 move =
        forward * float(input.GetKey(KeyCode::W) - input.GetKey(KeyCode::S)) +
        right * float(input.GetKey(KeyCode::D) - input.GetKey(KeyCode::A)) +
        engine::Vector3{0.f, 1.f, 0.f} * float(input.GetKey(KeyCode::E) - input.GetKey(KeyCode::Q));
    t.SetPosition(t.Position() + move * speed);
}

}  // namespace crewfall
