#include "rooms/navigation.h"

#include <string>

#include "shell/ads.h"

namespace tw::rooms {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr double kFadeMs = 100;
constexpr const char* kArrows[] = {"Right_btn", "Left_btn", "Up_btn", "Down_btn"};

void rightPressed(Engine& e, const PointerEvent&) { shell::ads(e).nav.Right_btnFun(); }
void leftPressed(Engine& e, const PointerEvent&) { shell::ads(e).nav.Left_btnFun(); }
void upPressed(Engine& e, const PointerEvent&) { shell::ads(e).nav.Up_btnFun(); }
void downPressed(Engine& e, const PointerEvent&) { shell::ads(e).nav.Down_btnFun(); }

constexpr platform::PointerHandler kArrowHandlers[] = {rightPressed, leftPressed, upPressed, downPressed};

// The fade cover never catches a press, even while it stays shown over a close-up.
void fadeCoverShown(Engine& e, ClipId self) {
    e.stop(self);
    e.setMouseEnabled(self, false);
    e.setMouseChildren(self, false);
}

}  // namespace

void registerNavigationBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "fade_cover", .actions = {{1, fadeCoverShown}, {12, platform::stopOnFrame}}, .minFrames = 12});
}

std::optional<int> sceneIndex(std::string_view label) {
    for (std::size_t i = 0; i < kScenes.size(); ++i) {
        if (kScenes[i].label == label) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::optional<int> SceneNavigation::currentScene() const {
    return sceneIndex(ads_.engine.currentLabel(ads_.root()));
}

void SceneNavigation::DisabledFunc() { ads_.engine.setMouseChildren(ads_.root(), false); }
void SceneNavigation::EnabledFunc() { ads_.engine.setMouseChildren(ads_.root(), true); }

void SceneNavigation::move(int step) {
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    const int target = *scene + step;
    if (target < 0 || target >= static_cast<int>(kScenes.size())) return;
    DisabledFunc();
    ads_.engine.setVisible(ads_.control("BlackTween"), true);
    const std::string label(kScenes[static_cast<std::size_t>(target)].label);
    ads_.engine.after(kFadeMs, [label](Engine& e) {
        shell::Ads& s = shell::ads(e);
        s.nav.EnabledFunc();
        e.gotoAndPlay(s.control("BlackTween"), 2);
        e.gotoAndStop(e.root(), label);
    });
}

void SceneNavigation::Right_btnFun() { move(+1); }
void SceneNavigation::Left_btnFun() { move(-1); }

void SceneNavigation::Down_btnFun() {
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    Engine& e = ads_.engine;
    ads_.myVar.setBool("mClipPressed", false);
    ads_.myVar.setNumber("mcClip", 0);
    ads_.myVar.flush();
    ads_.downPressed = false;
    BtnVisible_Fun();
    e.gotoAndStop(ads_.MClip, 1);
    if (const auto depth = e.fields(ads_.MClip).ind) e.setChildIndex(ads_.MClip, *depth);
    ads_.views.registerScene(*scene);
    BlackTweenFun();
}

void SceneNavigation::BlackTweenFun() {
    DisabledFunc();
    Engine& e = ads_.engine;
    const ClipId cover = ads_.control("BlackTween");
    e.setVisible(cover, true);
    e.gotoAndPlay(cover, 2);
    e.after(kFadeMs, [](Engine& en) {
        shell::Ads& s = shell::ads(en);
        s.nav.EnabledFunc();
        if (const auto frame = s.myVar.integer("cframe", 4, 8)) en.gotoAndStop(en.root(), *frame);
    });
}

void SceneNavigation::BtnVisible_Fun() {
    Engine& e = ads_.engine;
    for (const char* name : kArrows) e.setVisible(ads_.control(name), false);
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    bool show[4] = {false, false, false, false};  // right, left, up, down
    if (ads_.downPressed) {
        show[3] = true;
    } else {
        show[0] = *scene < static_cast<int>(kScenes.size()) - 1;
        show[1] = *scene > 0;
    }
    for (int i = 0; i < 4; ++i) {
        if (!show[i]) continue;
        const ClipId arrow = ads_.control(kArrows[i]);
        e.setVisible(arrow, true);
        e.listen(arrow, PointerEventType::Press, kArrowHandlers[i]);
    }
}

void SceneNavigation::connectArrows() {
    Engine& e = ads_.engine;
    for (int i = 0; i < 4; ++i) {
        const ClipId arrow = ads_.control(kArrows[i]);
        e.setHandCursor(arrow, true);
        e.listen(arrow, PointerEventType::Press, kArrowHandlers[i]);
    }
}

void SceneNavigation::sceneEntry(int frame) {
    Engine& e = ads_.engine;
    e.stop(ads_.root());
    const std::optional<int> scene = currentScene();
    if (!scene) return;
    ads_.myVar.setNumber("cframe", frame);
    ads_.myVar.flush();
    if (*scene == 0) {
        ads_.services.armRateButton(ads_.control("rateBtn"));
        e.setSystemPointerVisible(true);
        ads_.DragClip = false;
    }
    ads_.views.coomonfunscalls(*scene);
    BtnVisible_Fun();
    ads_.views.registerScene(*scene);
}

}  // namespace tw::rooms
