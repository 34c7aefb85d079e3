#include "shell/save_notice.h"

#include <memory>

#include "shell/ads.h"

namespace tw::shell {
namespace {

using platform::ClipId;
using platform::Engine;

void showState(Engine& e, ClipId notice) { e.setVisible(notice, !ads(e).myVar.variableShared.saving()); }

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
