#include "puzzles/swap_puzzle.h"

#include "platform/audio/audio.h"

#include <algorithm>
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

constexpr double kSwapSeconds = 0.5;
constexpr double kUnglowMs = 200;
constexpr double kSolvedWaitMs = 700;
constexpr const char* kSolvedLabel = "a4";  ///< the view's state once the puzzle is solved

/// The puzzle's fields while it is shown.
struct Swap {
    int clipCount = 0;  ///< sockets of the current pair clicked: 0 or 1 between clicks
    ClipId tempClip;    ///< the first socket of the pair
    ClipId Clip1;       ///< the piece over the first socket
    ClipId Clip2;       ///< the piece over the second
    platform::Point v1; ///< where Clip1 stood when it was selected
    platform::Point v2;
};

/// A socket's number, 1..N, kept on the socket when it is armed.
struct SocketNumber {
    int num = 0;
};

const Answer* swapAnswer(Engine& e, ClipId puzzle) { return answer(e.params(puzzle).text("answer")); }
int size(const Answer& a) { return static_cast<int>(a.accepted.size()); }
ClipId socketAt(Engine& e, ClipId puzzle, int k) { return e.child(puzzle, "hit" + std::to_string(k)); }
ClipId pieceAt(Engine& e, ClipId puzzle, int k) { return e.child(puzzle, "s" + std::to_string(k)); }
bool neighbours(int a, int b) { return a - b == 1 || b - a == 1; }

/// The number of the first piece, s1 first, whose area lies over the socket; 0 for none.
int pieceOver(Engine& e, ClipId puzzle, const Answer& a, ClipId socket) {
    for (int k = 1; k <= size(a); ++k) {
        if (e.overlaps(e.child(pieceAt(e, puzzle, k), "dd"), socket)) return k;
    }
    return 0;
}

void swap_fun(Engine& e, const PointerEvent& ev);
void arrowClicked(Engine& e, const PointerEvent& ev);

/// The arrow between sockets k and k + 1 (invalid where the puzzle draws none).
ClipId arrowAt(Engine& e, ClipId puzzle, int k) { return e.child(puzzle, "swap" + std::to_string(k)); }

void puzzleShown(Engine& e, ClipId self) {
    const Answer* a = swapAnswer(e, self);
    if (a == nullptr) return;
    // Solved: its own flag, written by the reveal, or the views its solve completes, written
    // at the solve, before the wait for the reveal that a stop may cut.
    const game::MyVar& v = game::context(e).myVar;
    if (v.isTrue(a->solved) || views::allDone(v, e.params(self).texts("completes"))) {
        e.gotoAndStop(e.parent(self), kSolvedLabel);
        return;
    }
    for (int h = 1; h <= size(*a); ++h) {
        const ClipId socket = socketAt(e, self, h);
        const ClipId piece = pieceAt(e, self, a->start[static_cast<std::size_t>(h - 1)]);
        e.setPosition(piece, e.x(socket), e.y(socket));
        e.setFocusExcluded(piece, true);
        platform::passPresses(e, piece);
        if (SocketNumber* n = e.state<SocketNumber>(socket)) n->num = h;
        platform::armButton(e, socket, PointerEventType::Click, swap_fun);
    }
    for (int k = 1; k < size(*a); ++k) {
        const ClipId arrow = arrowAt(e, self, k);
        if (!e.valid(arrow)) continue;
        if (SocketNumber* n = e.state<SocketNumber>(arrow)) n->num = k;
        platform::armButton(e, arrow, PointerEventType::Click, arrowClicked);
    }
}

/// The piece over a socket, selected: highlighted, with where it stands.
ClipId select(Engine& e, ClipId puzzle, const Answer& a, ClipId socket, platform::Point& at) {
    const int k = pieceOver(e, puzzle, a, socket);
    const ClipId piece = k == 0 ? ClipId{} : pieceAt(e, puzzle, k);
    e.setGlow(piece, kSelectedGlow);
    at = {e.x(piece), e.y(piece)};
    return piece;
}

void tweenEndFun(Engine& e, ClipId puzzle) {
    Swap* st = e.state<Swap>(puzzle);
    const Answer* a = swapAnswer(e, puzzle);
    if (st == nullptr || a == nullptr) return;
    game::Context& s = game::context(e);
    s.nav.EnabledFunc();
    e.setGlow(st->Clip1, std::nullopt);
    e.setGlow(st->Clip2, std::nullopt);
    st->Clip1 = st->Clip2 = {};
    std::vector<int> order;
    for (int k = 1; k <= size(*a); ++k) order.push_back(pieceOver(e, puzzle, *a, e.child(socketAt(e, puzzle, k), "dd")));
    if (!matches(*a, order)) return;
    if (!cluesSeen(s.myVar, *a)) {
        const ClipId whole[] = {puzzle};
        clueAwaited(e, whole);
        return;
    }
    s.nav.DisabledFunc();
    views::completeAll(e, e.params(puzzle).texts("completes"), {.picking = a->solved.name});
    for (int k = 1; k <= size(*a); ++k) {
        platform::disarmButton(e, socketAt(e, puzzle, k), PointerEventType::Click, swap_fun);
        platform::disarmButton(e, arrowAt(e, puzzle, k), PointerEventType::Click, arrowClicked);
    }
    const ClipId view = e.parent(puzzle);
    e.after(kSolvedWaitMs, [view](Engine& en) { en.gotoAndStop(view, kSolvedLabel); });
}

/// The pair selected (Clip1 over socket `first`, Clip2 over `second`) trades places when the
/// sockets are neighbours, in a move of kSwapSeconds with input locked; the pair's highlights go
/// kUnglowMs later, or when the move ends.
void trade(Engine& e, ClipId puzzle, Swap& st, int first, int second) {
    const ClipId one = st.Clip1;
    const ClipId two = st.Clip2;
    if (neighbours(first, second) && e.valid(one) && e.valid(two)) {
        game::context(e).nav.DisabledFunc();
        e.sound().play(e.params(puzzle).text("swapSound"));
        e.tween(one, {.x = st.v2.x, .y = st.v2.y}, kSwapSeconds, platform::Ease::QuadOut);
        e.tween(two, {.x = st.v1.x, .y = st.v1.y}, kSwapSeconds, platform::Ease::QuadOut,
                [puzzle](Engine& en) { tweenEndFun(en, puzzle); });
    }
    // The pair's highlights go; a piece selected anew in the meantime keeps its own.
    e.after(kUnglowMs, [puzzle, one, two](Engine& en) {
        const Swap* now = en.state<Swap>(puzzle);
        const ClipId selected = now != nullptr && now->clipCount == 1 ? now->Clip1 : ClipId{};
        for (const ClipId piece : {one, two}) {
            if (piece != selected) en.setGlow(piece, std::nullopt);
        }
    });
}

/// What a press on a socket or an arrow of the puzzle reads: the puzzle, its fields, the
/// number the pressed clip carries and the answer; null fields when the puzzle is not shown.
struct Pressed {
    ClipId puzzle;
    Swap* st = nullptr;
    const SocketNumber* n = nullptr;
    const Answer* a = nullptr;
};

Pressed pressedOn(Engine& e, ClipId clip) {
    const ClipId puzzle = e.parent(clip);
    return {puzzle, e.state<Swap>(puzzle), e.state<SocketNumber>(clip), swapAnswer(e, puzzle)};
}

void swap_fun(Engine& e, const PointerEvent& ev) {
    const ClipId x = ev.listener;
    const auto [puzzle, st, n, a] = pressedOn(e, x);
    if (st == nullptr || n == nullptr || a == nullptr) return;
    st->clipCount += 1;
    if (st->clipCount == 1) {
        st->tempClip = x;
        st->Clip1 = select(e, puzzle, *a, x, st->v1);
        return;
    }
    st->clipCount = 0;
    st->Clip2 = select(e, puzzle, *a, x, st->v2);
    const SocketNumber* first = e.state<SocketNumber>(st->tempClip);
    trade(e, puzzle, *st, first != nullptr ? first->num : 0, n->num);
}

// The arrow between sockets k and k + 1 trades their pieces as the two clicked in turn do; a
// piece selected before it is let go.
void arrowClicked(Engine& e, const PointerEvent& ev) {
    const auto [puzzle, st, n, a] = pressedOn(e, ev.listener);
    if (st == nullptr || n == nullptr || a == nullptr) return;
    if (st->clipCount == 1) e.setGlow(st->Clip1, std::nullopt);
    st->clipCount = 0;
    st->Clip1 = select(e, puzzle, *a, socketAt(e, puzzle, n->num), st->v1);
    st->Clip2 = select(e, puzzle, *a, socketAt(e, puzzle, n->num + 1), st->v2);
    trade(e, puzzle, *st, n->num, n->num + 1);
}

// The answer is an order of pieces with a start order, one socket and one piece for each place.
std::optional<platform::ParamFault> checkSwap(const platform::PlacementView& at) {
    const auto found = answerForLock(at, {AnswerKind::Order}, "a swap puzzle");
    if (const auto* fault = std::get_if<platform::ParamFault>(&found)) return *fault;
    const Answer& a = *std::get<const Answer*>(found);
    std::vector<int> start = a.start;
    std::sort(start.begin(), start.end());
    for (int k = 1; k <= size(a); ++k) {
        if (static_cast<int>(start.size()) != size(a) || start[static_cast<std::size_t>(k - 1)] != k) {
            return platform::ParamFault{"answer", "the answer \"" + std::string(a.name) +
                                                      "\" needs a start order naming each piece once; give it one in " +
                                                      std::string(kAnswerTable.where)};
        }
        for (const std::string stem : {"hit", "s"}) {
            const std::string name = stem + std::to_string(k);
            const int index = at.symbol.placementIndex(name);
            const platform::Placement* p = index < 0 ? nullptr : &at.symbol.placements[static_cast<std::size_t>(index)];
            const platform::SymbolDef* part =
                p != nullptr && p->kind == platform::PlacementKind::Symbol ? at.content.symbol(p->ref) : nullptr;
            if (part == nullptr || part->placementIndex("dd") < 0) {
                return platform::ParamFault{"answer", "the answer \"" + std::string(a.name) + "\" has " +
                                                          std::to_string(size(a)) + " places, but the symbol places no " +
                                                          name + " with a child dd; place it"};
            }
        }
    }
    // The arrows stand between neighbours: swap<k> between sockets k and k + 1, none beyond.
    if (const std::string past = "swap" + std::to_string(size(a)); at.symbol.placementIndex(past) >= 0) {
        return platform::ParamFault{"answer", "the symbol places " + past + ", but the answer \"" + std::string(a.name) +
                                                  "\" has " + std::to_string(size(a)) + " sockets, so the arrows are swap1 to swap" +
                                                  std::to_string(size(a) - 1) + "; remove it"};
    }
    if (at.parent != nullptr && at.parent->frameOf(kSolvedLabel) == 0) {
        return platform::ParamFault{"", "the swap puzzle's view \"" + at.parent->name +
                                            "\" has no label \"a4\", the state it goes to once solved; add it"};
    }
    return std::nullopt;
}

}  // namespace

void registerSwapPuzzle(platform::BehaviourRegistry& r) {
    std::vector<std::string> children;
    for (const char* c : {"hit1.dd", "s1.dd"}) children.emplace_back(c);
    r.add({.name = "swap_puzzle",
           .actions = {{1, puzzleShown}},
           .children = children,
           .params = {{"answer", ParamType::Text, std::nullopt, &kAnswerTable},
                      {"completes", ParamType::Texts, std::vector<std::string>{}, &views::kViewTable},
                      {"swapSound", ParamType::Sound, std::string()}},
           .check = checkSwap});
}

}  // namespace tw::puzzles
