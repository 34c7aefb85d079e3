// Zoom views: the 34 views mv1..mv34 in the five scene clips, which open into close-ups. Owns the
// hotspot registration that makes views clickable (Bg1_Fun..Bg5_Fun), opening a close-up
// (bg1_fun..bg5_fun), the scene entry's restoring work (coomonfunscalls), and the view-side clips
// that follow the record: the indicator clips and the two decorative clips.
#pragma once

#include <optional>

#include "platform/behaviour.h"
#include "platform/engine.h"

namespace tw::shell {
class Ads;
}

namespace tw::rooms {

class ZoomViews {
public:
    explicit ZoomViews(shell::Ads& ads) : ads_(ads) {}

    /// The hotspot registration of scene index 0..4 (Bg1_Fun .. Bg5_Fun).
    void registerScene(int scene);
    void Bg1_Fun() { registerScene(0); }
    void Bg2_Fun() { registerScene(1); }
    void Bg3_Fun() { registerScene(2); }
    void Bg4_Fun() { registerScene(3); }
    void Bg5_Fun() { registerScene(4); }

    /// Opens the clicked view of scene index 0..4.
    void open(int scene, platform::ClipId view);
    /// The fade for opening a close-up.
    void BlackTweenFun1();
    /// The scene entry's restoring work: once per game, then every entry.
    void coomonfunscalls(int scene);

    /// The view number the record says is open in that scene, or nothing.
    std::optional<int> recordedOpenView(int scene) const;
    /// The view's gate is open (mv33 and mv34 have one; the others none).
    bool gateOpen(int view) const;
    /// The click handler of scene index 0..4 (bg1_fun .. bg5_fun).
    static platform::PointerHandler clickHandler(int scene);

private:
    shell::Ads& ads_;
};

/// The behaviours of views, indicators and the decorative clips.
void registerViewBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::rooms
