#include "puzzles/clock.h"

#include "game/answers.h"
#include "rooms/navigation.h"
#include "rooms/zoom_views.h"
#include "game/context.h"
#include "views/completion.h"
#include "views/pickups.h"
#include "views/record.h"

namespace tw::puzzles {

using game::Answer;
using game::answer;
using game::kAnswerTable;

namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;

bool solved(Engine& e, ClipId clip) {
    const Answer* a = answer(e.params(clip).text("answer"));
    return a != nullptr && game::context(e).myVar.isTrue(a->solved);
}

// The piece is a sibling of the view, looked up by name under the view's parent.
ClipId pieceOf(Engine& e, ClipId view) { return e.child(e.parent(view), e.params(view).text("piece")); }

// Back on its spot, after the reward as on every scene entry, the clock decides its piece.
void spotShown(Engine& e, ClipId view) { ClockFun(e, view); }

void closeUpShown(Engine& e, ClipId view) {
    game::MyVar& v = game::context(e).myVar;
    const std::string& once = e.params(view).text("once");
    if (views::holds(v, once)) {
        e.gotoAndStop(view, "a4");
        return;
    }
    views::mark(v, once);
    e.gotoAndPlay(view, "a3");
}

void padShown(Engine& e, ClipId view) {
    if (solved(e, view)) e.gotoAndStop(view, "a5");
}

// The pad writes the solved flag, so a stop during the reward keeps the solve: the reward plays
// until the views it completes are done, after a restart again from its start.
bool rewarded(Engine& e, ClipId self) { return views::allDone(game::context(e).myVar, e.params(self).texts("completes")); }

void rewardShown(Engine& e, ClipId self) {
    if (!rewarded(e, self)) e.gotoAndPlay(self, "a2");
}

void rewardEnds(Engine& e, ClipId self) {
    if (rewarded(e, self)) return;
    game::Context& s = game::context(e);
    game::MyVar& v = s.myVar;
    const ClipId view = e.parent(self);
    v.setBool(answer(e.params(self).text("answer"))->solved, true);
    e.setVisible(s.control("Down_btn"), false);
    s.views.setDownPressed(false);
    s.nav.BtnVisible_Fun();
    e.setVisible(pieceOf(e, view), true);
    v.setBool(game::keys::mClipPressed, false);
    v.setNumber(game::keys::mcClip, 0);
    {
        // The answer and the views it completes: one commit.
        const game::MyVar::Moment moment(v);
        v.flush();
        views::completeAll(e, e.params(self).texts("completes"));
    }
    // The view goes back to its spot, which arms the piece; this clip goes with the close-up.
    e.gotoAndStop(view, "a1");
}

}  // namespace

void ClockFun(Engine& e, ClipId view) { views::showSpot(e, pieceOf(e, view)); }

void registerClock(platform::BehaviourRegistry& r) {
    r.add(rooms::viewKind({.name = "clock_view",
                           .actions = {{"a1", spotShown}, {"a2", closeUpShown}, {"a4", padShown}},
                           .labels = {"a3", "a4", "a5"},
                           .params = {{"answer", ParamType::Text, std::nullopt, &kAnswerTable},
                                      {"once", ParamType::RecordKey},
                                      {"piece", ParamType::Text}}}));
    r.add({.name = "clock_reward",
           .actions = {{1, rewardShown}, {"a3", rewardEnds}},
           .labels = {"a2", "a3"},
           .params = {{"answer", ParamType::Text, std::nullopt, &kAnswerTable},
                      {"completes", ParamType::Texts, std::vector<std::string>{}, &views::kViewTable}}});
}

}  // namespace tw::puzzles
