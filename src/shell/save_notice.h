// The save notice: a line over every screen telling the player that progress is not being
// saved. It shows while the save record cannot reach disk (a read-only or full save folder,
// a failed flush) and goes once a flush gets through; the store keeps trying at every flush, and
// the notice looks again after each.
#pragma once

#include "platform/engine/behaviour.h"

namespace tw::shell {

/// Registers "save_notice": a clip of its own text and art, shown only while the record is not
/// being saved. It takes no pointer input, so nothing beneath it is covered.
void registerSaveNoticeBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::shell
