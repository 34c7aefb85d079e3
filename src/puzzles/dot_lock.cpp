#include "puzzles/dot_lock.h"

#include <string>
#include <vector>

#include "game/answers.h"
#include "game/context.h"
#include "platform/engine/controls.h"
#include "puzzles/clue_wait.h"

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

constexpr double kOpenWaitMs = 300;

const Answer* lockAnswer(Engine& e, ClipId lock) { return answer(e.params(lock).text("answer")); }

/// The throws a switch still owes: taps that came while it was moving, each thrown in turn as it
/// comes to rest.
struct OwedThrows {
    int count = 0;
};

/// Throws a resting switch: off ("a1", "a5") to on, on ("a3") to off. False when it is moving.
bool throwSwitch(Engine& e, ClipId sw) {
    const std::string_view at = e.currentLabel(sw);
    const char* next = at == "a1" || at == "a5" ? "a2" : at == "a3" ? "a4" : nullptr;
    if (next == nullptr || e.playing(sw)) return false;
    e.gotoAndPlay(sw, next);
    return true;
}

// A throw locks no input, so a player tapping one switch after another has every tap taken; a
// tap on a switch still moving is owed to it.
void switchClicked(Engine& e, const PointerEvent& ev) {
    const ClipId sw = ev.listener;
    if (throwSwitch(e, sw)) return;
    if (OwedThrows* owed = e.state<OwedThrows>(sw)) ++owed->count;
}

// The test, run when a switch comes to rest.
void test(Engine& e, ClipId lock) {
    const Answer* a = lockAnswer(e, lock);
    if (a == nullptr) return;
    const std::vector<ClipId> all = controlsOf(e, lock, *a);
    std::vector<int> states;
    for (ClipId sw : all) states.push_back(e.currentLabel(sw) == "a3" ? 1 : 0);
    game::MyVar& v = game::context(e).myVar;
    if (!matches(*a, states)) return;
    if (!cluesSeen(v, *a)) {
        clueAwaited(e, all);
        return;
    }
    e.setInputLocked(true);
    v.setBool(a->solved, true);
    v.flush();
    for (ClipId sw : all) platform::disarmButton(e, sw, PointerEventType::Click, switchClicked);
    e.after(kOpenWaitMs, [lock](Engine& en) { en.gotoAndStop(lock, "a2"); });
}

// A switch at rest throws again if a tap is owed to it, else the lock tests.
void switchSettled(Engine& e, ClipId self) {
    const ClipId lock = e.parent(self);
    const Answer* a = lockAnswer(e, lock);
    if (a == nullptr || game::context(e).myVar.isTrue(a->solved)) return;
    if (OwedThrows* owed = e.state<OwedThrows>(self); owed != nullptr && owed->count > 0) {
        --owed->count;
        throwSwitch(e, self);
        return;
    }
    test(e, lock);
}

void lockClosed(Engine& e, ClipId self) {
    const Answer* a = lockAnswer(e, self);
    if (a == nullptr) return;
    const std::vector<ClipId> all = controlsOf(e, self, *a);
    if (game::context(e).myVar.isTrue(a->solved)) {
        // Opened before, the switches stand as they opened it, not off as a new lock's do.
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (e.valid(all[k])) e.gotoAndStop(all[k], a->accepted[k].front() == 1 ? "a3" : "a1");
        }
        e.gotoAndStop(self, "a2");
        return;
    }
    for (ClipId sw : all) platform::armButton(e, sw, PointerEventType::Click, switchClicked);
}

void lockOpened(Engine& e, ClipId self) {
    game::Context& s = game::context(e);
    if (s.myVar.isTrue(game::keys::rod1Num)) return;  // the thin rod hides itself
    e.setInputLocked(false);
    e.gotoAndStop(e.find(s.root(), "pannals.content.md23"), "a2");  // the rod's opened look
    (void)self;
}

// The answer is switch states, one switch d<k> of the switch kind for each.
std::optional<platform::ParamFault> checkDotLock(const platform::PlacementView& at) {
    // The kind check matters because the test runs from the switch's own frame actions.
    const auto a = answerForLock(at, {AnswerKind::Switches}, "a dot lock");
    if (const auto* fault = std::get_if<platform::ParamFault>(&a)) return *fault;
    return checkControls(at, *std::get<const Answer*>(a), "dot_switch");
}

}  // namespace

void registerDotLock(platform::BehaviourRegistry& r) {
    r.add({.name = "dot_lock",
           .actions = {{"a1", lockClosed}, {"a2", lockOpened}},
           .children = {"rod1"},
           .params = {{"answer", ParamType::Text, std::nullopt, &kAnswerTable}},
           .check = checkDotLock});
    // Both resting labels reached by a throw run the test; "a1" has no action, so a switch first
    // shown tests nothing.
    r.add({.name = "dot_switch", .actions = {{"a3", switchSettled}, {"a5", switchSettled}}, .labels = {"a2", "a4"}});
}

}  // namespace tw::puzzles
