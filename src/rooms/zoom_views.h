// Zoom views: the views mv1..mv34 that content places in the five scene clips, which open into
// close-ups. Owns the view that is open (or was last opened), the hotspot registration that makes
// views clickable (Bg1_Fun..Bg5_Fun), opening and closing a close-up, and the open view restored
// at the first scene entry of a game.
//
// A view rests on "a1" (its spot in the scene) and "a2" (its close-up); a few views have further
// states of their own.
//
// Which views a scene holds is content: every placement of a view kind in a scene clip, named
// "mv" and its number. A view may take a gate, the record flags that must all be true before it
// opens ({ "gate": ["open4", "open6"] }). Load refuses a view placed outside a scene clip, one
// whose number another view has, and one whose view-done flag mv<N>Done the key table lacks.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace tw::game {
struct Context;
}

namespace tw::rooms {

class ZoomViews {
public:
    explicit ZoomViews(game::Context& context) : ctx_(context) {}

    /// The hotspot registration of scene index 0..4 (Bg1_Fun .. Bg5_Fun).
    void registerScene(int scene);
    void Bg1_Fun() { registerScene(0); }
    void Bg2_Fun() { registerScene(1); }
    void Bg3_Fun() { registerScene(2); }
    void Bg4_Fun() { registerScene(3); }
    void Bg5_Fun() { registerScene(4); }

    /// A view of the scene shown stops taking clicks at once: its hand cursor and its open handler
    /// go (a view marked done while another close-up of its scene is open). Any other view is
    /// left alone: the next registration of its scene passes it over.
    void retire(int view);
    /// Opens a clicked view of the scene shown.
    void open(platform::ClipId view);
    /// Returns the open view to its spot and to its depth among its siblings.
    void closeUp();
    /// The fade for opening a close-up.
    void BlackTweenFun1();
    /// The open view as the record has it, at the first scene entry of a game: a view recorded
    /// open in this scene is open again (a record that names none there is mended first).
    void restoreOpenView(int scene);

    /// A close-up is open.
    bool downPressed() const { return downPressed_; }
    /// A close-up that ends by itself (the clock's reward, the exit's end) says none is open.
    void setDownPressed(bool open) { downPressed_ = open; }
    /// The view whose close-up is open or was last opened (MClip).
    platform::ClipId openView() const { return MClip_; }
    /// The per-game reset: no view open.
    void reset();

    /// The view number the record says is open in that scene, or nothing.
    std::optional<int> recordedOpenView(int scene) const;
    /// Every flag of the view's gate is true (a view without a gate is always open).
    bool gateOpen(platform::ClipId view) const;
    /// The view numbers of a scene, in increasing order, as content places them.
    const std::vector<int>& sceneViews(int scene) const;

private:
    /// A record whose open close-up is not a view of the scene being entered names a view that
    /// cannot be shown: it is cleared, or every view of that view's scene would stay dead.
    void repairOpenView(int scene);

    game::Context& ctx_;
    platform::ClipId MClip_;
    bool downPressed_ = false;
    mutable std::array<std::optional<std::vector<int>>, 5> views_;  ///< sceneViews, read from content once
};

/// The kinds whose placements are views. viewKind() refuses (asserts) any other name.
inline constexpr std::array<std::string_view, 8> kViewKinds{"view",        "chest_view", "pair_view",
                                                            "screen_view", "light_view", "holder_view",
                                                            "clock_view",  "exit_view"};

/// A view kind's declaration with what every view has: its labels "a1" and "a2", the parameter
/// "gate" and the check of where it is placed.
/// A kind's own `check`, when it has one, runs after the checks of every view.
platform::BehaviourDef viewKind(platform::BehaviourDef def);

/// The view numbers a scene clip (index 0..4) places, in increasing order.
std::vector<int> viewsOf(const platform::ContentSet& content, int scene);

/// The behaviour of the views.
void registerViewBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::rooms
