// The headless backend: draws nothing, remembers the views it was handed (tests read them) and
// answers pixel reads with each view's clear colour, so screenshots keep their size and format.
// The draw items of each view are built and kept only after RecordItems(true): a headless game
// has no use for them.
#pragma once

#include <memory>

#include "engine/render/RenderBackend.h"

namespace engine {

class NullBackend final : public RenderBackend {
public:
    bool IsHeadless() const override { return true; }
    bool TakesItems() const override { return recordItems_; }
    void RecordItems(bool on) { recordItems_ = on; }
    std::string Describe() const override { return "null backend (headless)"; }
    void BeginFrame(int width, int height) override;
    void DrawView(const CameraView& view, const SceneLighting& lighting,
                  const std::vector<DrawItem>& items) override;
    void EndFrame() override {}
    bool BeginOffscreen(int width, int height) override;
    bool ReadOffscreen(std::vector<std::uint8_t>& rgba) override;
    bool ReadScreen(int width, int height, std::vector<std::uint8_t>& rgba) override;

    struct RecordedView {
        CameraView view;
        std::vector<DrawItem> items;
    };
    const std::vector<RecordedView>& Views() const { return views_; }

private:
    void Fill(int width, int height, std::vector<std::uint8_t>& rgba) const;
    std::vector<RecordedView> views_;
    Color clear_{0.f, 0.f, 0.f, 1.f};
    int offW_ = 0, offH_ = 0;
    bool recordItems_ = false;
};

// GlBackend.cpp: the OpenGL 3.3 backend for the window's current context; null with a reason
// when the context lacks what it needs.
std::unique_ptr<RenderBackend> MakeGlBackend(int msaaSamples, std::string& error);

}  // namespace engine
