/*
 * Moves the shell between its scenes and out of close-ups by changing the root clip's frame behind
 * a short fade. The current scene is not stored but read from the root's label each time, so on
 * any other screen a move does nothing. An arrow press reaches a plain handler, which finds the
 * game context through the engine and calls the matching SceneNavigation method; a move that is
 * allowed ends in fade, which locks input and changes the frame from a timer. Leaving a close-up
 * also involves the saved record and ZoomViews, in a fixed order.
 */
#include "rooms/navigation.h"

#include <string>

#include "game/context.h"
#include "platform/engine/controls.h"
#include "rooms/zoom_views.h"

namespace tw::rooms {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr double kFadeMs = 100;
// kArrowHandlers and the show array in BtnVisible_Fun are read with the same index, so the three
// orders must change together.
constexpr const char* kArrows[] = {"Right_btn", "Left_btn", "Up_btn", "Down_btn"};

void rightPressed(Engine& e, const PointerEvent&) { game::context(e).nav.Right_btnFun(); }
void leftPressed(Engine& e, const PointerEvent&) { game::context(e).nav.Left_btnFun(); }
void upPressed(Engine& e, const PointerEvent&) { game::context(e).nav.Up_btnFun(); }
void downPressed(Engine& e, const PointerEvent&) { game::context(e).nav.Down_btnFun(); }

constexpr platform::PointerHandler kArrowHandlers[] = {rightPressed, leftPressed, upPressed, downPressed};

// The fade cover is part of the picture only, even while it stays shown over a close-up.
void fadeCoverShown(Engine& e, ClipId self) { platform::passPresses(e, self); }

}  // namespace

void registerNavigationBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "fade_cover", .actions = {{"shown", fadeCoverShown}}, .labels = {"fade"}});
}

std::optional<int> sceneIndex(std::string_view label) {
    for (std::size_t i = 0; i < kScenes.size(); ++i) {
        if (kScenes[i].label == label) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::optional<int> SceneNavigation::currentScene() const {
    return sceneIndex(ctx_.engine.currentLabel(ctx_.root()));
}

void SceneNavigation::DisabledFunc() { ctx_.engine.setInputLocked(true); }
void SceneNavigation::EnabledFunc() { ctx_.engine.setInputLocked(false); }

void SceneNavigation::fade(bool coverFirst, std::function<void(Engine&)> then) {
    Engine& e = ctx_.engine;
    DisabledFunc();
    const ClipId cover = ctx_.control("BlackTween");
    e.setVisible(cover, true);
    if (coverFirst) e.gotoAndPlay(cover, "fade");
    e.after(kFadeMs, [coverFirst, then = std::move(then)](Engine& en) {
        game::Context& s = game::context(en);
        // Unlocked before `then` runs: the lock is one switch, so unlocking afterwards would undo
        // a lock that `then` had set.
        s.nav.EnabledFunc();
        if (!coverFirst) en.gotoAndPlay(s.control("BlackTween"), "fade");
        then(en);
    });
}

void SceneNavigation::move(int step) {
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    const int target = *scene + step;
    // Left from "main" gives -1 and right from "f4" gives 4 + 1 = 5, the size of kScenes; both
    // return before the fade, so input is not locked for a move that goes nowhere.
    if (target < 0 || target >= static_cast<int>(kScenes.size())) return;
    const std::string label(kScenes[static_cast<std::size_t>(target)].label);
    fade(false, [label](Engine& e) { e.gotoAndStop(e.root(), label); });
}

void SceneNavigation::Right_btnFun() { move(+1); }
void SceneNavigation::Left_btnFun() { move(-1); }

void SceneNavigation::Down_btnFun() {
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    // The record is cleared first because registerScene reads it: still set, it would show the
    // close-up again and arm no view. closeUp must also come before BtnVisible_Fun, which reads
    // downPressed, and before registerScene, which arms a view only on "a1".
    ctx_.myVar.setBool(game::keys::mClipPressed, false);
    ctx_.myVar.setNumber(game::keys::mcClip, 0);
    ctx_.myVar.flush();
    ctx_.views.closeUp();
    BtnVisible_Fun();
    ctx_.views.registerScene(*scene);
    BlackTweenFun();
}

void SceneNavigation::BlackTweenFun() {
    fade(true, [](Engine& en) {
        // ZoomViews::open stored this frame when the close-up opened; with no usable value the
        // root stays where it is.
        if (const auto frame = game::context(en).myVar.integer(game::keys::cframe, 4, 8)) en.gotoAndStop(en.root(), *frame);
    });
}

void SceneNavigation::BtnVisible_Fun() {
    Engine& e = ctx_.engine;
    for (const char* name : kArrows) e.setVisible(ctx_.control(name), false);
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    bool show[4] = {false, false, false, false};  // right, left, up, down
    if (ctx_.views.downPressed()) {
        show[3] = true;
    } else {
        // In "main" (index 0) only the right arrow shows, in "f4" (index 4, and 4 < 4 is false)
        // only the left one.
        show[0] = *scene < static_cast<int>(kScenes.size()) - 1;
        show[1] = *scene > 0;
    }
    for (int i = 0; i < 4; ++i) {
        if (!show[i]) continue;
        const ClipId arrow = ctx_.control(kArrows[i]);
        e.setVisible(arrow, true);
        e.listen(arrow, PointerEventType::Press, kArrowHandlers[i]);
    }
}

void SceneNavigation::connectArrows() {
    for (int i = 0; i < 4; ++i) platform::armButton(ctx_.engine, ctx_.control(kArrows[i]), PointerEventType::Press, kArrowHandlers[i]);
}

void SceneNavigation::disconnectArrows() {
    for (int i = 0; i < 4; ++i) ctx_.engine.unlisten(ctx_.control(kArrows[i]), PointerEventType::Press, kArrowHandlers[i]);
}

}  // namespace tw::rooms
