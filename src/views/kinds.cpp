#include "views/kinds.h"

#include "game/answers.h"
#include "game/context.h"
#include "platform/engine/controls.h"
#include "views/completion.h"
#include "views/containers.h"
#include "views/pickups.h"
#include "views/record.h"
#include "views/targets.h"

namespace tw::views {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;

void indicatorShown(Engine& e, ClipId self) {
    if (game::context(e).myVar.isTrue(game::keyNamed(e.params(self).text("flag")))) e.gotoAndStop(self, "on");
}

void indicatorOn(Engine& e, ClipId self) { complete(e, e.params(self).text("done")); }

void sceneCopyShown(Engine& e, ClipId self) {
    const platform::Params& p = e.params(self);
    const game::MyVar& v = game::context(e).myVar;
    if (p.flag("passes")) platform::passPresses(e, self);
    const bool needed = p.text("needs").empty() || v.isTrue(game::keyNamed(p.text("needs")));
    e.setVisible(self, needed && !v.isTrue(game::keyNamed(p.text("taken"))));
}

// A wall's copy of a thing of a close-up: opened once any of its keys holds, shut again once
// `shut` does (a drawer that closes on its item), as the close-up's clip rests by the same keys.
void stateCopyShown(Engine& e, ClipId self) {
    const platform::Params& p = e.params(self);
    const game::MyVar& v = game::context(e).myVar;
    platform::passPresses(e, self);
    bool opened = false;
    for (const std::string& key : p.texts("open")) opened = opened || holds(v, key);
    if (opened && !holds(v, p.text("shut"))) e.gotoAndStop(self, "a2");
}

void decorationShown(Engine& e, ClipId self) {
    if (e.params(self).flag("passes")) {
        platform::passPresses(e, self);
    } else {
        // Set explicitly, whereas scene_copy leaves press handling untouched when `passes` is
        // false.
        platform::catchPresses(e, self);
    }
}

}  // namespace

void registerKindBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "indicator",
           .actions = {{"off", indicatorShown}, {"on", indicatorOn}},
           .labels = {"on"},
           .params = {{"flag", ParamType::RecordKey}, {"done", ParamType::Text, std::string(), &kViewTable}}});
    r.add({.name = "scene_copy",
           .actions = {{1, sceneCopyShown}},
           .params = {{"taken", ParamType::RecordKey},
                      {"needs", ParamType::RecordKey, std::string()},
                      {"passes", ParamType::Bool, true}}});
    r.add({.name = "state_copy",
           .actions = {{"a1", stateCopyShown}},
           .labels = {"a1", "a2"},
           .params = {{"open", ParamType::RecordKeys}, {"shut", ParamType::RecordKey, std::string()}}});
    registerPickupBehaviours(r);
    registerContainerBehaviours(r);
    registerTargetBehaviours(r);
    r.add({.name = "decoration", .actions = {{1, decorationShown}}, .params = {{"passes", ParamType::Bool, true}}});
    // A clue picture whose flag another clip writes (the pick that uncovers it): part of the
    // picture, held against the answer table like every clue picture.
    r.add({.name = "clue_sign",
           .actions = {{1, [](Engine& e, ClipId self) { platform::passPresses(e, self); }}},
           .params = {{"clue", ParamType::RecordKey},
                      {"answer", ParamType::Text, std::nullopt, &game::kAnswerTable},
                      {"shows", ParamType::Ints, std::vector<int>{}}}});
}

}  // namespace tw::views
