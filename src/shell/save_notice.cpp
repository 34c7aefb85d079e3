#include "shell/save_notice.h"

#include <memory>
#include <string>

#include "shell/ads.h"

namespace tw::shell {
namespace {

using platform::ClipId;
using platform::Engine;

constexpr const char* kFolderDetail = "The save folder cannot be written; the game keeps trying.";

/// Shown while progress is not saved, with the reason: the folder, or what stands in the
/// record's place (a link to a file elsewhere is not followed).
void showState(Engine& e, ClipId notice) {
    const platform::Store& store = ads(e).myVar.variableShared;
    e.setVisible(notice, !store.saving());
    if (store.saving()) return;
    const std::string detail = store.notAFile().empty()
                                   ? std::string(kFolderDetail)
                                   : "The save file " + store.name() + ".db is " + store.notAFile() +
                                         ", not a file, so it is not used.";
    e.setText(e.child(notice, "detail_txt"), detail);
}

void noticeShown(Engine& e, ClipId self) {
    e.stop(self);
    e.setMouseEnabled(self, false);
    e.setMouseChildren(self, false);
    showState(e, self);
    auto timer = std::make_shared<platform::TimerId>();
    *timer = e.every(kSaveNoticeCheckMs, [self, timer](Engine& en) {
        if (!en.valid(self)) {
            en.cancel(*timer);
            return;
        }
        showState(en, self);
    });
}

}  // namespace

void registerSaveNoticeBehaviours(platform::BehaviourRegistry& registry) {
    registry.add({.name = "save_notice", .actions = {{1, noticeShown}}});
}

}  // namespace tw::shell
