// The dial lock kind: a lock whose controls are dials d1..dN, which move on one position (frame)
// a click and do not wrap, or counters c1..cN, which count their clicks. The lock reads its
// combination, clue flags and solved flag from the answer table by name; every lock of the room
// (the cupboard, number, doll, Sdov, text, color, bubble and mobile locks) is this kind placed
// with its answer:
//   { "answer": "Cuboard", "openAt": "", "openedAt": "", "waitMs": 300, "takes": 0,
//     "completes": ["mv2"] }
//   answer     the answer's name: dial positions (dials d1..dN, each with a frame for every
//              position the answer needs) or click counts (counters c1..cN, each with a frame for
//              every count from 0 to the one it needs: frame k shows the count k - 1)
//   openAt, openedAt  none (the default): the lock is the face of the drawer or box that places
//              it, which the solve plays from its "a3", and which rests open by itself once
//              solved (the lock arms nothing then). Both given: the lock opens itself, playing
//              from openAt, and rests at openedAt once solved (labels of its own symbol)
//   waitMs     the wait between the solve and the opening
//   takes      an item taken out of the bar at the moment of the solve, before input locks (the
//              phone of the mobile lock: MobileTakeFun); 0 for none
//   completes  the views the solve completes: each whose row holds once the solved flag is true
//              is marked done, and one that stands in the scene shown stops taking clicks at once
//
// A lock shown anew starts with its dials at position 1 and its counters at 0 (its children are
// made anew). Dials show the hand cursor; counters take clicks without it. Every click runs the
// test: all controls at their answer and every clue flag true. At the answer with a clue unseen,
// the lock stays shut and shows the line that it waits for a clue (clue_wait.h). When it holds: the item is taken,
// input locks, the solved flag and the completed views are written, the controls are disarmed
// where they stand, and after waitMs the opening plays (its animation gives input back).
#pragma once

#include "platform/engine/behaviour.h"

namespace tw::puzzles {

void registerDialLock(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
