#include "inventory/drop_rules.h"

#include <string>

#include "game/context.h"
#include "inventory/catalogue.h"
#include "inventory/drag.h"
#include "inventory/inventory_bar.h"
#include "rooms/navigation.h"
#include "rooms/zoom_views.h"

namespace tw::inventory {

using platform::ClipId;
using platform::Engine;

namespace {

constexpr Need::Want T = Need::True, F = Need::False, One = Need::One;
using S = Step;
constexpr Where Up = Where::CloseUp;

// Row, item, scene, where, view, view frame, target, target at, area, panel closed, needs, steps.
constexpr std::array<DropRule, kDropRuleCount> kRules{{
    // Single targets that animate: the input stays locked until their animation ends.
    {1, 2, "f3", Up, "Clip4.mv25", 2, "box1", "a1", "box1", true, {},
     {{{S::LockInput}, {S::DownBtnOff}, {S::Write, "cloth1_hitted"}, {S::Play, "box1", "a2"}, {S::Use}}}},
    {2, 5, "f2", Up, "Clip3.mv20", 2, "box1", "a1", "box1", true, {},
     {{{S::Write, "hammer_hitted"}, {S::Play, "box1", "a2"}, {S::Use}}}},
    {3, 4, "f1", Up, "Clip2.mv14", 2, "", "", "", true, {},
     {{{S::Write, "remote1_hitted"}, {S::Play, "", "a3"}, {S::Use}}}},
    // The glasses on the table, places 1 to 4 in turn, once the cloth is off it.
    {4, 9, "f2", Up, "Clip3.mv18", 2, "", "", "box1", true, {{{"cloth1Num", One}, {"glass1_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "glass1_hitted"}, {S::StackedTake}, {S::Show, "box1.glass1"}}}},
    {5, 9, "f2", Up, "Clip3.mv18", 2, "", "", "box1", true, {{{"cloth1Num", One}, {"glass2_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "glass2_hitted"}, {S::StackedTake}, {S::Show, "box1.glass2"}}}},
    {6, 9, "f2", Up, "Clip3.mv18", 2, "", "", "box1", true, {{{"cloth1Num", One}, {"glass3_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "glass3_hitted"}, {S::StackedTake}, {S::Show, "box1.glass3"}}}},
    {7, 9, "f2", Up, "Clip3.mv18", 2, "", "", "box1", true, {{{"cloth1Num", One}, {"glass4_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "glass4_hitted"}, {S::StackedTake}, {S::Show, "box1.glass4"}}}},
    // A tablet into the first placed glass that is still empty.
    {8, 3, "f2", Up, "Clip3.mv18", 2, "box1.glass1", "a1", "box1", true, {{{"glass1_hitted", T}, {"tablet1_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "tablet1_hitted"}, {S::StackedTake}, {S::Play, "box1.glass1", "a2"}}}},
    {9, 3, "f2", Up, "Clip3.mv18", 2, "box1.glass2", "a1", "box1", true, {{{"glass2_hitted", T}, {"tablet2_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "tablet2_hitted"}, {S::StackedTake}, {S::Play, "box1.glass2", "a2"}}}},
    {10, 3, "f2", Up, "Clip3.mv18", 2, "box1.glass3", "a1", "box1", true, {{{"glass3_hitted", T}, {"tablet3_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "tablet3_hitted"}, {S::StackedTake}, {S::Play, "box1.glass3", "a2"}}}},
    {11, 3, "f2", Up, "Clip3.mv18", 2, "box1.glass4", "a1", "box1", true, {{{"glass4_hitted", T}, {"tablet4_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "tablet4_hitted"}, {S::StackedTake}, {S::Play, "box1.glass4", "a2"}}}},
    // The wine into the first glass holding its tablet and not yet filled; the glass writes its
    // flag and gives the bottle back when the wine has been poured.
    {12, 1, "f2", Up, "Clip3.mv18", 2, "box1.glass1", "a3", "box1", true,
     {{{"glass1_hitted", T}, {"tablet1_hitted", T}, {"winebottle1_hitted", F}}},
     {{{S::Play, "box1.glass1", "a4"}, {S::Use}}}},
    {13, 1, "f2", Up, "Clip3.mv18", 2, "box1.glass2", "a3", "box1", true,
     {{{"glass2_hitted", T}, {"tablet2_hitted", T}, {"winebottle2_hitted", F}}},
     {{{S::Play, "box1.glass2", "a4"}, {S::Use}}}},
    {14, 1, "f2", Up, "Clip3.mv18", 2, "box1.glass3", "a3", "box1", true,
     {{{"glass3_hitted", T}, {"tablet3_hitted", T}, {"winebottle3_hitted", F}}},
     {{{S::Play, "box1.glass3", "a4"}, {S::Use}}}},
    {15, 1, "f2", Up, "Clip3.mv18", 2, "box1.glass4", "a3", "box1", true,
     {{{"glass4_hitted", T}, {"tablet4_hitted", T}, {"winebottle4_hitted", F}}},
     {{{S::Play, "box1.glass4", "a4"}, {S::Use}}}},
    // The mirror on the light, from the scene, once the switch is on.
    {16, 11, "f4", Where::Scene, "Clip5.mv34", 1, "light", "a1", "light", true, {{{"open7", T}, {"mirror1_hitted", F}}},
     {{{S::Play, "light", "a2"}, {S::Use}}}},
    // The piece set into the plaque on the examine panel, in any scene.
    {17, 16, "", Where::Panel, "panel", 3, "box1", "a1", "box1", false, {},
     {{{S::Write, "piece1_hitted"}, {S::Play, "box1", "a2"}, {S::Use}}}},
    {18, 12, "f3", Up, "Clip4.mv29", 2, "box1", "a1", "box1", true, {{{"key1_hitted", F}}},
     {{{S::Write, "key1_hitted"}, {S::Play, "box1", "a2"}, {S::Use}}}},
    {19, 18, "f3", Up, "Clip4.mv29", 2, "box1", "a3", "box1", true, {{{"icon2Num", One}, {"screwdriver_hitted", F}}},
     {{{S::Write, "screwdriver_hitted"}, {S::Play, "box1", "a4"}, {S::Use}}}},
    {20, 20, "main", Up, "Clip1.mv2", 2, "box1", "a1", "box1", true, {{{"colorframe_hitted", F}}},
     {{{S::Write, "colorframe_hitted"}, {S::Play, "box1", "a2"}, {S::Use}}}},
    // A wheel onto the first free holder.
    {21, 10, "f1", Up, "Clip2.mv13", 2, "box1", "a1", "box1", true, {{{"wheel1_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "wheel1_hitted"}, {S::StackedTake}, {S::Show, "box1.wheel1"}, {S::CheckWheels}}}},
    {22, 10, "f1", Up, "Clip2.mv13", 2, "box1", "a1", "box1", true, {{{"wheel2_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "wheel2_hitted"}, {S::StackedTake}, {S::Show, "box1.wheel2"}, {S::CheckWheels}}}},
    {23, 10, "f1", Up, "Clip2.mv13", 2, "box1", "a1", "box1", true, {{{"wheel3_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "wheel3_hitted"}, {S::StackedTake}, {S::Show, "box1.wheel3"}, {S::CheckWheels}}}},
    {24, 10, "f1", Up, "Clip2.mv13", 2, "box1", "a1", "box1", true, {{{"wheel4_hitted", F}}},
     {{{S::StackedStart}, {S::Write, "wheel4_hitted"}, {S::StackedTake}, {S::Show, "box1.wheel4"}, {S::CheckWheels}}}},
    // Each round piece to its own holder.
    {25, 14, "f2", Up, "Clip3.mv22", 2, "", "", "", true, {{{"round1_hitted", F}}},
     {{{S::Write, "round1_hitted"}, {S::Show, "round1"}, {S::Use}, {S::CheckRounds}}}},
    {26, 15, "f2", Up, "Clip3.mv22", 2, "", "", "", true, {{{"round2_hitted", F}}},
     {{{S::Write, "round2_hitted"}, {S::Show, "round2"}, {S::Use}, {S::CheckRounds}}}},
    {27, 6, "f2", Up, "Clip3.mv22", 2, "", "", "", true, {{{"round3_hitted", F}}},
     {{{S::Write, "round3_hitted"}, {S::Show, "round3"}, {S::Use}, {S::CheckRounds}}}},
    {28, 21, "f2", Up, "Clip3.mv22", 2, "", "", "", true, {{{"round4_hitted", F}}},
     {{{S::Write, "round4_hitted"}, {S::Show, "round4"}, {S::Use}, {S::CheckRounds}}}},
    {29, 22, "f2", Up, "Clip3.mv22", 2, "", "", "", true, {{{"round5_hitted", F}}},
     {{{S::Write, "round5_hitted"}, {S::Show, "round5"}, {S::Use}, {S::CheckRounds}}}},
    {30, 24, "f3", Up, "Clip4.mv26", 2, "box1", "a1", "box1", true, {{{"rod1_hitted", F}}},
     {{{S::Write, "rod1_hitted"}, {S::Play, "box1", "a2"}, {S::Use}}}},
    // Each icon to its own holder.
    {31, 19, "f4", Up, "Clip5.mv30", 2, "box1", "a1", "box1", true, {{{"icon1_hitted", F}}},
     {{{S::Write, "icon1_hitted"}, {S::Show, "box1.icon1"}, {S::Use}, {S::CheckIcons}}}},
    {32, 13, "f4", Up, "Clip5.mv30", 2, "box1", "a1", "box1", true, {{{"icon2_hitted", F}}},
     {{{S::Write, "icon2_hitted"}, {S::Show, "box1.icon2"}, {S::Use}, {S::CheckIcons}}}},
    {33, 25, "f4", Up, "Clip5.mv30", 2, "box1", "a1", "box1", true, {{{"icon3_hitted", F}}},
     {{{S::Write, "icon3_hitted"}, {S::Show, "box1.icon3"}, {S::Use}, {S::CheckIcons}}}},
}};

constexpr double kCheckDelayMs = 100;

/// A path from a clip; the empty path is the clip itself.
ClipId at(const Engine& e, ClipId from, std::string_view path) { return path.empty() ? from : e.find(from, path); }

bool holds(const game::MyVar& v, const Need& n) {
    if (n.want == Need::None) return true;
    const game::Key key = game::keyNamed(n.key);
    switch (n.want) {
        case Need::True: return v.isTrue(key);
        case Need::False: return !v.isTrue(key);
        case Need::One: return v.isTrue(key);
        case Need::None: break;
    }
    return true;
}

/// The rule's view, when it is shown the way the rule asks; invalid otherwise.
ClipId shownView(game::Context& s, const DropRule& r) {
    Engine& e = s.engine;
    ClipId view;
    switch (r.where) {
        case Where::CloseUp:
            view = e.find(s.root(), r.view);
            if (!e.valid(view) || s.views.openView() != view) return {};
            break;
        case Where::Scene:
            if (s.views.downPressed()) return {};
            view = e.find(s.root(), r.view);
            break;
        case Where::Panel: view = s.control("panel"); break;
    }
    return e.valid(view) && e.currentFrame(view) == r.viewFrame ? view : ClipId{};
}

bool ruleHolds(game::Context& s, const DropRule& r) {
    Engine& e = s.engine;
    if (!r.scene.empty() && e.currentLabel(s.root()) != r.scene) return false;
    if (r.panelClosed && s.bar.DragClip) return false;
    const ClipId view = shownView(s, r);
    if (!e.valid(view)) return false;
    if (!r.target.empty()) {
        const ClipId target = e.find(view, r.target);
        if (!e.valid(target) || e.currentLabel(target) != r.targetAt) return false;
    }
    for (const Need& n : r.needs) {
        if (!holds(s.myVar, n)) return false;
    }
    const ClipId area = e.child(at(e, view, r.area), "mchit1");
    return e.dropsOn(s.control("called"), area);
}

/// The view is still open on screen (a check that finds it closed only writes its flag).
ClipId stillOpen(game::Context& s, std::string_view path) {
    const ClipId view = s.engine.find(s.root(), path);
    if (!s.views.downPressed() || s.views.openView() != view || s.engine.currentFrame(view) < 2) return {};
    return view;
}

bool allTrue(const game::MyVar& v, game::Key (*family)(int), int n) {
    for (int c = 1; c <= n; ++c) {
        if (!v.isTrue(family(c))) return false;
    }
    return true;
}

void writeTrue(game::MyVar& v, game::Key key) {
    v.setBool(key, true);
    v.flush();
}

}  // namespace

const std::array<DropRule, kDropRuleCount>& dropRules() { return kRules; }

const DropRule* matchingRule(Engine& e, int itemId) {
    game::Context& s = game::context(e);
    for (const DropRule& r : kRules) {
        if (r.item == itemId && ruleHolds(s, r)) return &r;
    }
    return nullptr;
}

void applyRule(Engine& e, const DropRule& r) {
    game::Context& s = game::context(e);
    const ClipId view = shownView(s, r);
    bool animating = false;
    for (const Step& st : r.steps) {
        switch (st.op) {
            case Step::None: break;
            case Step::LockInput: s.nav.DisabledFunc(); break;
            case Step::DownBtnOff: e.setMouseEnabled(s.control("Down_btn"), false); break;
            case Step::Write: writeTrue(s.myVar, game::keyNamed(st.arg)); break;
            case Step::Play:
                e.gotoAndPlay(at(e, view, st.arg), st.label);
                animating = true;
                break;
            case Step::Show: e.setVisible(at(e, view, st.arg), true); break;
            case Step::StackedStart: stackedEndingStart(e); break;
            case Step::StackedTake: stackedTakeFun(e, r.item); break;
            case Step::Use: coomonremo(e, animating); break;
            case Step::CheckWheels: e.after(kCheckDelayMs, Wheel_Fun); break;
            case Step::CheckRounds: e.after(kCheckDelayMs, Round_Fun); break;
            case Step::CheckIcons: e.after(kCheckDelayMs, Icon_Fun); break;
        }
    }
}

void Wheel_Fun(Engine& e) {
    game::Context& s = game::context(e);
    if (!allTrue(s.myVar, game::keys::wheelHitted, 4)) return;
    writeTrue(s.myVar, game::keys::Wheels_hitted);
    if (const ClipId view = stillOpen(s, "Clip2.mv13"); e.valid(view)) e.gotoAndStop(e.child(view, "box1"), "a2");
}

void Round_Fun(Engine& e) {
    game::Context& s = game::context(e);
    if (!allTrue(s.myVar, game::keys::roundHitted, 5)) return;
    writeTrue(s.myVar, game::keys::Rounds_hitted);
    if (const ClipId view = stillOpen(s, "Clip3.mv22"); e.valid(view)) e.gotoAndStop(view, "a3");
}

void Icon_Fun(Engine& e) {
    game::Context& s = game::context(e);
    if (!allTrue(s.myVar, game::keys::iconHitted, 3)) return;
    writeTrue(s.myVar, game::keys::Icons_hitted);
    if (const ClipId view = stillOpen(s, "Clip5.mv30"); e.valid(view)) e.gotoAndStop(e.child(view, "box1"), "a2");
}

bool writeFullSets(game::MyVar& v) {
    struct Set {
        game::Key (*places)(int);
        int count;
        game::Key done;
    };
    const Set sets[] = {{game::keys::wheelHitted, 4, game::keys::Wheels_hitted},
                        {game::keys::roundHitted, 5, game::keys::Rounds_hitted},
                        {game::keys::iconHitted, 3, game::keys::Icons_hitted}};
    bool wrote = false;
    for (const Set& set : sets) {
        if (allTrue(v, set.places, set.count) && !v.isTrue(set.done)) {
            v.setBool(set.done, true);
            wrote = true;
        }
    }
    return wrote;
}

void WinebottleFun(Engine& e) {
    game::Context& s = game::context(e);
    if (allTrue(s.myVar, game::keys::winebottleHitted, 4)) {
        s.bar.WinebottleTakeFun();
        return;
    }
    e.setVisible(s.bar.slot(1), true);
    s.bar.subtakeInv(1);
}

}  // namespace tw::inventory
