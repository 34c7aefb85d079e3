// The swap puzzle of mv22: a row of sockets, each covered by a piece; two neighbouring sockets
// clicked one after the other trade their pieces in a short move, and so does a click on the
// arrow drawn between two neighbours. Solved when every socket holds
// the piece the answer names there and its clue has been seen; the view then goes on to "a4",
// where a reveal offers its item.
//
//   swap_puzzle { "answer": "Flower", "completes": [views] }
//     children hit1..hitN, the sockets (fixed click zones in a row, N the answer's size), and
//     s1..sN, the pieces, placed above them and letting presses through to them; each has a
//     child dd, the small area by which a piece and a socket find each other. A piece belongs to
//     whichever socket its dd overlaps at the moment; piece k belongs on socket k.
//     swap1..swap(N-1), where the puzzle draws them: the arrows, swap<k> between sockets k and
//     k + 1, each a button that trades those two pieces (a piece selected before is let go);
//     none beyond swap(N-1)
//     completes: the views the solution completes (views/completion.h), the answer's solved
//     flag counted as holding (the reveal writes it when it first shows).
//
// Each showing starts from the answer's start order: the pieces are set on the sockets as the
// table says, whatever their drawn places. The first click of a pair selects the piece over its
// socket (a yellow glow); the second selects the other and, when the sockets are neighbours,
// both pieces move to each other's place over 0.5 s with input locked. The glows go 200 ms after
// the second click, or when the move ends. The order is tested when a move ends; solved, input
// locks, `completes` is marked done, the sockets are disarmed and 700 ms later the view stops at "a4".
// Shown once the answer's solved flag is true, the puzzle sends its view to "a4" at once.
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace tw::puzzles {

/// The highlight of a selected piece: an outer glow in yellow at full opacity, blur 2, strength 5.
inline constexpr platform::Glow kSelectedGlow{.color = 0xFFFF00, .alpha = 1, .blur = 2, .strength = 5};

void registerSwapPuzzle(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
