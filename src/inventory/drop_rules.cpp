/*
 * Turns the rows of the drops table into rules, finds the one that accepts a released item, and
 * carries out its steps. Reading checks item ids, record keys and step words up front, so the
 * later stages look names up without testing them again. Reading and installing are separate
 * calls, and the installed list is shared by matching and applying. Matching narrows from scene to
 * view, target and record conditions before it tests where the flying item lies. Applying may
 * start delayed checks, which know nothing of the rule and work from the record and the open view
 * as they are by then.
 */
#include "inventory/drop_rules.h"

#include <algorithm>
#include <string>
#include <utility>

#include "game/context.h"
#include "game/save_keys.h"
#include "inventory/catalogue.h"
#include "inventory/drag.h"
#include "inventory/inventory_bar.h"
#include "platform/engine/table.h"
#include "rooms/navigation.h"
#include "rooms/zoom_views.h"

namespace tw::inventory {

using platform::ClipId;
using platform::Engine;

namespace {

// Built on first use and replaced only by a swap, so rule pointers and spans handed out earlier
// keep pointing at the old elements, which then belong to whoever holds the vector
// installDropRules returned.
std::vector<DropRule>& installed() {
    static std::vector<DropRule> rules;
    return rules;
}

constexpr std::string_view kColumns[] = {"item", "scene", "where", "view", "frame", "target", "at",
                                         "area", "panelOpen", "needs", "steps"};

// Splits on spaces alone and yields no empty words: " play  a2 " gives "play" and "a2". A tab
// would stay inside its word.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        // The last word has no space after it, so find gives npos and the minimum turns that into
        // the end of the text.
        const std::size_t stop = std::min(text.find(' ', start), text.size());
        out.emplace_back(text.substr(start, stop - start));
        at = stop;
    }
    return out;
}

// Keys are checked while the row is at hand to be named in the error; holds and applyRule later
// pass them to keyNamed with no check of their own.
void requireKey(const platform::TableRow& row, std::string_view column, std::size_t entry, const std::string& key) {
    if (game::isRecordKey(key)) return;
    row.failAt(column, entry, "names the record key \"" + key + "\", which the key table (" + std::string(game::kKeyTable) +
                                  ") does not have; add it there or fix the name");
}

// The spaces around "=" are required: "KEY = true" splits into three words, while "KEY=true" is a
// single word and is refused.
Need readNeed(const platform::TableRow& row, std::size_t k, const std::string& text) {
    const std::vector<std::string> w = words(text);
    if (w.size() != 3 || w[1] != "=" || (w[2] != "true" && w[2] != "false" && w[2] != "1")) {
        row.failAt("needs", k, "has the need \"" + text + "\"; write \"KEY = true\", \"KEY = false\" or \"KEY = 1\" (a taken flag)");
    }
    requireKey(row, "needs", k, w[0]);
    return {w[0], w[2] == "true" ? Need::True : w[2] == "false" ? Need::False : Need::One};
}

// Takes the first form whose fixed words open the text and whose argument count fits. A form that
// matches in words but not in count is passed over, so "write" without a key ends in the failure
// below.
Step readStep(const platform::TableRow& row, std::size_t k, const std::string& text) {
    struct Form {
        std::string_view words;  ///< its fixed words
        Step::Op op;
        int args;                ///< the words after them
    };
    static constexpr Form kForms[] = {
        {"lock input", Step::LockInput, 0},     {"down button off", Step::DownBtnOff, 0},
        {"write", Step::Write, 1},              {"play", Step::Play, 2},
        {"show", Step::Show, 1},                {"stacked start", Step::StackedStart, 0},
        {"stacked take", Step::StackedTake, 0}, {"use", Step::Use, 0},
        {"check wheels", Step::CheckWheels, 0}, {"check rounds", Step::CheckRounds, 0},
        {"check icons", Step::CheckIcons, 0},
    };
    const std::vector<std::string> w = words(text);
    for (const Form& f : kForms) {
        const std::vector<std::string> fixed = words(f.words);
        if (w.size() < fixed.size() || !std::equal(fixed.begin(), fixed.end(), w.begin())) continue;
        const std::size_t args = w.size() - fixed.size();
        Step st{f.op};
        // The path of "play" is optional, so this comes before the exact count test, which would
        // refuse one argument. "play box1 a2" gives path box1 and label a2; "play a2" leaves the
        // path empty, meaning the view itself.
        if (f.op == Step::Play && (args == 1 || args == 2)) {
            st.arg = args == 2 ? w[1] : "";
            st.label = w.back();
            return st;
        }
        if (static_cast<int>(args) != f.args) continue;
        if (args == 1) st.arg = w[1];
        if (f.op == Step::Write) requireKey(row, "steps", k, st.arg);
        return st;
    }
    row.failAt("steps", k, "has the step \"" + text + "\", which is none of \"lock input\", \"down button off\", \"write KEY\", "
                           "\"play [PATH] LABEL\", \"show PATH\", \"stacked start\", \"stacked take\", \"use\", "
                           "\"check wheels\", \"check rounds\", \"check icons\"");
}

// Needs the catalogue and the key table in place first, because the item and the keys are checked
// against them here.
DropRule readRule(const platform::TableRow& row) {
    DropRule r;
    r.row = static_cast<int>(row.index()) + 1;
    r.item = row.integer("item");
    if (item(r.item) == nullptr) {
        row.fail("item", "names the item " + std::to_string(r.item) + ", which is not in the catalogue (" +
                             std::string(kItemTable.where) + ", items 1 to " + std::to_string(catalogue().size()) +
                             "), so the drag could never do anything; add the item there or fix the id");
    }
    r.scene = row.text("scene", "");
    const std::string where = row.text("where", "closeup");
    if (where == "closeup") {
        r.where = Where::CloseUp;
    } else if (where == "scene") {
        r.where = Where::Scene;
    } else if (where == "panel") {
        r.where = Where::Panel;
    } else {
        row.fail("where", "has \"" + where + "\"; a rule holds on a \"closeup\", in the \"scene\" or on the \"panel\"");
    }
    r.view = row.text("view");
    r.viewFrame = row.integer("frame", 2);
    r.target = row.text("target", "");
    r.targetAt = row.text("at", "");
    // A target without a label could not be compared, and a label without a target would be
    // silently ignored by readyArea. The error names whichever column is empty.
    if (r.target.empty() != r.targetAt.empty()) {
        row.fail(r.target.empty() ? "at" : "target", "needs both \"target\" and \"at\" (the label it rests at), or neither");
    }
    r.area = row.text("area", "");
    // "panelOpen" only lifts the ban on dropping while DragClip is set; it does not demand that
    // the panel be open.
    r.panelClosed = !row.flag("panelOpen", false);
    const std::vector<std::string> needs = row.texts("needs");
    for (std::size_t k = 0; k < needs.size(); ++k) r.needs.push_back(readNeed(row, k, needs[k]));
    const std::vector<std::string> steps = row.texts("steps");
    // A rule without steps could still match, and would then keep later rows from being tried
    // while doing nothing.
    if (steps.empty()) row.fail("", "has no \"steps\": what the drop does; give at least one");
    for (std::size_t k = 0; k < steps.size(); ++k) r.steps.push_back(readStep(row, k, steps[k]));
    return r;
}

constexpr double kCheckDelayMs = 100;

/// A path from a clip; the empty path is the clip itself.
ClipId at(const Engine& e, ClipId from, std::string_view path) { return path.empty() ? from : e.find(from, path); }

// True and One are tested alike and differ only in how the table spells them. False holds for
// whatever does not read as true.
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
        // The rule's view path plays no part here: the panel is always the shell's own control.
        case Where::Panel: view = s.control("panel"); break;
    }
    // Also catches a scene view that was not found, since that case does no validity test of its
    // own.
    return e.valid(view) && e.currentFrame(view) == r.viewFrame ? view : ClipId{};
}

// Adds to readyArea the two tests it leaves out: the panel ban and whether the flying item lies on
// the area. A valid readyArea alone therefore does not mean the drop is taken.
bool ruleHolds(game::Context& s, const DropRule& r) {
    if (r.panelClosed && s.bar.DragClip) return false;
    const ClipId area = readyArea(s.engine, r);
    return s.engine.valid(area) && s.engine.dropsOn(s.control("called"), area);
}

/// The view is still open on screen (a check that finds it closed only writes its flag).
ClipId stillOpen(game::Context& s, std::string_view path) {
    const ClipId view = s.engine.find(s.root(), path);
    if (!s.views.downPressed() || s.views.openView() != view || s.engine.currentFrame(view) < 2) return {};
    return view;
}

// Members are numbered from 1 up to and including n.
bool allTrue(const game::MyVar& v, game::Key (*family)(int), int n) {
    for (int c = 1; c <= n; ++c) {
        if (!v.isTrue(family(c))) return false;
    }
    return true;
}

// Flushes per key, so a rule with two write steps saves them one after the other, and a stop
// between them can leave just the first.
void writeTrue(game::MyVar& v, game::Key key) {
    v.setBool(key, true);
    v.flush();
}

}  // namespace

std::span<const DropRule> dropRules() { return installed(); }

// The whole table is read before anything is returned, so a fault in a late row leaves the
// installed rules as they were. Row order is kept because it decides which rule wins.
std::vector<DropRule> readDropRules(const platform::ContentSet& content) {
    const platform::Table table = platform::readTable(content, "drops", kColumns);
    std::vector<DropRule> out;
    for (const platform::TableRow& row : table.rows) out.push_back(readRule(row));
    return out;
}

// Keep the returned table to put the former rules back with a second call.
std::vector<DropRule> installDropRules(std::vector<DropRule> next) {
    std::swap(installed(), next);
    return next;
}

ClipId readyArea(Engine& e, const DropRule& r) {
    game::Context& s = game::context(e);
    if (!r.scene.empty() && e.currentLabel(s.root()) != r.scene) return {};
    const ClipId view = shownView(s, r);
    if (!e.valid(view)) return {};
    if (!r.target.empty()) {
        const ClipId target = e.find(view, r.target);
        if (!e.valid(target) || e.currentLabel(target) != r.targetAt) return {};
    }
    for (const Need& n : r.needs) {
        if (!holds(s.myVar, n)) return {};
    }
    // With an empty area path the view itself must hold `mchit1`.
    return e.child(at(e, view, r.area), "mchit1");
}

// Where two rules for one item both hold, the earlier row wins, so a narrower rule belongs above a
// broader one. The pointer refers to the installed table and should not be kept across an install.
const DropRule* matchingRule(Engine& e, int itemId) {
    game::Context& s = game::context(e);
    for (const DropRule& r : installed()) {
        if (r.item == itemId && ruleHolds(s, r)) return &r;
    }
    return nullptr;
}

// Does not test the rule again; call it straight after matchingRule, while the view is still shown
// as the rule asks. The view is looked up once, before any step can change that state.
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
            // Only a Play earlier in the list counts. "play box1 a2" followed by "use" keeps the
            // input lock for the animation; the other way round, "use" is told that nothing is
            // running.
            case Step::Use: coomonremo(e, animating); break;
            case Step::CheckWheels: e.after(kCheckDelayMs, Wheel_Fun); break;
            case Step::CheckRounds: e.after(kCheckDelayMs, Round_Fun); break;
            case Step::CheckIcons: e.after(kCheckDelayMs, Icon_Fun); break;
        }
    }
}

// Runs after a placement and does nothing until the set is full: with three of the four wheels set
// it returns at once. The flag is written before the view is looked at, so closing the view in the
// meantime loses only the picture change.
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
    // Unlike the wheels and icons, the view itself changes frame here, not a `box1` inside it.
    if (const ClipId view = stillOpen(s, "Clip3.mv22"); e.valid(view)) e.gotoAndStop(view, "a3");
}

void Icon_Fun(Engine& e) {
    game::Context& s = game::context(e);
    if (!allTrue(s.myVar, game::keys::iconHitted, 3)) return;
    writeTrue(s.myVar, game::keys::Icons_hitted);
    if (const ClipId view = stillOpen(s, "Clip5.mv30"); e.valid(view)) e.gotoAndStop(e.child(view, "box1"), "a2");
}

// Works on the record alone, so repairRecord can call it before any clip is set up. The counts 4,
// 5 and 3 repeat those in the three checks above and must change with them.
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
        // Sets already marked done are skipped, so the result reports new writes only and a second
        // call returns false.
        if (allTrue(v, set.places, set.count) && !v.isTrue(set.done)) {
            v.setBool(set.done, true);
            wrote = true;
        }
    }
    return wrote;
}

// After the second glass, for example, the third flag is still unset, so the bottle goes back
// through subtakeInv, which sees a filled glass and uses the single direct flight instead of the
// three-leg one.
void WinebottleFun(Engine& e) {
    game::Context& s = game::context(e);
    if (allTrue(s.myVar, game::keys::winebottleHitted, 4)) {
        s.bar.WinebottleTakeFun();
        return;
    }
    // subtakeInv places the slot but does not make it visible, so that is done here first.
    e.setVisible(s.bar.slot(1), true);
    s.bar.subtakeInv(1);
}

}  // namespace tw::inventory
