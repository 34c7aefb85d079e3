// The tower of discs in mv4's close-up: five discs on three pegs, moved one at a time by dragging
// the top disc of a peg onto another peg, never a larger disc onto a smaller one. Solved when the
// discs stand on the pegs the answer names (all on the third, largest at the bottom) and its clue
// has been seen; the view then goes on to its solved state, where a reveal offers its item.
//
//   tower { "answer": "Puzz", "completes": [views] }
//     children m1..m15, the slots, five per peg from the bottom (m1..m5 the first peg, m6..m10 the
//     second, m11..m15 the third); frame 1 of a slot is empty and shows nothing, frames 2..6 the
//     discs from the largest to the smallest, so a smaller frame is a larger disc;
//     hit2, hit, hit1: the drop zones of the first, second and third peg, drop areas that do not
//     overlap, each narrow enough that a disc released centred over a peg overlaps that peg's
//     zone only;
//     completes: the views the solution completes (views/completion.h), the answer's solved flag
//     counted as holding (the reveal writes it when it first shows). Solved, it locks input,
//     completes them, disarms the discs and 200 ms later stops
//     the view that holds it at "a3"; shown once the answer's solved flag is true, it sends the
//     view there at once.
//
// Nothing of the layout is saved: every showing starts with the five discs on the first peg. A
// disc is picked up on a press when it is the top of its peg and follows the pointer, keeping the
// offset at which it was pressed; on its release (heard anywhere, so a release off the disc still
// ends the drag) it is dropped on the peg whose zone it overlaps, testing the other two pegs in
// peg order, or goes home. After a drop on another peg the solution is tested.
#pragma once

#include "platform/engine/behaviour.h"

namespace tw::puzzles {

void registerTower(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
