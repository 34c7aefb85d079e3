#include "rooms/zoom_views.h"

#include <string>

#include "platform/controls.h"
#include "rooms/navigation.h"
#include "shell/ads.h"

namespace tw::rooms {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

/// What a view keeps while it exists: its depth among its siblings before it was raised.
struct ViewState {
    std::optional<int> depth;
};

// bg1_fun .. bg5_fun: one handler, for the scene shown.
void viewClicked(Engine& e, const PointerEvent& ev) { shell::ads(e).views.open(ev.listener); }

std::string viewName(int view) { return "mv" + std::to_string(view); }

ClipId sceneClip(shell::Ads& s, int scene) { return s.control(kScenes[static_cast<std::size_t>(scene)].clip); }

void rememberDepth(Engine& e, ClipId view) {
    if (ViewState* st = e.state<ViewState>(view); st && !st->depth) st->depth = e.childIndex(view);
}

}  // namespace

void registerViewBehaviours(platform::BehaviourRegistry& r) {
    // A view rests on its spot and its close-up (content's "rest"); the shell moves it.
    r.add({.name = "view", .labels = {"a1", "a2"}});
}

void ZoomViews::reset() {
    MClip_ = {};
    downPressed_ = false;
}

std::optional<int> ZoomViews::recordedOpenView(int scene) const {
    const shell::MyVar& v = ads_.myVar;
    if (!v.isTrue(shell::keys::mClipPressed)) return std::nullopt;
    // mcClip holds the view's number as text while a close-up is open, the number 0 otherwise.
    const auto text = v.text(shell::keys::mcClip);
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
    if (view == 33) return v.isTrue(shell::keys::open(4)) && v.isTrue(shell::keys::open(6));
    if (view == 34) return v.isTrue(shell::keys::open(7)) && v.isTrue(shell::keys::mirror1_hitted);
    return true;
}

void ZoomViews::registerScene(int scene) {
    Engine& e = ads_.engine;
    const Scene& s = kScenes[static_cast<std::size_t>(scene)];
    const ClipId clip = sceneClip(ads_, scene);
    const bool closeUpOpen = recordedOpenView(scene).has_value();
    if (closeUpOpen) {
        // The open close-up shows at once, on top, and nothing is made clickable.
        rememberDepth(e, MClip_);
        e.raiseToTop(MClip_);
        e.gotoAndStop(MClip_, "a2");
    }
    for (int n = s.firstView; n <= s.lastView; ++n) {
        const ClipId view = e.child(clip, viewName(n));
        e.setFocusExcluded(view, true);
        if (!closeUpOpen && e.currentLabel(view) == "a1" && ads_.myVar.isFalse(shell::keys::viewDone(n)) &&
            gateOpen(n)) {
            if (ViewState* st = e.state<ViewState>(view)) st->depth = e.childIndex(view);
            platform::armButton(e, view, PointerEventType::Click, viewClicked);
        }
    }
}

void ZoomViews::open(ClipId view) {
    Engine& e = ads_.engine;
    const std::optional<int> scene = ads_.nav.currentScene();
    if (!scene) return;
    MClip_ = view;
    platform::disarmButton(e, view, PointerEventType::Click, viewClicked);
    e.raiseToTop(view);
    if (e.currentLabel(view) != "a1") return;
    const std::string_view name = e.name(view);
    ads_.myVar.set(shell::keys::mcClip, std::string(name.substr(2)));
    ads_.myVar.setNumber(shell::keys::cframe, e.currentFrame(ads_.root()));
    ads_.myVar.setBool(shell::keys::mClipPressed, true);
    ads_.myVar.flush();
    downPressed_ = true;
    BlackTweenFun1();
}

void ZoomViews::closeUp() {
    Engine& e = ads_.engine;
    downPressed_ = false;
    e.gotoAndStop(MClip_, "a1");
    if (const ViewState* st = e.state<ViewState>(MClip_); st && st->depth) e.setChildIndex(MClip_, *st->depth);
}

void ZoomViews::BlackTweenFun1() {
    ads_.nav.fade(false, [](Engine& e) {
        shell::Ads& s = shell::ads(e);
        e.gotoAndStop(s.views.openView(), "a2");
        s.nav.BtnVisible_Fun();
    });
}

void ZoomViews::repairOpenView(int scene) {
    shell::MyVar& v = ads_.myVar;
    if (!v.isTrue(shell::keys::mClipPressed) || recordedOpenView(scene)) return;
    v.setBool(shell::keys::mClipPressed, false);
    v.setNumber(shell::keys::mcClip, 0);
    v.flush();
}

void ZoomViews::coomonfunscalls(int scene) {
    Engine& e = ads_.engine;
    shell::MyVar& v = ads_.myVar;
    const bool paused = v.isTrue(shell::keys::gametimePause);
    if (!ads_.once) {
        repairOpenView(scene);
        if (const auto open = recordedOpenView(scene)) {
            MClip_ = e.child(sceneClip(ads_, scene), viewName(*open));
            downPressed_ = true;
        }
        ads_.clock.start();
        // A game resumed in pause keeps the banner away, as pausing took it away.
        if (!v.nextClicked && !paused) ads_.services.showAdBottomCenter();
        // The clock now runs for this scene; a stop by the application leaving the front in an
        // earlier run is over.
        if (v.isTrue(shell::keys::timedeactive)) {
            v.setBool(shell::keys::timedeactive, false);
            v.flush();
        }
        ads_.once = true;
        ads_.bar.restore();
        ads_.clock.restoreText();
    }

    e.setVisible(ads_.control("BlackTween"), false);
    e.setVisible(ads_.control("watch_vid"), false);
    e.setVisible(ads_.control("walkplay"), false);
    platform::armButton(e, ads_.control("walk_btn"), PointerEventType::Click, services::Services::walk_fun);

    // A pause in force shows as paused, so what the player sees matches what the clock does.
    e.setVisible(ads_.control("pauseBg"), paused);
    const ClipId pause = ads_.control("pause_btn");
    e.gotoAndStop(pause, paused ? "paused" : "running");
    const ClipId bar = ads_.control("pannals");
    e.setHandCursor(bar, true);
    e.setFocusExcluded(bar, true);
    ads_.nav.connectArrows();
    platform::armButton(e, pause, PointerEventType::Press, shell::GameClock::pausePressed);
    ads_.bar.inventrys();
}

}  // namespace tw::rooms
