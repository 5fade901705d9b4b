/*
 * Keeps a world's clips by name and translates between clip pointers and the names stored in scene
 * JSON. The library sits in the world's registry and is created by the first call to Of. The
 * codecs resolve names there at the moment of reading, so a clip has to be added before the scene
 * that names it is read.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/World.h"

namespace engine {

ClipLibrary& ClipLibrary::Of(World& world) {
    if (auto* lib = world.Registry().Get<ClipLibrary>()) return *lib;
    return world.Registry().Emplace<ClipLibrary>();
}

void ClipLibrary::Add(AudioClipPtr clip) {
    // std::move is only a cast here, so clip->name is still readable as the key. A second clip of
    // the same name replaces the first.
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

void FieldCodec<AudioClipPtr>::Read(const Json& j, AudioClipPtr& value, LoadContext& ctx) {
    value = nullptr;
    if (j.is_null()) return;
    if (!j.is_string()) throw std::invalid_argument("expected a clip name");
    value = ClipLibrary::Of(ctx.world).Find(j.get<std::string>());
    // A wrong JSON type throws, but an unknown name only warns and leaves the field null.
    if (!value) ctx.Warn(ctx.where + ": no audio clip named '" + j.get<std::string>() + "'");
}

void FieldCodec<std::vector<AudioClipPtr>>::Read(const Json& j, std::vector<AudioClipPtr>& value,
                                                 LoadContext& ctx) {
    value.clear();
    if (!j.is_array()) throw std::invalid_argument("expected an array of clip names");
    for (const Json& item : j) {
        AudioClipPtr clip;
        FieldCodec<AudioClipPtr>::Read(item, clip, ctx);
        // Null and unknown entries are dropped, so ["Kill", null] yields one clip and later
        // indices shift down.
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
