#include "rooms/navigation.h"

#include <string>

#include "platform/engine/controls.h"
#include "shell/game_shell.h"

namespace tw::rooms {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr double kFadeMs = 100;
constexpr const char* kArrows[] = {"Right_btn", "Left_btn", "Up_btn", "Down_btn"};

void rightPressed(Engine& e, const PointerEvent&) { shell::gameShell(e).nav.Right_btnFun(); }
void leftPressed(Engine& e, const PointerEvent&) { shell::gameShell(e).nav.Left_btnFun(); }
void upPressed(Engine& e, const PointerEvent&) { shell::gameShell(e).nav.Up_btnFun(); }
void downPressed(Engine& e, const PointerEvent&) { shell::gameShell(e).nav.Down_btnFun(); }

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
    return sceneIndex(shell_.engine.currentLabel(shell_.root()));
}

void SceneNavigation::DisabledFunc() { shell_.engine.setInputLocked(true); }
void SceneNavigation::EnabledFunc() { shell_.engine.setInputLocked(false); }

void SceneNavigation::fade(bool coverFirst, std::function<void(Engine&)> then) {
    Engine& e = shell_.engine;
    DisabledFunc();
    const ClipId cover = shell_.control("BlackTween");
    e.setVisible(cover, true);
    if (coverFirst) e.gotoAndPlay(cover, "fade");
    e.after(kFadeMs, [coverFirst, then = std::move(then)](Engine& en) {
        shell::GameShell& s = shell::gameShell(en);
        s.nav.EnabledFunc();
        if (!coverFirst) en.gotoAndPlay(s.control("BlackTween"), "fade");
        then(en);
    });
}

void SceneNavigation::move(int step) {
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    const int target = *scene + step;
    if (target < 0 || target >= static_cast<int>(kScenes.size())) return;
    const std::string label(kScenes[static_cast<std::size_t>(target)].label);
    fade(false, [label](Engine& e) { e.gotoAndStop(e.root(), label); });
}

void SceneNavigation::Right_btnFun() { move(+1); }
void SceneNavigation::Left_btnFun() { move(-1); }

void SceneNavigation::Down_btnFun() {
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    shell_.myVar.setBool(shell::keys::mClipPressed, false);
    shell_.myVar.setNumber(shell::keys::mcClip, 0);
    shell_.myVar.flush();
    shell_.views.closeUp();
    BtnVisible_Fun();
    shell_.views.registerScene(*scene);
    BlackTweenFun();
}

void SceneNavigation::BlackTweenFun() {
    fade(true, [](Engine& en) {
        if (const auto frame = shell::gameShell(en).myVar.integer(shell::keys::cframe, 4, 8)) en.gotoAndStop(en.root(), *frame);
    });
}

void SceneNavigation::BtnVisible_Fun() {
    Engine& e = shell_.engine;
    for (const char* name : kArrows) e.setVisible(shell_.control(name), false);
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    bool show[4] = {false, false, false, false};  // right, left, up, down
    if (shell_.views.downPressed()) {
        show[3] = true;
    } else {
        show[0] = *scene < static_cast<int>(kScenes.size()) - 1;
        show[1] = *scene > 0;
    }
    for (int i = 0; i < 4; ++i) {
        if (!show[i]) continue;
        const ClipId arrow = shell_.control(kArrows[i]);
        e.setVisible(arrow, true);
        e.listen(arrow, PointerEventType::Press, kArrowHandlers[i]);
    }
}

void SceneNavigation::connectArrows() {
    for (int i = 0; i < 4; ++i) platform::armButton(shell_.engine, shell_.control(kArrows[i]), PointerEventType::Press, kArrowHandlers[i]);
}

void SceneNavigation::disconnectArrows() {
    for (int i = 0; i < 4; ++i) shell_.engine.unlisten(shell_.control(kArrows[i]), PointerEventType::Press, kArrowHandlers[i]);
}

void SceneNavigation::sceneEntry(int frame) {
    Engine& e = shell_.engine;
    e.stop(shell_.root());
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    shell_.myVar.setNumber(shell::keys::cframe, frame);
    shell_.myVar.flush();
    if (*scene == 0) {
        shell_.services.armRateButton(shell_.control("rateBtn"));
        e.setSystemPointerVisible(true);
        shell_.bar.DragClip = false;
    }
    shell_.views.coomonfunscalls(*scene);
    BtnVisible_Fun();
    shell_.views.registerScene(*scene);
}

}  // namespace tw::rooms
