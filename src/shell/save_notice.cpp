#include "shell/save_notice.h"

#include "shell/ads.h"

namespace tw::shell {
namespace {

using platform::ClipId;
using platform::Engine;

void showState(Engine& e, ClipId notice) { e.setVisible(notice, !ads(e).myVar.variableShared.saving()); }

void recheck(Engine& e) {
    if (ads(e).myVar.flushed) ads(e).myVar.flushed();
}

void noticeShown(Engine& e, ClipId self) {
    e.stop(self);
    e.setMouseEnabled(self, false);
    e.setMouseChildren(self, false);
    showState(e, self);
    // The record's state changes only when it is flushed: the notice follows each of the game's
    // flushes, and the platform's own (made as the application leaves the front) once the
    // application is back. No timer: a still screen keeps the phone asleep.
    ads(e).myVar.flushed = [&e, self] {
        if (e.valid(self)) showState(e, self);
    };
    e.listenApp(platform::AppEvent::StageActivate, recheck);
}

}  // namespace

void registerSaveNoticeBehaviours(platform::BehaviourRegistry& registry) {
    registry.add({.name = "save_notice", .actions = {{1, noticeShown}}});
}

}  // namespace tw::shell
