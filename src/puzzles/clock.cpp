#include "puzzles/clock.h"

#include "puzzles/answers.h"
#include "rooms/zoom_views.h"
#include "shell/ads.h"
#include "views/completion.h"
#include "views/pickups.h"
#include "views/record.h"

namespace tw::puzzles {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;

bool solved(Engine& e, ClipId clip) {
    const Answer* a = answer(e.params(clip).text("answer"));
    return a != nullptr && shell::ads(e).myVar.isTrue(a->solved);
}

ClipId pieceOf(Engine& e, ClipId view) { return e.child(e.parent(view), e.params(view).text("piece")); }

// Back on its spot, after the reward as on every scene entry, the clock decides its piece.
void spotShown(Engine& e, ClipId view) { ClockFun(e, view); }

void closeUpShown(Engine& e, ClipId view) {
    shell::MyVar& v = shell::ads(e).myVar;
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

void rewardShown(Engine& e, ClipId self) {
    if (!solved(e, self)) e.gotoAndPlay(self, "a2");
}

void rewardEnds(Engine& e, ClipId self) {
    if (solved(e, self)) return;
    shell::Ads& s = shell::ads(e);
    shell::MyVar& v = s.myVar;
    const ClipId view = e.parent(self);
    v.setBool(answer(e.params(self).text("answer"))->solved, true);
    e.setVisible(s.control("Down_btn"), false);
    s.views.setDownPressed(false);
    s.nav.BtnVisible_Fun();
    e.setVisible(pieceOf(e, view), true);
    v.setBool(shell::keys::mClipPressed, false);
    v.setNumber(shell::keys::mcClip, 0);
    {
        // The answer and the views it completes: one commit.
        const shell::MyVar::Moment moment(v);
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
