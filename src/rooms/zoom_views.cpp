/*
 * Turns the view placements of the scene clips into clickable spots that open as close-ups, and
 * checks those placements against the content. Registering a scene arms its views that are ready;
 * a click goes to open, which writes the open view to the record and fades to "a2", and closeUp
 * brings the view back to "a1". The open view is held twice, as MClip_ with downPressed_ for the
 * running game and as record keys that outlast it, and restoreOpenView rebuilds the first from the
 * second. viewKind and the check functions work on the content side and share ownChecks.
 */
#include "rooms/zoom_views.h"

#include <map>

#include <algorithm>
#include <cassert>
#include <string>

#include "game/context.h"
#include "platform/engine/controls.h"
#include "rooms/navigation.h"
#include "rooms/spot_outline.h"

namespace tw::rooms {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

/// What a view keeps while it exists: its depth among its siblings before it was raised.
struct ViewState {
    // Empty until the view is first armed or raised; closeUp puts the view back at this index.
    std::optional<int> depth;
};

// bg1_fun .. bg5_fun: one handler, for the scene shown.
void viewClicked(Engine& e, const PointerEvent& ev) { game::context(e).views.open(ev.listener); }

std::string viewName(int view) { return "mv" + std::to_string(view); }

ClipId sceneClip(game::Context& s, int scene) { return s.control(kScenes[static_cast<std::size_t>(scene)].clip); }

void rememberDepth(Engine& e, ClipId view) {
    // Fills the depth only while it is empty: a view that is already raised would give its index
    // on top, and closeUp would then leave it there.
    if (ViewState* st = e.state<ViewState>(view); st && !st->depth) st->depth = e.childIndex(view);
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

/// The number of a view's instance name "mv<N>" (N from 1, no leading zero), or nothing.
std::optional<int> viewNumber(std::string_view name) {
    // The length limit leaves one to four digits, so n is at most 9999 and cannot overflow. "mv12"
    // gives 1, then 1 * 10 + 2 = 12; "mv", "mv0" and "mv07" give nothing.
    if (name.size() < 3 || name.size() > 6 || name.substr(0, 2) != "mv" || name[2] == '0') return std::nullopt;
    int n = 0;
    for (char c : name.substr(2)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

/// The symbol of a scene clip, as the root places it; null when content has none.
const platform::SymbolDef* sceneSymbol(const platform::ContentSet& c, int scene) {
    const platform::SymbolDef* root = c.symbol(c.root);
    return root != nullptr ? c.walk(*root, kScenes[static_cast<std::size_t>(scene)].clip).target : nullptr;
}

bool placesView(const platform::ContentSet& c, const platform::Placement& p) {
    // The name does not count here: a placement is a view by the behaviour of the symbol it refers
    // to, so a plain symbol that happens to be called "mv5" is passed over.
    if (p.kind != platform::PlacementKind::Symbol) return false;
    const platform::SymbolDef* s = c.symbol(p.ref);
    return s != nullptr && std::find(kViewKinds.begin(), kViewKinds.end(), s->behaviour) != kViewKinds.end();
}

std::string sceneClipNames() {
    std::string out;
    for (const Scene& s : kScenes) out += (out.empty() ? "" : ", ") + std::string(s.clip);
    return out;
}

/// A view kind's own check of its placements, run after the checks every view has.
using KindCheck = std::optional<platform::ParamFault> (*)(const platform::PlacementView&);
std::map<std::string, KindCheck, std::less<>>& ownChecks() {
    // Filled by viewKind and read by checkView under the same behaviour name. As a local static it
    // exists from the first call, whatever the order in which the kinds are registered.
    static std::map<std::string, KindCheck, std::less<>> checks;
    return checks;
}

std::optional<platform::ParamFault> checkViewPlace(const platform::PlacementView& at);

std::optional<platform::ParamFault> checkView(const platform::PlacementView& at) {
    // A kind's own check can rely on the common rules: it runs only once the placement is known to
    // sit in a scene clip under a valid, unique number.
    if (auto fault = checkViewPlace(at)) return fault;
    const auto own = ownChecks().find(at.symbol.behaviour);
    return own == ownChecks().end() ? std::nullopt : own->second(at);
}

// A view is armed only where the shell looks for it: in a scene clip, by a number no other view
// has, with a view-done flag in the key table.
std::optional<platform::ParamFault> checkViewPlace(const platform::PlacementView& at) {
    const auto fault = [](std::string message) { return platform::ParamFault{"", std::move(message)}; };
    if (at.placement == nullptr) return fault("a view cannot be the root; place it in a scene clip");
    const std::string& name = at.placement->name;
    if (!viewNumber(name)) {
        return fault("a view is named \"mv\" and its number (\"mv12\"), not " + quoted(name) + "; rename it");
    }
    int scene = -1;
    for (int i = 0; i < static_cast<int>(kScenes.size()); ++i) {
        // Symbols are compared by address, so the parent must be the very symbol the root places
        // under a scene clip's name.
        if (sceneSymbol(at.content, i) == at.parent) scene = i;
    }
    if (scene < 0) {
        return fault("the view " + quoted(name) + " is placed in " + quoted(at.parent->name) +
                     ", which is not a scene clip, so no scene ever arms it; place it in one of the scene clips (" +
                     sceneClipNames() + ")");
    }
    // The view's own scene is searched too, so two views of one name inside the same clip are
    // caught; comparing addresses keeps the placement from clashing with itself.
    for (int i = 0; i < static_cast<int>(kScenes.size()); ++i) {
        const platform::SymbolDef* other = sceneSymbol(at.content, i);
        if (other == nullptr) continue;
        for (const platform::Placement& p : other->placements) {
            if (&p != at.placement && p.name == name && placesView(at.content, p)) {
                return fault("the view " + quoted(name) + " is placed in " + std::string(kScenes[static_cast<std::size_t>(scene)].clip) +
                             " and in " + std::string(kScenes[static_cast<std::size_t>(i)].clip) +
                             "; a view's number names one view, so renumber one of them");
            }
        }
    }
    if (!game::isRecordKey(name + "Done")) {
        return fault("the key table has no view-done flag " + quoted(name + "Done") +
                     ", so the view could never be marked done; add the view's row to content/tables/views.json "
                     "(what it needs to be done), which makes its flag");
    }
    return std::nullopt;
}

}  // namespace

platform::BehaviourDef viewKind(platform::BehaviourDef def) {
    assert(std::find(kViewKinds.begin(), kViewKinds.end(), def.name) != kViewKinds.end() &&
           "a view kind missing from kViewKinds: its views would never arm");
    // The kind's own check is put aside before def.check is replaced below, or it would be lost. A
    // definition may pass through here once: on a second pass checkView would be stored as its own
    // check and call itself without end.
    if (def.check != nullptr) ownChecks()[def.name] = def.check;
    for (const char* label : {"a1", "a2"}) {
        // A kind may list these labels itself, for instance among further states; they are added
        // only where absent, so none appears twice.
        if (std::find(def.labels.begin(), def.labels.end(), label) == def.labels.end()) def.labels.emplace_back(label);
    }
    def.params.push_back({"gate", platform::ParamType::RecordKeys, std::vector<std::string>{}});
    def.check = checkView;
    return def;
}

std::vector<int> viewsOf(const platform::ContentSet& content, int scene) {
    std::vector<int> out;
    const platform::SymbolDef* clip = sceneSymbol(content, scene);
    if (clip == nullptr) return out;
    for (const platform::Placement& p : clip->placements) {
        if (const auto n = viewNumber(p.name); n && placesView(content, p)) out.push_back(*n);
    }
    // The order is needed, not cosmetic: recordedOpenView looks a number up by binary search.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void registerViewBehaviours(platform::BehaviourRegistry& r) {
    // A view rests on its spot and its close-up (content's "rest"); the shell moves it.
    r.add(viewKind({.name = "view"}));
}

const std::vector<int>& ZoomViews::sceneViews(int scene) const {
    // Read from content on the first request and kept; reset leaves it alone, since a new game
    // does not change the content. The index must be 0 to 4, as it is not checked here.
    std::optional<std::vector<int>>& views = views_[static_cast<std::size_t>(scene)];
    if (!views) views = viewsOf(ctx_.engine.content(), scene);
    return *views;
}

void ZoomViews::reset() {
    MClip_ = {};
    downPressed_ = false;
}

std::optional<int> ZoomViews::recordedOpenView(int scene) const {
    const game::MyVar& v = ctx_.myVar;
    if (!v.isTrue(game::keys::mClipPressed)) return std::nullopt;
    // mcClip holds the view's number as text while a close-up is open, the number 0 otherwise.
    const auto text = v.text(game::keys::mcClip);
    // Accepts one or two digits and nothing else. "12" gives 1, then 12, and counts only if this
    // scene places mv12; for a view of another scene the result is nothing, which is what
    // repairOpenView acts on.
    if (!text || text->empty() || text->size() > 2) return std::nullopt;
    int view = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        view = view * 10 + (c - '0');
    }
    const std::vector<int>& views = sceneViews(scene);
    if (!std::binary_search(views.begin(), views.end(), view)) return std::nullopt;
    return view;
}

bool ZoomViews::gateOpen(ClipId view) const {
    const platform::Params& p = ctx_.engine.params(view);
    const auto gate = p.texts("gate");
    return std::all_of(gate.begin(), gate.end(), [&](const std::string& key) {
        // An empty key counts as held and is not looked up in the key table.
        return key.empty() || ctx_.myVar.isTrue(game::keyNamed(key));
    });
}

void ZoomViews::registerScene(int scene) {
    Engine& e = ctx_.engine;
    const ClipId clip = sceneClip(ctx_, scene);
    // The record says only that a close-up is open; the clip shown is MClip_, so open or
    // restoreOpenView must have set it before this runs.
    const bool closeUpOpen = recordedOpenView(scene).has_value();
    armSpotOutline(e);
    if (closeUpOpen) {
        // The open close-up shows at once, on top, and nothing is made clickable.
        rememberDepth(e, MClip_);
        // The depth is remembered before the raise changes it, so that closeUp can still undo the
        // raise.
        e.raiseToTop(MClip_);
        e.gotoAndStop(MClip_, "a2");
    }
    for (int n : sceneViews(scene)) {
        const ClipId view = e.child(clip, viewName(n));
        e.setFocusExcluded(view, true);
        // A view is armed when it rests on its spot, is not marked done and has its gate open. The
        // gate is read here and not again on the click, so a flag that turns true later takes
        // effect at the next registration.
        if (!closeUpOpen && e.currentLabel(view) == "a1" && ctx_.myVar.isFalse(game::keys::viewDone(n)) &&
            gateOpen(view)) {
            // Overwrites an older depth on purpose: the view is at rest, and Down_btnFun has
            // closeUp put it back before registering, so this index is its resting one.
            if (ViewState* st = e.state<ViewState>(view)) st->depth = e.childIndex(view);
            platform::armButton(e, view, PointerEventType::Click, viewClicked);
        }
    }
}

void ZoomViews::retire(int view) {
    const std::optional<int> scene = ctx_.nav.currentScene();
    if (!scene) return;
    const std::vector<int>& here = sceneViews(*scene);
    // Checked first because the clip is looked up inside the current scene, where a view of
    // another scene has no child.
    if (std::find(here.begin(), here.end(), view) == here.end()) return;
    platform::disarmButton(ctx_.engine, ctx_.engine.child(sceneClip(ctx_, *scene), viewName(view)),
                           PointerEventType::Click, viewClicked);
}

void ZoomViews::open(ClipId view) {
    Engine& e = ctx_.engine;
    const std::optional<int> scene = ctx_.nav.currentScene();
    if (!scene) return;
    MClip_ = view;
    // Disarmed before the fade starts, so the view cannot be opened a second time while its
    // close-up is on the way.
    platform::disarmButton(e, view, PointerEventType::Click, viewClicked);
    e.raiseToTop(view);
    if (e.currentLabel(view) != "a1") return;
    const std::string_view name = e.name(view);
    // Drops the "mv" and stores the rest as text, "12" for mv12, the form recordedOpenView
    // expects.
    ctx_.myVar.set(game::keys::mcClip, std::string(name.substr(2)));
    ctx_.myVar.setNumber(game::keys::cframe, e.currentFrame(ctx_.root()));
    ctx_.myVar.setBool(game::keys::mClipPressed, true);
    ctx_.myVar.flush();
    // Set before the fade, because its callback calls BtnVisible_Fun, which then shows the down
    // arrow in place of the side arrows.
    downPressed_ = true;
    BlackTweenFun1();
}

void ZoomViews::closeUp() {
    Engine& e = ctx_.engine;
    downPressed_ = false;
    e.gotoAndStop(MClip_, "a1");
    // Without a remembered depth the view stays where it is among its siblings. MClip_ is kept,
    // and the record is left to the caller, as Down_btnFun does.
    if (const ViewState* st = e.state<ViewState>(MClip_); st && st->depth) e.setChildIndex(MClip_, *st->depth);
}

void ZoomViews::BlackTweenFun1() {
    ctx_.nav.fade(false, [](Engine& e) {
        game::Context& s = game::context(e);
        e.gotoAndStop(s.views.openView(), "a2");
        s.nav.BtnVisible_Fun();
    });
}

void ZoomViews::repairOpenView(int scene) {
    game::MyVar& v = ctx_.myVar;
    // Returns when no close-up is recorded or when the recorded one belongs to this scene; what
    // remains is a record registerScene could not show.
    if (!v.isTrue(game::keys::mClipPressed) || recordedOpenView(scene)) return;
    v.setBool(game::keys::mClipPressed, false);
    v.setNumber(game::keys::mcClip, 0);
    v.flush();
}

void ZoomViews::restoreOpenView(int scene) {
    repairOpenView(scene);
    if (const auto open = recordedOpenView(scene)) {
        // Sets the state only; registerScene is what raises the view and shows "a2", so this must
        // run before it on the same entry.
        MClip_ = ctx_.engine.child(sceneClip(ctx_, scene), viewName(*open));
        downPressed_ = true;
    }
}

}  // namespace tw::rooms
