#include "puzzles/tower.h"

#include "platform/audio/audio.h"

#include <array>
#include <string>
#include <vector>

#include "game/answers.h"
#include "game/context.h"
#include "platform/engine/controls.h"
#include "puzzles/clue_wait.h"
#include "rooms/navigation.h"
#include "views/completion.h"

namespace tw::puzzles {

using game::Answer;
using game::AnswerKind;
using game::answer;
using game::answerForLock;
using game::cluesSeen;
using game::kAnswerTable;
using game::matches;

namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr int kPegs = 3;
constexpr int kPerPeg = 5;
constexpr int kSlots = kPegs * kPerPeg;
constexpr int kEmpty = 1;          ///< a slot's frame with no disc
constexpr double kSolvedWaitMs = 200;
constexpr const char* kSolvedLabel = "a3";  ///< the view's state once the tower is solved
/// The drop zone of each peg, first peg first.
constexpr std::array<const char*, kPegs> kZones{"hit2", "hit", "hit1"};

/// The puzzle's fields while it is shown.
struct Tower {
    bool pressed = false;  ///< a disc is being dragged
    ClipId clip;           ///< the slot being dragged
};

/// What a slot keeps from the moment the puzzle was armed.
struct Slot {
    int num = 0;       ///< 1..15
    double dx = 0;     ///< its home, where it was drawn
    double dy = 0;
    int index = 0;     ///< its depth among the puzzle's children
};

ClipId slotAt(Engine& e, ClipId tower, int num) { return e.child(tower, "m" + std::to_string(num)); }
int pegOf(int num) { return (num - 1) / kPerPeg; }
bool topOfPeg(int num) { return num % kPerPeg == 0; }

/// The start layout by slot number: the five discs on the first peg, the largest at the bottom.
int startFrame(int num) { return num <= kPerPeg ? num + 1 : kEmpty; }

const Answer* towerAnswer(Engine& e, ClipId tower) { return answer(e.params(tower).text("answer")); }

void mcclick(Engine& e, const PointerEvent& ev);
void mcup(Engine& e, const PointerEvent& ev);

/// A slot holding a disc shows the hand; an empty one shows nothing to press.
void showsDisc(Engine& e, ClipId slot, int frame) {
    e.gotoAndStop(slot, frame);
    e.setHandCursor(slot, frame != kEmpty);
}

void towerShown(Engine& e, ClipId self) {
    Tower* t = e.state<Tower>(self);
    const Answer* a = towerAnswer(e, self);
    if (t == nullptr || a == nullptr) return;
    t->pressed = false;
    t->clip = {};
    // Solved: its own flag, written by the reveal, or the views its solve completes, written
    // at the solve, before the wait for the reveal that a stop may cut.
    const game::MyVar& v = game::context(e).myVar;
    if (v.isTrue(a->solved) || views::allDone(v, e.params(self).texts("completes"))) {
        e.gotoAndStop(e.parent(self), kSolvedLabel);
        return;
    }
    for (int num = 1; num <= kSlots; ++num) {
        const ClipId s = slotAt(e, self, num);
        Slot* st = e.state<Slot>(s);
        if (st == nullptr) continue;
        *st = {num, e.x(s), e.y(s), e.childIndex(s)};
        platform::armButton(e, s, PointerEventType::Press, mcclick);
        showsDisc(e, s, startFrame(num));
    }
}

void mcclick(Engine& e, const PointerEvent& ev) {
    const ClipId s = ev.listener;
    const ClipId tower = e.parent(s);
    Tower* t = e.state<Tower>(tower);
    const Slot* st = e.state<Slot>(s);
    if (t == nullptr || st == nullptr || t->pressed) return;
    // Only the top disc of a peg comes off.
    if (e.currentFrame(s) == kEmpty) return;
    if (!topOfPeg(st->num) && e.currentFrame(slotAt(e, tower, st->num + 1)) != kEmpty) return;
    e.raiseToTop(s);
    t->pressed = true;
    t->clip = s;
    e.startDrag(s, false);
    e.sound().play(e.params(tower).text("takeSound"));
    e.listenStage(PointerEventType::Release, mcup);
}

/// The disc goes back to its slot, still showing.
void goHome(Engine& e, ClipId s, const Slot& st) {
    e.stopDrag();
    e.setPosition(s, st.dx, st.dy);
}

/// Drops the disc of slot s on peg `to` (0..2): onto the lowest empty slot there, if that slot is
/// the bottom one or stands on a larger disc.
void dropOn(Engine& e, ClipId tower, Tower& t, ClipId s, const Slot& st, int to) {
    int target = to * kPerPeg + 1;
    while (target < (to + 1) * kPerPeg && e.currentFrame(slotAt(e, tower, target)) != kEmpty) ++target;
    const int disc = e.currentFrame(s);
    const bool bottom = target == to * kPerPeg + 1;
    if (!bottom && e.currentFrame(slotAt(e, tower, target - 1)) >= disc) {
        goHome(e, s, st);
        return;
    }
    showsDisc(e, slotAt(e, tower, target), disc);
    showsDisc(e, s, kEmpty);
    goHome(e, s, st);
    t.clip = {};
}

void checkfun(Engine& e, ClipId tower) {
    const Answer* a = towerAnswer(e, tower);
    if (a == nullptr) return;
    // The peg of each disc, the largest (frame 2) first.
    std::vector<int> pegs(a->accepted.size(), 0);
    for (int num = 1; num <= kSlots; ++num) {
        const int disc = e.currentFrame(slotAt(e, tower, num)) - 1;
        if (disc >= 1 && disc <= static_cast<int>(pegs.size())) pegs[static_cast<std::size_t>(disc - 1)] = pegOf(num) + 1;
    }
    game::Context& s = game::context(e);
    if (!matches(*a, pegs)) return;
    if (!cluesSeen(s.myVar, *a)) {
        const ClipId whole[] = {tower};
        clueAwaited(e, whole);
        return;
    }
    s.nav.DisabledFunc();
    views::completeAll(e, e.params(tower).texts("completes"), {.picking = a->solved.name});
    for (int num = 1; num <= kSlots; ++num) platform::disarmButton(e, slotAt(e, tower, num), PointerEventType::Press, mcclick);
    const ClipId view = e.parent(tower);
    e.after(kSolvedWaitMs, [view](Engine& en) { en.gotoAndStop(view, kSolvedLabel); });
}

// The release of a dragged disc, wherever the pointer is.
void mcup(Engine& e, const PointerEvent&) {
    e.unlistenStage(PointerEventType::Release, mcup);
    const ClipId s = e.dragged();
    const ClipId tower = e.parent(s);
    Tower* t = e.state<Tower>(tower);
    const Slot* st = e.state<Slot>(s);
    if (t == nullptr || st == nullptr || !t->pressed || t->clip != s) return;
    t->pressed = false;
    // Set down on another peg or back on its own, the disc is heard landing.
    e.sound().play(e.params(tower).text("setSound"));
    e.setChildIndex(s, st->index);
    const int from = pegOf(st->num);
    for (int to = 0; to < kPegs; ++to) {
        if (to == from || !e.overlaps(s, e.child(tower, kZones[static_cast<std::size_t>(to)]))) continue;
        dropOn(e, tower, *t, s, *st, to);
        checkfun(e, tower);
        return;
    }
    goHome(e, s, *st);
}

// The answer is a tower arrangement, and the view that holds the tower has its solved state.
std::optional<platform::ParamFault> checkTower(const platform::PlacementView& at) {
    const auto a = answerForLock(at, {AnswerKind::Tower}, "a tower");
    if (const auto* fault = std::get_if<platform::ParamFault>(&a)) return *fault;
    if (std::get<const Answer*>(a)->accepted.size() != kPerPeg) {
        return platform::ParamFault{"answer", "a tower has five discs; name an answer with a peg for each of five"};
    }
    for (int num = 1; num <= kSlots; ++num) {
        const std::string name = "m" + std::to_string(num);
        const int index = at.symbol.placementIndex(name);
        const platform::Placement* p = index < 0 ? nullptr : &at.symbol.placements[static_cast<std::size_t>(index)];
        const platform::SymbolDef* slot = p && p->kind == platform::PlacementKind::Symbol ? at.content.symbol(p->ref) : nullptr;
        if (slot == nullptr || slot->frameCount < kEmpty + kPerPeg) {
            return platform::ParamFault{"", "the tower's slot " + name + " must be a placed symbol of " +
                                                std::to_string(kEmpty + kPerPeg) +
                                                " frames (1 empty, 2 to 6 the discs from the largest)"};
        }
    }
    if (at.parent != nullptr && at.parent->frameOf(kSolvedLabel) == 0) {
        return platform::ParamFault{"", "the tower's view \"" + at.parent->name +
                                            "\" has no label \"a3\", the state it goes to once solved; add it"};
    }
    return std::nullopt;
}

std::vector<std::string> towerChildren() {
    std::vector<std::string> out(kZones.begin(), kZones.end());
    for (int num = 1; num <= kSlots; ++num) out.push_back("m" + std::to_string(num));
    return out;
}

}  // namespace

void registerTower(platform::BehaviourRegistry& r) {
    r.add({.name = "tower",
           .actions = {{1, towerShown}},
           .children = towerChildren(),
           .params = {{"answer", ParamType::Text, std::nullopt, &kAnswerTable},
                      {"completes", ParamType::Texts, std::vector<std::string>{}, &views::kViewTable},
                      {"takeSound", ParamType::Sound, std::string()},
                      {"setSound", ParamType::Sound, std::string()}},
           .check = checkTower});
}

}  // namespace tw::puzzles
