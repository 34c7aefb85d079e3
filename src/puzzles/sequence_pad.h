// The sequence pad: buttons c1..cN pressed in the order of an answer of the table, each press
// counted. It opens when its latest presses are the whole sequence and the clue has been seen: a
// wrong press costs only what came before it, and the sequence pressed again after a slip, or
// after the clue is seen, opens it on the same showing (the presses live on the pad clip and die
// with it). Placed by content inside its lock clip:
//   sequence_pad { "answer": "Arrow", "keys": "board.board1", "board": "board",
//                  "writesSolved": true, "completes": ["mv34"], "takes": 0,
//                  "waitMs": 1000, "then": "a2", "play": true, "pressMs": 200 }
// keys: where the buttons are, below the pad ("" for the pad itself), each a symbol with the
// labels "a1" (as it stands) and "a2" (pressed): a press shows "a2" for pressMs (200 by default;
// a press during it starts it again), so every press is seen; board: a part that plays once for
// each press (press_board); on success, in order: the item `takes` taken out of the
// bar, input locked, the solved flag (when writesSolved) written, the views of `completes`
// completed (views::complete), the buttons disarmed, and after waitMs the lock clip goes to
// `then`, playing or stopped, and its child `reveals` (a reveal, "" for none) plays from "a2".
// Input stays locked through the wait; the lock clip's animation (or its state at `then`) gives
// it back. A pad that takes an item writes its solved flag at the solve, so a stop in the wait
// never gives the item back; its reveal, guarded by that flag, is then played by the pad.
//
// press_board: a part that rests on "a1"; each press plays it from "a2" (from the top again when
// it is still dipping) and at its last frame ("a3") it returns to "a1". The dip locks no input:
// a press during it counts like any other.
#pragma once

#include "platform/engine/behaviour.h"

namespace tw::puzzles {

void registerSequencePad(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
