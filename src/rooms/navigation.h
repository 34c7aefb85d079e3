// Scene navigation: the five scenes side by side on shell frames 4 to 8, the arrows that move
// between them behind the fade cover BlackTween, the down arrow that leaves a close-up, the input
// lock; the shell's scene entry (GameShell::sceneEntry) arms them on each arrival.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace tw::game {
struct Context;
}

namespace tw::rooms {

/// A scene of the shell; the views it holds are the view placements of its clip in content.
struct Scene {
    std::string_view label;    ///< the shell's label: "main", "f1" ...
    int frame;                 ///< the shell's frame, 4 to 8
    std::string_view clip;     ///< the scene clip: "Clip1" ...
};

/// The scenes from left to right; there is no wrap-around.
inline constexpr std::array<Scene, 5> kScenes{{
    {"main", 4, "Clip1"},
    {"f1", 5, "Clip2"},
    {"f2", 6, "Clip3"},
    {"f3", 7, "Clip4"},
    {"f4", 8, "Clip5"},
}};

/// The index of a scene in kScenes by its label, or nothing for any other screen.
std::optional<int> sceneIndex(std::string_view label);

class SceneNavigation {
public:
    explicit SceneNavigation(game::Context& context) : ctx_(context) {}

    /// The input lock: a single switch (one EnabledFunc ends any number of DisabledFunc).
    void DisabledFunc();
    void EnabledFunc();

    /// The fade cover: input locks and the cover shows; after 100 ms input unlocks and `then`
    /// runs. The cover plays out from frame 2 at once (`coverFirst`) or just before `then`.
    void fade(bool coverFirst, std::function<void(platform::Engine&)> then);

    void Right_btnFun();
    void Left_btnFun();
    void Up_btnFun() {}
    void Down_btnFun();
    /// Shows the arrows that fit the scene and whether a close-up is open, and subscribes them.
    void BtnVisible_Fun();
    /// The cover for leaving a close-up.
    void BlackTweenFun();

    /// The scene the shell shows, or nothing on another screen.
    std::optional<int> currentScene() const;
    /// Connects the arrows' press handlers.
    void connectArrows();
    /// The four arrows stop taking presses (the game's end); nothing connects them again but a
    /// later scene entry.
    void disconnectArrows();

private:
    void move(int step);
    game::Context& ctx_;
};

/// The behaviour of the fade cover.
void registerNavigationBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::rooms
