/*
 * Keeps sound clips whose samples may be made on first use, and shares them by name through one
 * library per world. The field codecs turn clip names in scenes into library entries, so clips
 * must be added before the objects that name them are loaded.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/World.h"

namespace engine {

// `frames_` reads the vector already moved into `samples_`, which relies on `samples_` being
// declared first.
AudioClip::AudioClip(std::string clipName, int rate, std::vector<std::int16_t> samples)
    : name(std::move(clipName)), sampleRate(rate), samples_(std::move(samples)), frames_(samples_.size()) {}

AudioClip::AudioClip(std::string clipName, int rate, size_t frames, std::function<std::vector<std::int16_t>()> make)
    : name(std::move(clipName)), sampleRate(rate), make_(std::move(make)), frames_(frames) {}

const std::vector<std::int16_t>& AudioClip::Samples() const {
    if (make_) {
        samples_ = make_();
        // A shorter result is padded with zeros, a longer one cut.
        samples_.resize(frames_);  // the length told before is the length kept
        // Dropping the maker is what makes Made() true and stops a second synthesis.
        make_ = nullptr;
    }
    return samples_;
}

ClipLibrary& ClipLibrary::Of(World& world) {
    if (auto* lib = world.Registry().Get<ClipLibrary>()) return *lib;
    return world.Registry().Emplace<ClipLibrary>();
}

void ClipLibrary::Add(AudioClipPtr clip) {
    // std::move is just a cast here, so the name is still readable for the key. A clip with a name
    // already present replaces the old one.
    if (clip) clips_[clip->name] = std::move(clip);
}

AudioClipPtr ClipLibrary::Find(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> out;
    for (auto& [name, clip] : clips_)
        out.push_back(name);
    return out;
}

// JSON null is a valid empty field; an unknown name warns and leaves null.
void FieldCodec<AudioClipPtr>::Read(const Json& j, AudioClipPtr& value, LoadContext& ctx) {
    value = nullptr;
    if (j.is_null()) return;
    if (!j.is_string()) throw std::invalid_argument("expected a clip name");
    value = ClipLibrary::Of(ctx.world).Find(j.get<std::string>());
    if (!value) ctx.Warn(ctx.where + ": no audio clip named '" + j.get<std::string>() + "'");
}

// Null and unknown entries are dropped, so later clips move up: ["A", null, "B"] loads as two
// clips.
void FieldCodec<std::vector<AudioClipPtr>>::Read(const Json& j, std::vector<AudioClipPtr>& value,
                                                 LoadContext& ctx) {
    value.clear();
    if (!j.is_array()) throw std::invalid_argument("expected an array of clip names");
    for (const Json& item : j) {
        AudioClipPtr clip;
        FieldCodec<AudioClipPtr>::Read(item, clip, ctx);
        if (clip) value.push_back(std::move(clip));
    }
}

Json FieldCodec<std::vector<AudioClipPtr>>::Write(const std::vector<AudioClipPtr>& value) {
    Json out = Json::array();
    for (auto& c : value)
        out.push_back(FieldCodec<AudioClipPtr>::Write(c));
    return out;
}

}  // namespace engine
