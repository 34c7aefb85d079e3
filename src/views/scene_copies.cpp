/*
 * Registers three clip kinds whose frame 1 action stops the clip and sets its visibility from the
 * save record. Two share one template and differ only in the record number they read; the third
 * also waits for a flag.
 */
#include "views/scene_copies.h"

#include "shell/ads.h"

namespace tw::views {
namespace {

using platform::ClipId;
using platform::Engine;

// The names are constant arrays because a string literal cannot be a template argument; each
// instantiation is then a plain function for the action table.
template <const char* TakenFlag>
void sceneCopyShown(Engine& e, ClipId self) {
    e.stop(self);
    e.setMouseEnabled(self, false);
    e.setMouseChildren(self, false);
    const auto taken = shell::ads(e).myVar.integer(TakenFlag, 0, 1);
    e.setVisible(self, !(taken && *taken == 1));
}

constexpr char kCloth1Num[] = "cloth1Num";
constexpr char kMirror1Num[] = "mirror1Num";

// Taking the piece comes with the pickups; until then it only shows when it may be taken.
void pieceShown(Engine& e, ClipId self) {
    e.stop(self);
    const shell::MyVar& v = shell::ads(e).myVar;
    const auto taken = v.integer("piece1Num", 0, 1);
    e.setVisible(self, v.isTrue("ClockDone") && !(taken && *taken == 1));
}

}  // namespace

void registerSceneCopyBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "scene_copy_cloth", .actions = {{1, sceneCopyShown<kCloth1Num>}}});
    r.add({.name = "scene_copy_mirror", .actions = {{1, sceneCopyShown<kMirror1Num>}}});
    r.add({.name = "piece_on_wall", .actions = {{1, pieceShown}}});
}

}  // namespace tw::views
