#include "shell/save_notice.h"

#include <string>

#include "shell/game_shell.h"

namespace tw::shell {

using game::MyVar;
namespace keys = game::keys;
namespace {

using platform::ClipId;
using platform::Engine;

constexpr const char* kFolderDetail = "The save folder cannot be written; the game keeps trying.";

/// Shown while progress is not saved, with the reason: the folder, or what stands in the
/// record's place (a link to a file elsewhere is not followed).
void showState(Engine& e, ClipId notice) {
    const platform::Store& store = gameShell(e).myVar.variableShared;
    e.setVisible(notice, !store.saving());
    if (store.saving()) return;
    const std::string detail = store.notAFile().empty()
                                   ? std::string(kFolderDetail)
                                   : "The save file " + store.name() + ".db is " + store.notAFile() +
                                         ", not a file, so it is not used.";
    e.setText(e.child(notice, "detail_txt"), detail);
}

void recheck(Engine& e) {
    if (gameShell(e).myVar.flushed) gameShell(e).myVar.flushed();
}

void noticeShown(Engine& e, ClipId self) {
    e.stop(self);
    e.setMouseEnabled(self, false);
    e.setMouseChildren(self, false);
    showState(e, self);
    // The record's state changes only when it is flushed: the notice follows each of the game's
    // flushes, and the platform's own (made as the application leaves the front) once the
    // application is back. No timer: a still screen keeps the phone asleep.
    gameShell(e).myVar.flushed = [&e, self] {
        if (e.valid(self)) showState(e, self);
    };
    e.listenApp(platform::AppEvent::StageActivate, recheck);
}

}  // namespace

void registerSaveNoticeBehaviours(platform::BehaviourRegistry& registry) {
    registry.add({.name = "save_notice", .actions = {{1, noticeShown}}});
}

}  // namespace tw::shell
