// The dot lock on the rod in the examine panel: six two-state switches d1..d6 and the thin rod it
// guards. Each switch rests off at "a1" or "a5" and on at "a3"; a click throws it ("a2" on, "a4"
// off, "a2" from "a5"), and its arrival runs the lock's test, which opens the rod when the
// switches show the answer "Click" and its clue has been seen: input locked from then until the
// opened rod ("a2") offers the thin rod and shows the rod's slot opened in the bar. A throw locks
// no input, so switches thrown one after the other move together; a click on a switch still
// moving is kept and throws it again once it rests, so every tap counts.
#pragma once

#include "platform/engine/behaviour.h"

namespace tw::puzzles {

void registerDotLock(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
