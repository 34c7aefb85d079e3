// What stands on the walls besides the views: the scene copies of the cloth (clo1, on the table
// of "f2") and of the mirror (mir, on its stand in "f3"), shown until their item is taken, and
// the puzzle piece piece1 on the wall of "f2", shown once the clock lock is solved and until it
// is taken. The copies are part of the picture: presses go through them to the view behind.
#pragma once

#include "platform/behaviour.h"

namespace tw::views {

void registerSceneCopyBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::views
