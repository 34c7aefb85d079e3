#include "views/containers.h"

#include "platform/audio/audio.h"

#include <string>

#include "game/answers.h"
#include "inventory/catalogue.h"
#include "inventory/inventory_bar.h"
#include "platform/engine/controls.h"
#include "rooms/navigation.h"
#include "rooms/zoom_views.h"
#include "views/completion.h"
#include "views/record.h"

namespace tw::views {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr auto kClick = PointerEventType::Click;

// --- doors ------------------------------------------------------------------------------------

/// The clip's symbol has that label (a kind placed both with and without a later state).
bool hasLabel(Engine& e, ClipId clip, std::string_view label) {
    const platform::SymbolDef* def = e.content().symbol(e.symbolName(clip));
    return def != nullptr && def->frameOf(label) != 0;
}

/// A door that opens with an animation rests open on "a3"; one without has no "a3" and rests
/// open on "a2".
bool animated(Engine& e, ClipId door) { return hasLabel(e, door, "a3"); }

std::string_view openLabel(Engine& e, ClipId door) { return animated(e, door) ? "a3" : "a2"; }

bool doorRecordedOpen(Engine& e, ClipId door) {
    const platform::Params& p = e.params(door);
    const game::MyVar& v = game::context(e).myVar;
    return holds(v, p.text("flag")) || holds(v, p.text("keeps"));
}

void doorClicked(Engine& e, const PointerEvent& ev) {
    const ClipId door = ev.listener;
    const platform::Params& p = e.params(door);
    platform::disarmButton(e, door, kClick, doorClicked);
    e.sound().play(p.text("sound"));
    mark(game::context(e).myVar, p.text("flag"), p.flag("later"));
    if (animated(e, door)) {
        e.gotoAndPlay(door, "a2");
    } else {
        e.gotoAndStop(door, "a2");
    }
}

void doorShown(Engine& e, ClipId door) {
    const platform::Params& p = e.params(door);
    mark(game::context(e).myVar, p.text("always"));
    if (doorRecordedOpen(e, door)) {
        e.gotoAndStop(door, openLabel(e, door));
        return;
    }
    platform::armButton(e, door, kClick, doorClicked);
}

void doorOpened(Engine& e, ClipId door) {
    const platform::Params& p = e.params(door);
    game::Context& s = game::context(e);
    mark(s.myVar, p.text("clue"));
    // The bar's picture of an item that the open door changes (the paper read in its light).
    if (const int item = p.integer("changesSlot"); item != 0) e.gotoAndStop(s.bar.slot(item), "a2");
    if (p.flag("rearmViews") && !s.views.downPressed()) {
        if (const auto scene = s.nav.currentScene()) s.views.registerScene(*scene);
    }
}

std::vector<platform::ParamDecl> doorParams() {
    return {{"flag", ParamType::RecordKey, std::string()},
            {"keeps", ParamType::RecordKey, std::string()},
            {"clue", ParamType::RecordKey, std::string()},
            {"always", ParamType::RecordKey, std::string()},
            {"later", ParamType::Bool, false},
            {"changesSlot", ParamType::Int, 0, &inventory::kItemTable},
            {"rearmViews", ParamType::Bool, false},
            {"sound", ParamType::Sound, std::string()}};
}

// --- the closing box behind a door ------------------------------------------------------------

bool takenFlag(Engine& e, ClipId self) { return holds(game::context(e).myVar, e.params(self).text("taken")); }

void boxDoorClicked(Engine& e, const PointerEvent& ev) {
    platform::disarmButton(e, ev.listener, kClick, boxDoorClicked);
    e.gotoAndPlay(e.parent(ev.listener), "a2");
}

void closingBoxShown(Engine& e, ClipId box) {
    mark(game::context(e).myVar, e.params(box).text("always"));
    if (takenFlag(e, box)) {
        e.gotoAndStop(box, "a5");
        return;
    }
    platform::armButton(e, e.child(box, "door1"), kClick, boxDoorClicked);
}

void closingBoxOpen(Engine& e, ClipId box) {
    // The item is armed by its own spot; once it has been taken the box is closed and empty.
    if (takenFlag(e, box)) e.gotoAndStop(box, "a5");
}

// --- drawer chests ----------------------------------------------------------------------------

/// What a chest keeps while its close-up shows: the drawer last clicked. Kept on the chest dd,
/// which is made anew with each showing of the close-up.
struct ChestState {
    ClipId Bclip;
};

/// What a drawer keeps: its place among the chest's children when it was last armed.
struct DrawerState {
    int indx = -1;
};

ClipId chestOf(Engine& e, ClipId view) { return e.child(view, "dd"); }

std::string drawerName(int n) { return "draw" + std::to_string(n); }

void drawerClicked(Engine& e, const PointerEvent& ev) {
    const ClipId drawer = ev.listener;
    const ClipId chest = e.parent(drawer);
    platform::disarmButton(e, drawer, kClick, drawerClicked);
    // A drawer armed while it already stands open (its lock solved, its open state never
    // written) has nothing to show: its close-up would stop at "a4" at once. A click on its item
    // also reaches it, and is the item's alone.
    if (e.currentLabel(drawer) == "a4") return;
    if (ChestState* st = e.state<ChestState>(chest)) st->Bclip = drawer;
    e.raiseToTop(drawer);
    e.gotoAndStop(drawer, "a2");
}

void chestShown(Engine& e, ClipId view) { DrawOpenFun(e, view); }

// A plain drawer: clicked, it stops on frame 2, which plays the opening once only.
void onceDrawerClicked(Engine& e, ClipId drawer) {
    const platform::Params& p = e.params(drawer);
    game::MyVar& v = game::context(e).myVar;
    if (holds(v, p.text("once"))) return;
    mark(v, p.text("once"));
    e.play(drawer);
}

void onceDrawerOpen(Engine& e, ClipId drawer) {
    const platform::Params& p = e.params(drawer);
    game::MyVar& v = game::context(e).myVar;
    // Raised when clicked, an opened drawer goes back to its place among the chest's drawers, so
    // that its front covers none of what the drawer below it holds.
    if (const DrawerState* d = e.state<DrawerState>(drawer); d && d->indx >= 0) e.setChildIndex(drawer, d->indx);
    mark(v, p.text("open"));
    // A drawer that stays open (no "a6") keeps showing open, its item hidden by its spot.
    if (holds(v, p.text("taken")) && hasLabel(e, drawer, "a6")) e.gotoAndStop(drawer, "a6");
}

void onceDrawerEmptied(Engine& e, ClipId drawer) {
    complete(e, e.params(drawer).text("done"));
}

// The self-closing drawer: back at frame 1 it lets the chest arm every closed drawer again.
void selfClosingShown(Engine& e, ClipId drawer) {
    DrawOpenFun(e, e.parent(e.parent(drawer)));
}

void selfClosingClicked(Engine& e, ClipId drawer) { e.play(drawer); }

void selfClosingDone(Engine& e, ClipId drawer) { e.gotoAndStop(drawer, "a1"); }

// A lock drawer: its frame 2 is the lock's own close-up, left by its back button Down_btn1.
void showDown(Engine& e, bool shown) { e.setVisible(downButton(e), shown); }

void lockDrawerClosed(Engine& e, ClipId) { showDown(e, true); }

// Down_btn1Fun of a lock drawer: the lock's close-up is left for the chest, which puts the drawer
// back in its place.
void Down_btn1Fun(Engine& e, const PointerEvent& ev) {
    platform::disarmButton(e, ev.listener, kClick, Down_btn1Fun);
    const ClipId drawer = e.parent(ev.listener);
    setFun(e, e.parent(e.parent(drawer)));
}

void lockDrawerCloseUp(Engine& e, ClipId drawer) {
    showDown(e, false);
    platform::armButton(e, e.child(drawer, "Down_btn1"), kClick, Down_btn1Fun);
    // A solved lock is not offered again: the drawer stands open (the lock arms itself otherwise).
    if (holds(game::context(e).myVar, e.params(drawer).text("solved"))) e.gotoAndStop(drawer, "a4");
}

void lockDrawerMoves(Engine& e, ClipId) { showDown(e, true); }

void lockDrawerOpen(Engine& e, ClipId drawer) {
    showDown(e, true);
    onceDrawerOpen(e, drawer);
}

std::vector<platform::ParamDecl> lockDrawerParams() {
    return {{"solved", ParamType::RecordKey},
            {"open", ParamType::RecordKey, std::string()},
            {"taken", ParamType::RecordKey, std::string()},
            {"done", ParamType::Text, std::string(), &kViewTable}};
}

// A lock box: closed with its door; the door shows the lock's close-up on "a2", left by Down_btn1.
void lockBoxDoorClicked(Engine& e, const PointerEvent& ev) {
    platform::disarmButton(e, ev.listener, kClick, lockBoxDoorClicked);
    e.gotoAndStop(e.parent(ev.listener), "a2");
}

void lockBoxBackClicked(Engine& e, const PointerEvent& ev) {
    platform::disarmButton(e, ev.listener, kClick, lockBoxBackClicked);
    e.gotoAndStop(e.parent(ev.listener), "a1");
}

void lockBoxClosed(Engine& e, ClipId box) {
    showDown(e, true);
    if (holds(game::context(e).myVar, e.params(box).text("solved"))) {
        e.gotoAndStop(box, "a4");
        return;
    }
    platform::armButton(e, e.child(box, "door1"), kClick, lockBoxDoorClicked);
}

void lockBoxCloseUp(Engine& e, ClipId box) {
    showDown(e, false);
    platform::armButton(e, e.child(box, "Down_btn1"), kClick, lockBoxBackClicked);
    if (holds(game::context(e).myVar, e.params(box).text("solved"))) e.gotoAndStop(box, "a4");
}

// A door that opens on an inner close-up holding a clue; its own back button closes it again.
void peekDoorClicked(Engine& e, const PointerEvent& ev) {
    platform::disarmButton(e, ev.listener, kClick, peekDoorClicked);
    e.gotoAndPlay(e.parent(ev.listener), "a2");
}

void peekDoorClosed(Engine& e, ClipId self) {
    showDown(e, true);
    platform::armButton(e, e.child(self, "door1"), kClick, peekDoorClicked);
}

void peekDoorInside(Engine& e, ClipId self) {
    mark(game::context(e).myVar, e.params(self).text("clue"));
    showDown(e, false);
    platform::armButton(e, e.child(self, "Down_btn1"), kClick, lockBoxBackClicked);
}

// The box a lock opens in place (no close-up of its own) and the bar closes again.
void lockClosingBoxShown(Engine& e, ClipId box) {
    if (holds(game::context(e).myVar, e.params(box).text("solved"))) e.gotoAndStop(box, "a3");
}

// --- boxes and pillows opened in pairs --------------------------------------------------------

void pairPartClicked(Engine& e, const PointerEvent& ev) {
    platform::disarmButton(e, ev.listener, kClick, pairPartClicked);
    e.gotoAndPlay(ev.listener, "a2");
}

/// boxOpenFun / pillowOpenFun: each part open by its flag stands open, each closed one is armed.
void pairOpenFun(Engine& e, ClipId view) {
    const platform::Params& p = e.params(view);
    game::MyVar& v = game::context(e).myVar;
    const auto parts = p.texts("parts");
    const auto flags = p.texts("flags");
    if (!p.text("both").empty() && holdsAll(v, flags)) mark(v, p.text("both"));
    for (std::size_t i = 0; i < parts.size() && i < flags.size(); ++i) {
        const ClipId part = e.child(view, parts[i]);
        if (holds(v, flags[i]) && e.currentLabel(part) != "a3") e.gotoAndStop(part, "a3");
        if (e.currentLabel(part) == "a1") platform::armButton(e, part, kClick, pairPartClicked);
    }
}

void pairPartOpen(Engine& e, ClipId part) {
    const platform::Params& p = e.params(part);
    game::MyVar& v = game::context(e).myVar;
    if (holds(v, p.text("flag"))) return;
    mark(v, p.text("flag"), p.flag("later"));
    pairOpenFun(e, e.parent(part));
}

}  // namespace

void DrawOpenFun(Engine& e, ClipId view) {
    // The close-up may have been left before a re-arming timer ran.
    if (!e.valid(view) || !e.valid(chestOf(e, view))) return;
    const platform::Params& p = e.params(view);
    const game::MyVar& v = game::context(e).myVar;
    const ClipId chest = chestOf(e, view);
    const auto drawers = p.ints("drawers");
    const auto opened = p.texts("opened");
    for (std::size_t i = 0; i < drawers.size(); ++i) {
        const ClipId drawer = e.child(chest, drawerName(drawers[i]));
        const bool closed = e.currentFrame(drawer) == 1 && v.isFalse(game::keys::drawopen(drawers[i]));
        // Every drawer whose opening is recorded stands open before the next one is looked at.
        for (std::size_t j = 0; j < drawers.size() && j < opened.size(); ++j) {
            const ClipId other = e.child(chest, drawerName(drawers[j]));
            if (holds(v, opened[j]) && e.currentLabel(other) != "a4" && e.currentLabel(other) != "a6") {
                e.gotoAndStop(other, "a4");
            }
        }
        // Noted closed before: armed even when just moved to "a4" (a solved lock whose drawer
        // never reached its open state shows its close-up once more, which stops at "a4").
        if (closed) {
            if (DrawerState* st = e.state<DrawerState>(drawer)) st->indx = e.childIndex(drawer);
            platform::armButton(e, drawer, kClick, drawerClicked);
        }
    }
}

void setFun(Engine& e, ClipId view) {
    const ChestState* st = e.state<ChestState>(chestOf(e, view));
    if (st == nullptr || !e.valid(st->Bclip)) return;
    const ClipId drawer = st->Bclip;
    e.gotoAndStop(drawer, "a1");
    if (const DrawerState* d = e.state<DrawerState>(drawer); d && d->indx >= 0) e.setChildIndex(drawer, d->indx);
    e.after(1, [view](Engine& en) { DrawOpenFun(en, view); });
}

void registerContainerBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "door",
           .actions = {{"a1", doorShown}, {"a3", doorOpened}},
           .labels = {"a1", "a2", "a3"},
           .params = doorParams()});
    // A door whose open state shows a clue picture of an answer (its children show1, show2, ...).
    auto clueDoor = doorParams();
    clueDoor.push_back({"answer", ParamType::Text, std::nullopt, &game::kAnswerTable});
    clueDoor.push_back({"shows", ParamType::Ints});
    r.add({.name = "clue_door",
           .actions = {{"a1", doorShown}, {"a3", doorOpened}},
           .labels = {"a1", "a2", "a3"},
           .params = clueDoor});
    r.add({.name = "door_still",
           .actions = {{"a1", doorShown}, {"a2", doorOpened}},
           .labels = {"a1", "a2"},
           .params = doorParams()});
    r.add({.name = "closing_box",
           .actions = {{"a1", closingBoxShown}, {"a3", closingBoxOpen}},
           .labels = {"a1", "a2", "a3", "a4", "a5"},
           .children = {"door1"},
           .params = {{"taken", ParamType::RecordKey}, {"always", ParamType::RecordKey, std::string()}}});
    r.add(rooms::viewKind({.name = "chest_view",
           .actions = {{"a2", chestShown}},
           .labels = {"a1", "a2"},
           .children = {"dd"},
           .params = {{"drawers", ParamType::Ints}, {"opened", ParamType::RecordKeys}}}));
    r.add({.name = "once_drawer",
           .actions = {{"a2", onceDrawerClicked}, {"a4", onceDrawerOpen}, {"a6", onceDrawerEmptied}},
           .labels = {"a1", "a2", "a3", "a4", "a5", "a6"},
           .params = {{"once", ParamType::RecordKey},
                      {"open", ParamType::RecordKey},
                      {"taken", ParamType::RecordKey},
                      {"done", ParamType::Text, std::string(), &kViewTable}}});
    r.add({.name = "lock_drawer",
           .actions = {{"a1", lockDrawerClosed},
                       {"a2", lockDrawerCloseUp},
                       {"a3", lockDrawerMoves},
                       {"a4", lockDrawerOpen},
                       {"a5", lockDrawerMoves},
                       {"a6", onceDrawerEmptied}},
           .labels = {"a1", "a2", "a3", "a4", "a5", "a6"},
           .children = {"Down_btn1"},
           .params = lockDrawerParams()});
    r.add({.name = "lock_drawer_open",
           .actions = {{"a1", lockDrawerClosed}, {"a2", lockDrawerCloseUp}, {"a3", lockDrawerMoves}, {"a4", lockDrawerOpen}},
           .labels = {"a1", "a2", "a3", "a4"},
           .children = {"Down_btn1"},
           .params = lockDrawerParams()});
    r.add({.name = "lock_box",
           .actions = {{"a1", lockBoxClosed},
                       {"a2", lockBoxCloseUp},
                       {"a3", lockDrawerMoves},
                       {"a4", lockDrawerOpen},
                       {"a5", lockDrawerMoves},
                       {"a6", onceDrawerEmptied}},
           .labels = {"a1", "a2", "a3", "a4", "a5", "a6"},
           .children = {"door1", "Down_btn1"},
           .params = lockDrawerParams()});
    r.add({.name = "peek_door",
           .actions = {{"a1", peekDoorClosed}, {"a3", peekDoorInside}},
           .labels = {"a1", "a2", "a3"},
           .children = {"door1", "Down_btn1"},
           .params = {{"clue", ParamType::RecordKey}, {"answer", ParamType::Text, std::nullopt, &game::kAnswerTable}, {"shows", ParamType::Ints}}});
    r.add({.name = "lock_closing_box",
           .actions = {{"a1", lockClosingBoxShown}, {"a3", closingBoxOpen}},
           .labels = {"a1", "a2", "a3", "a4", "a5"},
           .params = {{"solved", ParamType::RecordKey}, {"taken", ParamType::RecordKey}}});
    r.add({.name = "self_closing_drawer",
           .actions = {{"a1", selfClosingShown}, {"a2", selfClosingClicked}, {"a3", selfClosingDone}},
           .labels = {"a1", "a2", "a3"}});
    r.add(rooms::viewKind({.name = "pair_view",
           .actions = {{"a2", pairOpenFun}},
           .labels = {"a1", "a2"},
           .params = {{"parts", ParamType::Texts},
                      {"flags", ParamType::RecordKeys},
                      {"both", ParamType::RecordKey, std::string()}}}));
    r.add({.name = "pair_part",
           .actions = {{"a3", pairPartOpen}},
           .labels = {"a1", "a2", "a3"},
           .params = {{"flag", ParamType::RecordKey}, {"later", ParamType::Bool, false}}});
}

}  // namespace tw::views
