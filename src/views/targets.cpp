#include "views/targets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/answers.h"
#include "inventory/drop_rules.h"
#include "inventory/inventory_bar.h"
#include "platform/audio/audio.h"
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

game::MyVar& record(Engine& e) { return game::context(e).myVar; }

// A parameter left empty names no flag and reads as false, which is how the optional branches,
// such as "solved" of a holder, are skipped.
bool flagOf(Engine& e, ClipId self, std::string_view param) { return holds(record(e), e.params(self).text(param)); }

// --- a target that animates once an item is used on it ----------------------------------------

void usedTargetShown(Engine& e, ClipId self) {
    // Written before the test of "used", so it is recorded whether the clip still waits or goes
    // straight to its resting frame.
    mark(record(e), e.params(self).text("always"));
    if (flagOf(e, self, "used")) e.gotoAndStop(self, "a3");
}

// Reached both at the end of the animation and by the jump from "a1", so its steps must bear
// repeating; they only set things to true.
void usedTargetRests(Engine& e, ClipId self) {
    const platform::Params& p = e.params(self);
    if (p.flag("downBack")) e.setMouseEnabled(downButton(e), true);
    mark(record(e), p.text("clue"));
}

// --- the box of two steps, with its door ------------------------------------------------------

void twoStepShown(Engine& e, ClipId self) {
    // A rebuild walks forward one state per action: with all three flags true, "a1" jumps to "a3",
    // twoStepFirstRests jumps on to "a5", and twoStepSecondRests to "a6". With only "first" true
    // it stops at "a3".
    if (flagOf(e, self, "first")) e.gotoAndStop(self, "a3");
}

void twoStepFirstRests(Engine& e, ClipId self) {
    if (flagOf(e, self, "second")) e.gotoAndStop(self, "a5");
}

// The listener is the door, but the parameters belong to the box, its parent. The door is disarmed
// before the box moves on, so a second press cannot run this again.
void innerDoorClicked(Engine& e, const PointerEvent& ev) {
    const ClipId box = e.parent(ev.listener);
    platform::disarmButton(e, ev.listener, kClick, innerDoorClicked);
    mark(record(e), e.params(box).text("door"));
    e.gotoAndStop(box, "a6");
}

// The door is armed only while its flag is false; once opened, a rebuild goes past this frame
// without arming it.
void twoStepSecondRests(Engine& e, ClipId self) {
    if (flagOf(e, self, "door")) {
        e.gotoAndStop(self, "a6");
        return;
    }
    platform::armButton(e, e.child(self, "open8door"), kClick, innerDoorClicked);
}

// --- the screen of a view ---------------------------------------------------------------------

void screenViewShown(Engine& e, ClipId view) {
    if (flagOf(e, view, "used")) e.gotoAndStop(view, "a4");
}

// Together with showEnds this makes the loop: that one sends the clip back to "a1", where this
// action sets it playing again.
void showStarts(Engine& e, ClipId self) { e.play(self); }

// The last picture has been read: the player has seen the whole code, whether they stay for the
// rest of the run or leave now.
void showSeen(Engine& e, ClipId self) { mark(record(e), e.params(self).text("clue")); }

void showEnds(Engine& e, ClipId self) { e.gotoAndStop(self, "a1"); }

// By "a2", where the clue is written, every picture of the show (show1, show2, ...) has stood
// whole on the screen for half a second: the clue is never written before the code could be read.
std::optional<platform::ParamFault> checkShow(const platform::PlacementView& at) {
    const int seen = at.symbol.frameOf("a2");
    if (seen == 0) return std::nullopt;  // the labels' check names it
    const int readable = std::max(1, at.content.fps / 2);
    for (int k = 1;; ++k) {
        const std::string name = "show" + std::to_string(k);
        const int index = at.symbol.placementIndex(name);
        if (index < 0) {
            if (k > 1) return std::nullopt;
            return platform::ParamFault{"", "the show \"" + at.symbol.name + "\" places no picture show1; place its pictures show1, show2, ... in the order they are shown"};
        }
        const platform::Placement& picture = at.symbol.placements[static_cast<std::size_t>(index)];
        int whole = 0;
        for (int f = picture.firstFrame; f <= std::min(picture.lastFrame, seen); ++f) {
            if (picture.transformAt(f).alpha >= 0.99) ++whole;
        }
        if (whole < readable) {
            return platform::ParamFault{"", "its picture " + name + " stands whole on the screen for " + std::to_string(whole) +
                                                " frames up to \"a2\" (frame " + std::to_string(seen) +
                                                "), where the clue is written, and a player needs " +
                                                std::to_string(readable) + " (half a second) to read it; move \"a2\" later, "
                                                "after the last picture has been shown whole for a moment"};
        }
    }
}

// --- the light, its switch and the arrow ------------------------------------------------------

void switchClicked(Engine& e, const PointerEvent& ev) {
    // The light is a sibling of the switch, so both it and the "switch" parameter are reached
    // through the view.
    const ClipId view = e.parent(ev.listener);
    platform::disarmButton(e, ev.listener, kClick, switchClicked);
    mark(record(e), e.params(view).text("switch"));
    e.setVisible(e.child(view, "light"), true);
}

// Until the switch flag holds, the light is hidden and the switch armed, and "used" is not looked
// at. Afterwards the switch is no longer armed here, and only the light's frame remains to be
// settled.
void lightViewShown(Engine& e, ClipId view) {
    const ClipId light = e.child(view, "light");
    const ClipId lightSwitch = e.child(view, "open7door");
    if (!flagOf(e, view, "switch")) {
        e.setVisible(light, false);
        platform::armButton(e, lightSwitch, kClick, switchClicked);
        return;
    }
    e.setVisible(light, true);
    // The label test leaves a light that already rests at "a3" alone instead of sending it there
    // again.
    if (flagOf(e, view, "used") && e.currentLabel(light) != "a3") e.gotoAndStop(light, "a3");
}

void lightRests(Engine& e, ClipId light) {
    if (flagOf(e, light, "used")) return;
    mark(record(e), e.params(light).text("used"));
    game::context(e).views.Bg5_Fun();
}

// "once" is tested before "needs", so an arrow that has played rests at "a3" whatever "needs" says
// now. It is written before playing: if the animation is cut short, the next showing goes to "a3".
void arrowShown(Engine& e, ClipId self) {
    if (flagOf(e, self, "once")) {
        e.gotoAndStop(self, "a3");
        return;
    }
    if (!flagOf(e, self, "needs")) return;
    mark(record(e), e.params(self).text("once"));
    e.gotoAndPlay(self, "a2");
}

// Both the full run and the jump from arrowShown end here, so an interrupted animation still
// yields its clue the next time.
void arrowRests(Engine& e, ClipId self) { mark(record(e), e.params(self).text("clue")); }

// A reveal plays once: its guard, the puzzle's solved flag, is written as it starts.
void revealShown(Engine& e, ClipId self) {
    if (flagOf(e, self, "guard")) {
        e.gotoAndStop(self, "a3");
        return;
    }
    mark(record(e), e.params(self).text("guard"));
    e.gotoAndPlay(self, "a2");
}

// Runs on each arrival at "a3", not just after the animation. Since the guard is written at the
// start, this is what completes the view when the first run was broken off.
void revealOpen(Engine& e, ClipId self) { complete(e, e.params(self).text("done")); }

// --- holders ----------------------------------------------------------------------------------

void showHolders(Engine& e, ClipId self) {
    // The two lists are matched by index. A holder without a key stays hidden: with two keys and
    // three holders, the third has c = 2, fails c < 2, and placed[2] is never read.
    const platform::Params& p = e.params(self);
    const auto placed = p.texts("placed");
    const auto holders = p.texts("holders");
    for (std::size_t c = 0; c < holders.size(); ++c) {
        e.setVisible(e.child(self, holders[c]), c < placed.size() && holds(record(e), placed[c]));
    }
}

// The furthest state is tested first: a solved holder may well have "all" set too, and must rest
// at "a3" rather than "a2". The single holders are set only when neither flag holds.
void holderShown(Engine& e, ClipId self) {
    if (flagOf(e, self, "solved")) {
        e.gotoAndStop(self, "a3");
        return;
    }
    if (flagOf(e, self, "all")) {
        e.gotoAndStop(self, "a2");
        return;
    }
    showHolders(e, self);
}

// The wall's copy of a holder: each piece shown while its key of "placed" holds, every one once
// the set is full.
void holderCopyShown(Engine& e, ClipId self) {
    platform::passPresses(e, self);
    if (!flagOf(e, self, "all")) {
        showHolders(e, self);
        return;
    }
    for (const std::string& h : e.params(self).texts("holders")) e.setVisible(e.child(self, h), true);
}

void holderFull(Engine& e, ClipId self) { mark(record(e), e.params(self).text("clue")); }

// One label further on than holderShown, as the close-up itself is "a2" and the full state "a3".
// This kind has no "solved" step.
void holderViewShown(Engine& e, ClipId view) {
    if (flagOf(e, view, "all")) {
        e.gotoAndStop(view, "a3");
        return;
    }
    showHolders(e, view);
}

// --- a tap on a thing that waits for an item --------------------------------------------------
//
// A thing that waits for an item takes no press of its own, so a tap on it would show nothing and
// a player could not tell "locked" from "missed". A tap in the drop area of a rule that would
// take an item now, inside the open close-up, shakes the thing and plays the drop area's sound.
// The shake is picture only: it locks no input and writes nothing, and a press that reaches
// something else (an item lying over it, a door, a button, the bar) is that thing's alone.

/// Offsets from rest in game-area pixels on screen, one every kShakeStepS: 0.3 s in all, ending at
/// rest exactly.
constexpr double kShakeOffsets[] = {5, -5, 3.5, -3.5, 1.5, 0};
constexpr double kShakeStepS = 0.05;

/// Screen pixels a step of one unit of the clip's x moves it, through its parent and any zoomed
/// layer it stands in (found by trying a step: the layer's map is not the parent's).
double screenPerUnit(Engine& e, ClipId clip) {
    const double x = e.x(clip);
    const double before = e.localToGlobal(clip, {0, 0}).x;
    e.setX(clip, x + 1);
    const double after = e.localToGlobal(clip, {0, 0}).x;
    e.setX(clip, x);
    const double k = after - before;
    return std::abs(k) > 1e-6 ? k : 1;
}

/// What a drop area keeps while what it belongs to shakes, so that a tap during the shake does
/// not start a second one from a displaced place.
struct Shaking {
    bool on = false;
};

/// The drop area of a rule that would take its item now, dropped there in the open close-up;
/// invalid otherwise (a rule of the scene or of the examine panel shakes nothing).
ClipId waitingArea(Engine& e, const inventory::DropRule& r) {
    if (r.where != inventory::Where::CloseUp || !game::context(e).views.downPressed()) return {};
    return inventory::readyArea(e, r);
}

/// What shakes for a drop area: the clips its "shakes" names, beside it or beside the clip that
/// holds it, else that clip.
std::vector<ClipId> shakenBy(Engine& e, ClipId area) {
    const ClipId holder = e.parent(area);
    std::vector<ClipId> out;
    const auto names = e.params(area).texts("shakes");
    if (names.empty()) {
        out.push_back(holder);
        return out;
    }
    for (const std::string& n : names) {
        ClipId c = e.child(holder, n);
        if (!e.valid(c)) c = e.child(e.parent(holder), n);
        if (e.valid(c)) out.push_back(c);
    }
    return out;
}

struct Shaken {
    ClipId clip;
    double restX = 0;
    double unitsPerPixel = 1;
};

void shakeStep(Engine& e, ClipId area, std::vector<Shaken> clips, std::size_t step) {
    if (step == std::size(kShakeOffsets)) {
        for (const Shaken& c : clips) e.setX(c.clip, c.restX);
        if (Shaking* st = e.state<Shaking>(area)) st->on = false;
        return;
    }
    const double dx = kShakeOffsets[step];
    // The first clip's tween carries the chain on; one removed (its close-up left) ends it.
    for (std::size_t k = clips.size(); k-- > 0;) {
        std::function<void(Engine&)> next;
        if (k == 0) next = [area, clips, step](Engine& en) { shakeStep(en, area, clips, step + 1); };
        e.tween(clips[k].clip, {.x = clips[k].restX + dx * clips[k].unitsPerPixel}, kShakeStepS, platform::Ease::Linear, std::move(next));
    }
}

void shake(Engine& e, ClipId area) {
    Shaking* st = e.state<Shaking>(area);
    if (st == nullptr || st->on) return;
    std::vector<Shaken> clips;
    for (const ClipId c : shakenBy(e, area)) clips.push_back({c, e.x(c), 1 / screenPerUnit(e, c)});
    if (clips.empty()) return;
    st->on = true;
    e.sound().play(e.params(area).text("sound"));
    shakeStep(e, area, std::move(clips), 0);
}

/// Something on the way from the clip hit up to the root takes the press: it listens for it, or
/// shows the hand (an armed control between its arming and its press).
bool takenElsewhere(Engine& e, ClipId hit) {
    for (ClipId c = hit; e.valid(c); c = e.parent(c)) {
        if (e.takesPresses(c) || e.handCursor(c)) return true;
    }
    return false;
}

// Heard on the stage, after every clip's own listeners: a press that something takes, one that
// started a drag or locked input, is left alone.
void waitingPressed(Engine& e, const PointerEvent& ev) {
    if (e.inputLocked() || e.valid(e.dragged()) || takenElsewhere(e, ev.target)) return;
    for (const inventory::DropRule& r : inventory::dropRules()) {
        const ClipId area = waitingArea(e, r);
        if (!e.valid(area) || !e.shown(area) || !e.artCovers(area, ev.stage)) continue;
        shake(e, area);
        return;
    }
}

// A drop area is part of the picture; shown, it makes sure the stage answers a tap on a waiting
// thing (listening twice is once).
void dropAreaShown(Engine& e, ClipId self) {
    platform::passPresses(e, self);
    e.listenStage(PointerEventType::Press, waitingPressed);
}

// Each clip a drop area shakes is placed beside it, or beside the clip that holds it wherever
// that clip is placed.
bool placedBesideHolder(const platform::ContentSet& content, const platform::SymbolDef& holder, std::string_view name) {
    bool placed = false;
    for (const auto& [_, symbol] : content.symbols) {
        for (const platform::Placement& p : symbol.placements) {
            if (p.ref != holder.name) continue;
            if (symbol.placementIndex(name) < 0) return false;
            placed = true;
        }
    }
    return placed;
}

std::optional<platform::ParamFault> checkDropArea(const platform::PlacementView& at) {
    if (at.parent == nullptr) return std::nullopt;
    for (const std::string& n : at.params.texts("shakes")) {
        if (at.parent->placementIndex(n) >= 0 || placedBesideHolder(at.content, *at.parent, n)) continue;
        return platform::ParamFault{"shakes", "names \"" + n + "\", which is placed neither beside the drop area in \"" +
                                                  at.parent->name + "\" nor beside \"" + at.parent->name +
                                                  "\" where it is placed; place it there or fix the name"};
    }
    return std::nullopt;
}

// A holder shows holders[c] once placed[c] holds: one clip placed in it for each flag, or a
// piece placed would never show (and a set never look full).
std::optional<platform::ParamFault> checkHolders(const platform::PlacementView& at) {
    const auto placed = at.params.texts("placed");
    const auto holders = at.params.texts("holders");
    if (holders.size() != placed.size()) {
        return platform::ParamFault{"holders", "names " + std::to_string(holders.size()) + " clips for the " +
                                                   std::to_string(placed.size()) +
                                                   " flags of \"placed\"; name one clip of the symbol for each flag, in order"};
    }
    for (const std::string& h : holders) {
        if (at.symbol.placementIndex(h) < 0) {
            return platform::ParamFault{"holders", "names the clip \"" + h + "\", which the symbol \"" + at.symbol.name +
                                                       "\" does not place; place it or fix the name"};
        }
    }
    return std::nullopt;
}

std::vector<platform::ParamDecl> holderParams() {
    return {{"all", ParamType::RecordKey}, {"placed", ParamType::RecordKeys}, {"holders", ParamType::Texts}};
}

// --- the glass table of mv18 and the plaque on the examine panel ------------------------------

std::string glassName(int c) { return "glass" + std::to_string(c); }

void tableShown(Engine& e, ClipId self) { GlassFun(e, self); }

// The glass holds the input lock itself: a tablet's fizz from its first frame to its last, and
// the pour from its first frame until the bottle is back in the bar (or gone for good after the
// fourth glass), so no press between the wine's last frame and the filled glass can close the
// close-up or take the flying item from the bottle's way back.
void glassAnimates(Engine& e, ClipId) { game::context(e).nav.DisabledFunc(); }
void tabletFizzed(Engine& e, ClipId) { game::context(e).nav.EnabledFunc(); }

void glassFilled(Engine& e, ClipId self) {
    game::Context& s = game::context(e);
    const game::Key poured = game::keys::winebottleHitted(e.params(self).integer("place"));
    if (s.myVar.isTrue(poured)) return;  // shown filled by the table, not poured now
    s.myVar.setBool(poured, true);
    s.myVar.flush();
    const ClipId table = e.parent(self);
    inventory::WinebottleFun(e);
    GlassFun(e, table);
}

void plaqueShown(Engine& e, ClipId self) {
    if (game::context(e).myVar.isTrue(game::keys::piece1_hitted)) e.gotoAndStop(self, "a3");
}

void plaqueOpen(Engine& e, ClipId) {
    // The piece is in: the plaque's slot shows it set, also while the screwdriver waits.
    game::Context& s = game::context(e);
    e.gotoAndStop(s.bar.slot(17), "a2");
}

}  // namespace

namespace {

/// What place c of the glass table shows: nothing, or the label its glass rests at.
std::string glassShows(const game::MyVar& v, int c, bool allPoured) {
    if (allPoured || (v.isTrue(game::keys::glassHitted(c)) && v.isTrue(game::keys::winebottleHitted(c)))) return "a5";
    if (!v.isTrue(game::keys::glassHitted(c))) return {};
    return v.isTrue(game::keys::tabletHitted(c)) ? "a3" : "a1";
}

bool allGlassesPoured(const game::MyVar& v) {
    bool allPoured = true;
    for (int c = 1; c <= 4; ++c) allPoured = allPoured && v.isTrue(game::keys::winebottleHitted(c));
    return allPoured;
}

// The wall spot's glasses, drawn from the record as the table draws its own.
void tableCopyShown(Engine& e, ClipId self) {
    const game::MyVar& v = game::context(e).myVar;
    const bool allPoured = allGlassesPoured(v);
    for (int c = 1; c <= 4; ++c) {
        const ClipId glass = e.child(self, glassName(c));
        const std::string shows = glassShows(v, c, allPoured);
        e.setVisible(glass, !shows.empty());
        if (!shows.empty()) e.gotoAndStop(glass, shows);
    }
}

}  // namespace

void GlassFun(Engine& e, ClipId table) {
    game::MyVar& v = game::context(e).myVar;
    const bool allPoured = allGlassesPoured(v);
    if (allPoured) {
        v.setBool(game::keys::ColorClue1, true);
        v.flush();
    }
    // The numbers under the glasses show with the clue they give.
    e.setVisible(e.child(table, "code"), allPoured);
    for (int c = 1; c <= 4; ++c) {
        const ClipId glass = e.child(table, glassName(c));
        const std::string shows = glassShows(v, c, allPoured);
        e.setVisible(glass, !shows.empty());
        // An empty glass stays at the frame it is at: a tablet may be on its way into it.
        if (shows == "a3" || shows == "a5") e.gotoAndStop(glass, shows);
    }
}

void registerTargetBehaviours(platform::BehaviourRegistry& r) {
    // A target that plays once its item is used on it; what it reveals may be a clue picture of
    // an answer (its children show1..), which the clue check holds against the table.
    r.add({.name = "used_target",
           .actions = {{"a1", usedTargetShown}, {"a3", usedTargetRests}},
           .labels = {"a1", "a2", "a3"},
           .children = {"mchit1"},
           .params = {{"used", ParamType::RecordKey},
                      {"clue", ParamType::RecordKey, std::string()},
                      {"always", ParamType::RecordKey, std::string()},
                      {"downBack", ParamType::Bool, false},
                      {"answer", ParamType::Text, std::string(), &game::kAnswerTable},
                      {"shows", ParamType::Ints, std::vector<int>{}}}});
    r.add({.name = "two_step_target",
           .actions = {{"a1", twoStepShown}, {"a3", twoStepFirstRests}, {"a5", twoStepSecondRests}},
           .labels = {"a1", "a2", "a3", "a4", "a5", "a6"},
           .children = {"mchit1"},
           .params = {{"first", ParamType::RecordKey}, {"second", ParamType::RecordKey}, {"door", ParamType::RecordKey}}});
    r.add(rooms::viewKind({.name = "screen_view",
           .actions = {{"a2", screenViewShown}},
           .labels = {"a1", "a2", "a3", "a4"},
           .children = {"mchit1"},
           .params = {{"used", ParamType::RecordKey}}}));
    r.add({.name = "screen_show",
           .actions = {{"a1", showStarts}, {"a2", showSeen}, {"a3", showEnds}},
           .labels = {"a1", "a2", "a3"},
           .params = {{"clue", ParamType::RecordKey},
                      {"answer", ParamType::Text, std::nullopt, &game::kAnswerTable},
                      {"shows", ParamType::Ints}},
           .check = checkShow});
    r.add(rooms::viewKind({.name = "light_view",
           .actions = {{"a1", lightViewShown}},
           .labels = {"a1", "a2"},
           .children = {"light", "open7door"},
           .params = {{"switch", ParamType::RecordKey}, {"used", ParamType::RecordKey}}}));
    r.add({.name = "light",
           .actions = {{"a3", lightRests}},
           .labels = {"a1", "a2", "a3"},
           .children = {"mchit1"},
           .params = {{"used", ParamType::RecordKey}}});
    r.add({.name = "reveal",
           .actions = {{1, revealShown}, {"a3", revealOpen}},
           .labels = {"a2", "a3"},
           .params = {{"guard", ParamType::RecordKey}, {"done", ParamType::Text, std::string(), &kViewTable}}});
    r.add({.name = "arrow_clue",
           .actions = {{"a1", arrowShown}, {"a3", arrowRests}},
           .labels = {"a1", "a2", "a3"},
           .params = {{"once", ParamType::RecordKey},
                      {"needs", ParamType::RecordKey},
                      {"clue", ParamType::RecordKey},
                      {"answer", ParamType::Text, std::nullopt, &game::kAnswerTable},
                      {"shows", ParamType::Ints}}});
    auto holder = holderParams();
    holder.push_back({"clue", ParamType::RecordKey, std::string()});
    holder.push_back({"solved", ParamType::RecordKey, std::string()});
    r.add({.name = "holder",
           .actions = {{"a1", holderShown}, {"a2", holderFull}},
           .labels = {"a1", "a2"},
           .children = {"mchit1"},
           .params = holder,
           .check = checkHolders});
    r.add(rooms::viewKind({.name = "holder_view",
           .actions = {{"a2", holderViewShown}},
           .labels = {"a1", "a2", "a3"},
           .children = {"mchit1"},
           .params = holderParams(),
           .check = checkHolders}));
    r.add({.name = "holder_copy",
           .actions = {{1, holderCopyShown}},
           .params = holderParams(),
           .check = checkHolders});
    r.add({.name = "drop_area",
           .actions = {{1, dropAreaShown}},
           .labels = {"off", "lit"},
           .params = {{"shakes", ParamType::Texts, std::vector<std::string>{}}, {"sound", ParamType::Sound, std::string("Locked")}},
           .check = checkDropArea});
    r.add({.name = "glass_table",
           .actions = {{1, tableShown}},
           .children = {"glass1", "glass2", "glass3", "glass4", "mchit1", "code"}});
    r.add({.name = "glass_table_copy",
           .actions = {{1, tableCopyShown}},
           .children = {"glass1", "glass2", "glass3", "glass4"}});
    r.add({.name = "glass",
           .actions = {{"a2", glassAnimates}, {14, tabletFizzed}, {"a4", glassAnimates}, {"a5", glassFilled}},
           .labels = {"a1", "a2", "a3", "a4", "a5"},
           .params = {{"place", ParamType::Int}}});
    r.add({.name = "panel_box",
           .actions = {{"a1", plaqueShown}, {"a3", plaqueOpen}},
           .labels = {"a1", "a2", "a3"},
           .children = {"mchit1"}});
}

}  // namespace tw::views
