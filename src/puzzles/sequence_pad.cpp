#include "puzzles/sequence_pad.h"

#include "platform/audio/audio.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "game/answers.h"
#include "game/context.h"
#include "inventory/catalogue.h"
#include "inventory/inventory_bar.h"
#include "platform/engine/controls.h"
#include "puzzles/clue_wait.h"
#include "views/completion.h"

namespace tw::puzzles {

using game::Answer;
using game::AnswerKind;
using game::answer;
using game::answerForLock;
using game::cluesSeen;
using game::kAnswerTable;

namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;
using platform::PointerEvent;
using platform::PointerEventType;

/// What a pad counts while it is shown.
struct Presses {
    std::deque<int> last;  ///< the buttons of the latest presses, oldest first, at most the answer's length
};

/// A button's number, from 1, kept on the button when it is armed, and the end of its pressed
/// look.
struct ButtonNumber {
    int value = 0;
    platform::TimerId unlit;
};

/// A button's looks: as it stands, and pressed (shown for pressMs after each press).
constexpr std::string_view kButtonUp = "a1";
constexpr std::string_view kButtonPressed = "a2";

/// The button shows it was pressed for the pad's pressMs; a press during that time starts it again.
void lightUp(Engine& e, ClipId pad, ClipId button, ButtonNumber& n) {
    e.gotoAndStop(button, kButtonPressed);
    e.cancel(n.unlit);
    n.unlit = e.after(e.params(pad).integer("pressMs"), [button](Engine& en) {
        if (en.valid(button)) en.gotoAndStop(button, kButtonUp);
    });
}

ClipId keysOf(Engine& e, ClipId pad) {
    const std::string& path = e.params(pad).text("keys");
    return path.empty() ? pad : e.find(pad, path);
}

std::vector<ClipId> buttons(Engine& e, ClipId pad) {
    std::vector<ClipId> out;
    const ClipId holder = keysOf(e, pad);
    for (int k = 1;; ++k) {
        const ClipId b = e.child(holder, "c" + std::to_string(k));
        if (!e.valid(b)) return out;
        out.push_back(b);
    }
}

/// The pad a button belongs to: the nearest ancestor that is a sequence pad.
ClipId padOf(Engine& e, ClipId button) {
    for (ClipId c = e.parent(button); e.valid(c); c = e.parent(c)) {
        if (e.params(c).has("answer") && e.params(c).has("keys")) return c;
    }
    return {};
}

void pressed(Engine& e, const PointerEvent& ev);

void padShown(Engine& e, ClipId pad) {
    const Answer* a = answer(e.params(pad).text("answer"));
    if (a == nullptr || game::context(e).myVar.isTrue(a->solved)) return;
    int k = 0;
    for (ClipId b : buttons(e, pad)) {
        if (ButtonNumber* n = e.state<ButtonNumber>(b)) n->value = ++k;
        platform::armButton(e, b, PointerEventType::Click, pressed);
    }
}

void pressed(Engine& e, const PointerEvent& ev) {
    const ClipId pad = padOf(e, ev.listener);
    const platform::Params& p = e.params(pad);
    const Answer* a = answer(p.text("answer"));
    Presses* st = e.state<Presses>(pad);
    ButtonNumber* number = e.state<ButtonNumber>(ev.listener);
    if (a == nullptr || st == nullptr || number == nullptr) return;
    e.sound().play(p.text("keySound"));
    lightUp(e, pad, ev.listener, *number);
    // Each press dips the board from the top, one pressed during a dip too: the dip locks
    // nothing, so a player tapping quickly (the same key twice) has every press counted.
    if (!p.text("board").empty()) e.gotoAndPlay(e.find(pad, p.text("board")), "a2");
    // The pad reads its latest presses, as a keypad does: a slip costs only the presses before
    // it, and the player types the sequence again without leaving the close-up.
    const std::size_t length = a->accepted.size();
    st->last.push_back(number->value);
    if (st->last.size() > length) st->last.pop_front();
    // The test: the latest presses are the sequence, and the clue seen.
    game::Context& s = game::context(e);
    game::MyVar& v = s.myVar;
    if (st->last.size() != length) return;
    for (std::size_t k = 0; k < length; ++k) {
        const std::vector<int>& ok = a->accepted[k];
        if (std::find(ok.begin(), ok.end(), st->last[k]) == ok.end()) return;
    }
    if (!cluesSeen(v, *a)) {
        clueAwaited(e, buttons(e, pad));
        return;
    }
    // The item first: the bar's closing up after it gives input back, and the lock keeps it.
    if (const int item = p.integer("takes"); item != 0) s.bar.flyOut(item, pad);
    e.setInputLocked(true);
    if (p.flag("writesSolved")) v.setBool(a->solved, true);
    {
        // The answer and the views it completes: one commit.
        const game::MyVar::Moment moment(v);
        v.flush();
        views::completeAll(e, p.texts("completes"));
    }
    for (ClipId b : buttons(e, pad)) platform::disarmButton(e, b, PointerEventType::Click, pressed);
    const ClipId lock = e.parent(pad);
    const std::string then = p.text("then");
    const bool play = p.flag("play");
    const std::string reveals = p.text("reveals");
    e.after(p.integer("waitMs"), [lock, then, play, reveals](Engine& en) {
        if (play) {
            en.gotoAndPlay(lock, then);
        } else {
            en.gotoAndStop(lock, then);
        }
        // The solved flag was written at the solve, so the reveal, on its own, would rest at its
        // end as after a restart; reached by the solve itself, it plays.
        if (!reveals.empty()) {
            const ClipId reveal = en.find(lock, reveals);
            if (en.valid(reveal)) en.gotoAndPlay(reveal, "a2");
        }
    });
}

void boardPressed(Engine& e, ClipId self) { e.play(self); }

// The board rests again; the input lock is the solve's, which the lock's wait and opening hold
// until the box has opened, so the player cannot leave in between.
void boardDone(Engine& e, ClipId self) { e.gotoAndStop(self, "a1"); }

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The answer is presses of numbered buttons c1..cK (under "keys"), so every button the answer
// presses must exist; the board that dips and the label the lock goes to must exist too.
std::optional<platform::ParamFault> checkPad(const platform::PlacementView& at) {
    const auto found = answerForLock(at, {AnswerKind::Sequence, AnswerKind::Code}, "a sequence pad");
    if (const auto* fault = std::get_if<platform::ParamFault>(&found)) return *fault;
    const Answer& a = *std::get<const Answer*>(found);
    const platform::Params& p = at.params;
    const auto walk = at.content.walk(at.symbol, p.text("keys"));
    if (walk.target == nullptr) {
        return platform::ParamFault{"keys", "the path " + quoted(p.text("keys")) + " leads to no placed symbol (" +
                                                quoted(walk.in->name) + " places no symbol " + quoted(walk.missing) +
                                                "); give the path of the symbol holding the buttons c1, c2, ..."};
    }
    int buttons = 0;
    while (walk.target->placementIndex("c" + std::to_string(buttons + 1)) >= 0) ++buttons;
    // Every press shows: each button has its look as it stands and pressed.
    for (int k = 1; k <= buttons; ++k) {
        const platform::Placement& b =
            walk.target->placements[static_cast<std::size_t>(walk.target->placementIndex("c" + std::to_string(k)))];
        const platform::SymbolDef* look = b.kind == platform::PlacementKind::Symbol ? at.content.symbol(b.ref) : nullptr;
        if (look == nullptr || look->frameOf(kButtonUp) == 0 || look->frameOf(kButtonPressed) == 0) {
            return platform::ParamFault{"keys", "the button c" + std::to_string(k) + " of " + quoted(walk.target->name) +
                                                    " needs the labels \"a1\" (as it stands) and \"a2\" (pressed, shown "
                                                    "a moment after each press); place a symbol with both"};
        }
    }
    for (std::size_t k = 0; k < a.accepted.size(); ++k) {
        for (int v : a.accepted[k]) {
            if (v < 1 || v > buttons) {
                return platform::ParamFault{"answer", "the answer " + quoted(a.name) + " presses button " +
                                                          std::to_string(v) + " at press " + std::to_string(k + 1) +
                                                          ", but " + quoted(walk.target->name) + " has the buttons c1 to c" +
                                                          std::to_string(buttons) + "; place c" + std::to_string(v)};
            }
        }
    }
    if (!p.text("board").empty() && at.content.walk(at.symbol, p.text("board")).target == nullptr) {
        return platform::ParamFault{"board", "the path " + quoted(p.text("board")) +
                                                 " leads to no placed symbol; give the path of the board that dips"};
    }
    if (at.parent != nullptr && at.parent->frameOf(p.text("then")) == 0) {
        return platform::ParamFault{"then", "the label " + quoted(p.text("then")) + " is not a label of " +
                                                quoted(at.parent->name) +
                                                ", the lock that holds the pad; add it to its \"labels\" or fix the name"};
    }
    const std::string reveals = p.text("reveals");
    if (!reveals.empty() && at.parent != nullptr && at.parent->placementIndex(reveals) < 0) {
        return platform::ParamFault{"reveals", "the lock " + quoted(at.parent->name) + " places nothing named " +
                                                   quoted(reveals) + "; give the name of the reveal it places"};
    }
    return std::nullopt;
}

}  // namespace

void registerSequencePad(platform::BehaviourRegistry& r) {
    r.add({.name = "sequence_pad",
           .actions = {{1, padShown}},
           .params = {{"answer", ParamType::Text, std::nullopt, &kAnswerTable},
                      {"keys", ParamType::Text, std::string()},
                      {"board", ParamType::Text, std::string()},
                      {"writesSolved", ParamType::Bool, false},
                      {"completes", ParamType::Texts, std::vector<std::string>{}, &views::kViewTable},
                      {"takes", ParamType::Int, 0, &inventory::kItemTable},
                      {"waitMs", ParamType::Int, 300},
                      {"keySound", ParamType::Sound, std::string()},
                      {"pressMs", ParamType::Int, 200},
                      {"then", ParamType::Text},
                      {"play", ParamType::Bool, false},
                      {"reveals", ParamType::Text, std::string()}},
           .check = checkPad});
    r.add({.name = "press_board", .actions = {{"a2", boardPressed}, {"a3", boardDone}}, .labels = {"a1", "a2"}});
}

}  // namespace tw::puzzles
