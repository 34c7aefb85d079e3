#include "puzzles/dial_lock.h"

#include <string>
#include <vector>

#include "platform/controls.h"
#include "puzzles/answers.h"
#include "shell/ads.h"

namespace tw::puzzles {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;
using platform::PointerEvent;
using platform::PointerEventType;

void dialClicked(Engine& e, const PointerEvent& ev);

void lockShown(Engine& e, ClipId self) {
    const platform::Params& p = e.params(self);
    const Answer* a = answer(p.text("answer"));
    if (a == nullptr) return;
    if (shell::ads(e).myVar.isTrue(a->solved)) {
        e.gotoAndStop(self, p.text("openedAt"));
        return;
    }
    for (ClipId d : controlsOf(e, self, *a)) platform::armButton(e, d, PointerEventType::Click, dialClicked);
}

void dialClicked(Engine& e, const PointerEvent& ev) {
    const ClipId dial = ev.listener;
    const ClipId lock = e.parent(dial);
    const platform::Params& p = e.params(lock);
    const Answer* a = answer(p.text("answer"));
    if (a == nullptr) return;
    e.nextFrame(dial);  // stays on the last position
    const std::vector<ClipId> controls = controlsOf(e, lock, *a);
    std::vector<int> positions;
    for (ClipId d : controls) positions.push_back(e.currentFrame(d));
    shell::MyVar& v = shell::ads(e).myVar;
    if (!matches(*a, positions) || !cluesSeen(v, *a)) return;
    e.setInputLocked(true);
    v.setBool(a->solved, true);
    v.flush();
    for (ClipId d : controls) platform::disarmButton(e, d, PointerEventType::Click, dialClicked);
    const std::string openAt = p.text("openAt");
    e.after(p.integer("waitMs"), [lock, openAt](Engine& en) { en.gotoAndPlay(lock, openAt); });
}

// The answer is dial positions, one dial d<k> for each, with a frame for every position needed.
std::optional<platform::ParamFault> checkDialLock(const platform::PlacementView& at) {
    const auto a = answerForLock(at, {AnswerKind::Dials}, "a dial lock");
    if (const auto* fault = std::get_if<platform::ParamFault>(&a)) return *fault;
    return checkControls(at, *std::get<const Answer*>(a));
}

}  // namespace

void registerDialLock(platform::BehaviourRegistry& r) {
    r.add({.name = "dial_lock",
           .actions = {{1, lockShown}},
           .params = {{"answer", ParamType::Text, std::nullopt, &kAnswerTable},
                      {"openAt", ParamType::Label, std::string("a3")},
                      {"openedAt", ParamType::Label, std::string("a4")},
                      {"waitMs", ParamType::Int, 300}},
           .check = checkDialLock});
}

}  // namespace tw::puzzles
