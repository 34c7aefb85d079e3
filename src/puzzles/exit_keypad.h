// The exit: the door view whose close-up is the keypad of the door code, and the end of the game.
//
//   exit_view  a view: "a1" the exit door in the scene, "a2" the keypad, "a3" the door opens and
//              the game ends (input locked), "a4" the door stands open and the final page follows
//              { "answer": name, "completes": [views] }
//     children d0 .. d9 (the digit keys, each with "a1" its normal look and "a2" pressed) and
//     txt (the entry, a text field)
//     answer     the door code, with the clue flags it needs and the solved flag it writes
//     completes  the views the open door completes (views::complete)
//
// A key press shows the pressed look for 200 ms and types its digit; the entry is tested at once.
// The code with every clue seen opens the door: input locked, the solved flag and the views
// written, the keys disarmed, and 300 ms later the end plays. Any other fifth digit empties the
// entry, so it never shows five digits and that fifth digit starts nothing. A shorter entry, a
// wrong four-digit one, or the code before the last clue, stays shown. The end retires every
// slot and handler of the game at its first frame (the clock stops there) and leads to the final
// page; a close-up shown again once the door is open goes straight to that end.
#pragma once

#include "platform/engine/behaviour.h"

namespace tw::puzzles {

void registerExitKeypad(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
