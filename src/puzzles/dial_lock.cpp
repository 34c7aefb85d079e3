#include "puzzles/dial_lock.h"

#include "platform/audio/audio.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/answers.h"
#include "game/context.h"
#include "inventory/catalogue.h"
#include "inventory/inventory_bar.h"
#include "puzzles/clue_wait.h"
#include "platform/engine/controls.h"
#include "rooms/zoom_views.h"
#include "views/completion.h"

namespace tw::puzzles {

using game::Answer;
using game::AnswerKind;
using game::answer;
using game::answerForLock;
using game::checkControls;
using game::cluesSeen;
using game::controlsOf;
using game::kAnswerTable;
using game::matches;

namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr auto kClick = PointerEventType::Click;

/// What a counter keeps while its lock shows: its clicks, and whether it has been clicked.
struct CounterState {
    int count = 0;
    bool clicked = false;
};

/// Marks done each view the solve completes whose row holds; the caller flushes. A view done in
/// the scene shown stops taking clicks at once: the scene registers its views again only on entry
/// and when a close-up is left, and the view may stand beside the one open (mv2 beside mv9).
void completeViews(Engine& e, std::span<const std::string> views) {
    for (const std::string& view : views) {
        if (views::complete(e, view, {.noFlush = true})) game::context(e).views.retire(views::completionRow(view)->view);
    }
}

// --- the lock ----------------------------------------------------------------------------------

const Answer* lockAnswer(Engine& e, ClipId lock) { return answer(e.params(lock).text("answer")); }

/// Where a lock drawer or box starts its opening.
constexpr std::string_view kContainerOpens = "a3";

/// The lock is the face of a drawer or box and opens that (it names no labels of its own).
bool opensContainer(Engine& e, ClipId lock) { return e.params(lock).text("openAt").empty(); }

void FunCall(Engine& e, const PointerEvent& ev);

/// The controls as the answer reads them: each dial's position, each counter's count.
std::vector<int> readControls(Engine& e, const Answer& a, const std::vector<ClipId>& controls) {
    std::vector<int> out;
    for (ClipId c : controls) {
        if (a.kind == AnswerKind::Counters) {
            const CounterState* st = e.state<CounterState>(c);
            out.push_back(st != nullptr ? st->count : 0);
        } else {
            out.push_back(e.currentFrame(c));
        }
    }
    return out;
}

/// CuboardFun, NumberFun, ... BubbleFun, MobileFun: arms the controls of a lock not yet solved.
/// Dials show the hand cursor; counters start at 0 and take clicks without it.
void StemFun(Engine& e, ClipId lock) {
    const Answer* a = lockAnswer(e, lock);
    if (a == nullptr) return;
    if (game::context(e).myVar.isTrue(a->solved)) {
        // A drawer or box rests open by itself; a lock that opens itself rests at its open state.
        if (!opensContainer(e, lock)) e.gotoAndStop(lock, e.params(lock).text("openedAt"));
        return;
    }
    for (ClipId c : controlsOf(e, lock, *a)) {
        if (a->kind == AnswerKind::Counters) {
            if (CounterState* st = e.state<CounterState>(c)) *st = {};
            e.setFocusExcluded(c, true);
            e.listen(c, kClick, FunCall);
        } else {
            platform::armButton(e, c, kClick, FunCall);
        }
    }
}

/// CuboardFunDone, ...: the test, run after every click once the control has moved; when it
/// holds, the solve and, after the wait, the opening.
void StemFunDone(Engine& e, ClipId lock) {
    const Answer* a = lockAnswer(e, lock);
    if (a == nullptr) return;
    const std::vector<ClipId> controls = controlsOf(e, lock, *a);
    game::Context& s = game::context(e);
    if (!matches(*a, readControls(e, *a, controls))) return;
    if (!cluesSeen(s.myVar, *a)) {
        clueAwaited(e, controls);
        return;
    }
    const platform::Params& p = e.params(lock);
    if (const int item = p.integer("takes"); item != 0) s.bar.flyOut(item, lock);  // MobileTakeFun
    e.setInputLocked(true);
    s.myVar.setBool(a->solved, true);
    completeViews(e, p.texts("completes"));
    s.myVar.flush();
    for (ClipId c : controls) platform::disarmButton(e, c, kClick, FunCall);
    const bool container = opensContainer(e, lock);
    const ClipId opens = container ? e.parent(lock) : lock;
    const std::string openAt = container ? std::string(kContainerOpens) : p.text("openAt");
    e.after(p.integer("waitMs"), [opens, openAt](Engine& en) {
        if (en.valid(opens)) en.gotoAndPlay(opens, openAt);
    });
}

/// The click handler of every control: a dial moves on one position and stays at its last; a
/// counter counts the click. Then the test.
void FunCall(Engine& e, const PointerEvent& ev) {
    const ClipId control = ev.listener;
    const ClipId lock = e.parent(control);
    const Answer* a = lockAnswer(e, lock);
    if (a == nullptr) return;
    e.sound().play(e.params(lock).text("turnSound"));
    if (a->kind == AnswerKind::Counters) {
        CounterState* st = e.state<CounterState>(control);
        if (st == nullptr) return;
        ++st->count;
        st->clicked = true;
        // Counts only grow; the counter shows its count up to its last frame.
        e.gotoAndStop(control, std::min(st->count + 1, e.totalFrames(control)));
    } else {
        e.nextFrame(control);  // stays on the last position
    }
    StemFunDone(e, lock);
}

// The answer fits the controls. A lock that opens itself names both its labels (the binder looks
// them up in its symbol); one that opens its container needs the container's "a3".
std::optional<platform::ParamFault> checkDialLock(const platform::PlacementView& at) {
    const auto a = answerForLock(at, {AnswerKind::Dials, AnswerKind::Counters}, "a dial lock");
    if (const auto* fault = std::get_if<platform::ParamFault>(&a)) return *fault;
    if (auto fault = checkControls(at, *std::get<const Answer*>(a))) return fault;
    const bool self = !at.params.text("openAt").empty();
    if (self != !at.params.text("openedAt").empty()) {
        return platform::ParamFault{self ? "openAt" : "openedAt",
                                    "a lock that opens itself names both \"openAt\" and \"openedAt\"; give the other "
                                    "too, or neither for a lock that opens the drawer or box that places it"};
    }
    if (self) return std::nullopt;
    if (at.parent == nullptr || at.parent->frameOf(kContainerOpens) == 0) {
        const std::string whose = at.parent != nullptr ? "\"" + at.parent->name + "\"" : "the root";
        return platform::ParamFault{"", "the lock opens the drawer or box that places it from \"" +
                                            std::string(kContainerOpens) + "\", but " + whose +
                                            " has no such label; place the lock in a lock drawer or box, or give "
                                            "\"openAt\" and \"openedAt\" for a lock that opens itself"};
    }
    return std::nullopt;
}

}  // namespace

void registerDialLock(platform::BehaviourRegistry& r) {
    r.add({.name = "dial_lock",
           .actions = {{1, StemFun}},
           .params = {{"answer", ParamType::Text, std::nullopt, &kAnswerTable},
                      {"openAt", ParamType::Label, std::string()},
                      {"openedAt", ParamType::Label, std::string()},
                      {"waitMs", ParamType::Int, 300},
                      {"takes", ParamType::Int, 0, &inventory::kItemTable},
                      {"completes", ParamType::Texts, std::vector<std::string>{}, &views::kViewTable},
                      {"turnSound", ParamType::Sound, std::string()}},
           .check = checkDialLock});
}

}  // namespace tw::puzzles
