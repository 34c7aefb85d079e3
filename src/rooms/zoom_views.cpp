#include "rooms/zoom_views.h"

#include <string>

#include "rooms/navigation.h"
#include "shell/ads.h"

namespace tw::rooms {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr double kFadeMs = 100;

template <int Scene>
void bgClick(Engine& e, const PointerEvent& ev) {
    shell::ads(e).views.open(Scene, ev.listener);
}

constexpr platform::PointerHandler kClickHandlers[] = {bgClick<0>, bgClick<1>, bgClick<2>, bgClick<3>, bgClick<4>};

std::string viewName(int view) { return "mv" + std::to_string(view); }

ClipId sceneClip(shell::Ads& s, int scene) {
    return s.control(kScenes[static_cast<std::size_t>(scene)].clip);
}

// An indicator shows frame 2 while its record flag is true; it looks only when shown.
template <const char* Flag>
void indicatorShown(Engine& e, ClipId self) {
    e.stop(self);
    if (shell::ads(e).myVar.isTrue(Flag)) e.gotoAndStop(self, 2);
}

constexpr char kOpen3[] = "open3";
constexpr char kPuzzDone[] = "PuzzDone";
constexpr char kDotDone[] = "DotDone";
constexpr char kPiece1Hitted[] = "piece1_hitted";

// Decorations: one lets presses through to what lies beneath, the other catches them.
void decorationPassesPresses(Engine& e, ClipId self) {
    e.stop(self);
    e.setMouseEnabled(self, false);
    e.setMouseChildren(self, false);
}

void decorationCatchesPresses(Engine& e, ClipId self) {
    e.stop(self);
    e.setMouseEnabled(self, true);
    e.setMouseChildren(self, true);
}

}  // namespace

void registerViewBehaviours(platform::BehaviourRegistry& r) {
    // Every view rests on whatever frame the shell moves it to.
    r.add({.name = "view", .actions = {{1, platform::stopOnFrame}, {2, platform::stopOnFrame}}, .minFrames = 2});
    r.add({.name = "indicator_open3", .actions = {{1, indicatorShown<kOpen3>}, {2, platform::stopOnFrame}}, .minFrames = 2});
    r.add({.name = "indicator_PuzzDone", .actions = {{1, indicatorShown<kPuzzDone>}, {2, platform::stopOnFrame}}, .minFrames = 2});
    r.add({.name = "indicator_DotDone", .actions = {{1, indicatorShown<kDotDone>}, {2, platform::stopOnFrame}}, .minFrames = 2});
    r.add({.name = "indicator_piece1_hitted", .actions = {{1, indicatorShown<kPiece1Hitted>}, {2, platform::stopOnFrame}},
           .minFrames = 2});
    r.add({.name = "decoration_passes", .actions = {{1, decorationPassesPresses}}});
    r.add({.name = "decoration_catches", .actions = {{1, decorationCatchesPresses}}});
}

platform::PointerHandler ZoomViews::clickHandler(int scene) {
    return scene >= 0 && scene < 5 ? kClickHandlers[scene] : nullptr;
}

std::optional<int> ZoomViews::recordedOpenView(int scene) const {
    const shell::MyVar& v = ads_.myVar;
    if (!v.isTrue("mClipPressed")) return std::nullopt;
    // mcClip holds the view's number as text while a close-up is open, the number 0 otherwise.
    const auto text = v.text("mcClip");
    if (!text || text->empty() || text->size() > 2) return std::nullopt;
    int view = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        view = view * 10 + (c - '0');
    }
    const Scene& s = kScenes[static_cast<std::size_t>(scene)];
    if (view < s.firstView || view > s.lastView) return std::nullopt;
    return view;
}

bool ZoomViews::gateOpen(int view) const {
    const shell::MyVar& v = ads_.myVar;
    if (view == 33) return v.isTrue("open4") && v.isTrue("open6");
    if (view == 34) return v.isTrue("open7") && v.isTrue("mirror1_hitted");
    return true;
}

void ZoomViews::registerScene(int scene) {
    Engine& e = ads_.engine;
    const Scene& s = kScenes[static_cast<std::size_t>(scene)];
    const ClipId clip = sceneClip(ads_, scene);
    const bool closeUpOpen = recordedOpenView(scene).has_value();
    if (closeUpOpen) {
        // The open close-up shows at once, on top, and nothing is made clickable.
        if (!e.fields(ads_.MClip).ind) e.fields(ads_.MClip).ind = e.childIndex(ads_.MClip);
        e.raiseToTop(ads_.MClip);
        e.gotoAndStop(ads_.MClip, 2);
    }
    for (ads_.num = s.firstView; ads_.num <= s.lastView; ++ads_.num) {
        const ClipId view = e.child(clip, viewName(ads_.num));
        e.setFocusExcluded(view, true);
        if (!closeUpOpen && e.currentFrame(view) == 1 && ads_.myVar.isFalse(viewName(ads_.num) + "Done") &&
                   gateOpen(ads_.num)) {
            e.fields(view).ind = e.childIndex(view);
            e.setHandCursor(view, true);
            e.listen(view, PointerEventType::Click, kClickHandlers[scene]);
        }
    }
}

void ZoomViews::open(int scene, ClipId view) {
    Engine& e = ads_.engine;
    ads_.MClip = view;
    e.unlisten(view, PointerEventType::Click, kClickHandlers[scene]);
    e.setHandCursor(view, false);
    e.raiseToTop(view);
    if (e.currentFrame(view) != 1) return;
    const std::string_view name = e.name(view);
    ads_.myVar.set("mcClip", std::string(name.substr(2)));
    ads_.myVar.setNumber("cframe", e.currentFrame(ads_.root()));
    ads_.myVar.setBool("mClipPressed", true);
    ads_.myVar.flush();
    ads_.downPressed = true;
    BlackTweenFun1();
}

void ZoomViews::BlackTweenFun1() {
    ads_.nav.DisabledFunc();
    ads_.engine.setVisible(ads_.control("BlackTween"), true);
    ads_.engine.after(kFadeMs, [](Engine& e) {
        shell::Ads& s = shell::ads(e);
        s.nav.EnabledFunc();
        e.gotoAndPlay(s.control("BlackTween"), 2);
        e.gotoAndStop(s.MClip, 2);
        s.nav.BtnVisible_Fun();
    });
}

void ZoomViews::coomonfunscalls(int scene) {
    Engine& e = ads_.engine;
    shell::MyVar& v = ads_.myVar;
    if (!ads_.once) {
        if (const auto open = recordedOpenView(scene)) {
            ads_.MClip = e.child(sceneClip(ads_, scene), viewName(*open));
            ads_.downPressed = true;
        }
        ads_.clock.start();
        if (!v.nextClicked) ads_.services.showAdBottomCenter();
        // The clock now runs for this scene; a stop by the application leaving the front in an
        // earlier run is over.
        if (v.isTrue("timedeactive")) {
            v.setBool("timedeactive", false);
            v.flush();
        }
        ads_.once = true;
        ads_.bar.restore();
        ads_.clock.restoreText();
    }

    e.setVisible(ads_.control("BlackTween"), false);
    e.setVisible(ads_.control("watch_vid"), false);
    e.setVisible(ads_.control("walkplay"), false);
    const ClipId walk = ads_.control("walk_btn");
    e.setHandCursor(walk, true);
    e.listen(walk, PointerEventType::Click, services::Services::walk_fun);

    // A pause in force shows as paused, so what the player sees matches what the clock does.
    const bool paused = v.isTrue("gametimePause");
    e.setVisible(ads_.control("pauseBg"), paused);
    const ClipId pause = ads_.control("pause_btn");
    e.gotoAndStop(pause, paused ? 2 : 1);
    const ClipId bar = ads_.control("pannals");
    e.setHandCursor(bar, true);
    e.setFocusExcluded(bar, true);
    ads_.nav.connectArrows();
    shell::armButton(e, pause, PointerEventType::Press, shell::GameClock::pausePressed);
    ads_.bar.inventrys();
}

}  // namespace tw::rooms
