// The dial lock kind: a lock whose controls d1..dN are dials that move on one position (frame)
// a click and do not wrap. The lock reads its combination, clue flags and solved flag from the
// answer table by name; content places it with
//   { "answer": "Cuboard", "openAt": "a3", "openedAt": "a4", "waitMs": 300 }
// and gives it the labels those name. On its first frame it rests at "openedAt" once solved,
// and arms its dials otherwise. Every click tests the dials and the clue flags; when all hold,
// input locks, the solved flag is written, the dials are disarmed, and after waitMs the lock
// plays from "openAt" (its animation unlocks input at its end, by its resting frames).
#pragma once

#include "platform/behaviour.h"

namespace tw::puzzles {

void registerDialLock(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
