// The clock of "f2" (view mv21) and its reward. Owns the view's frames beyond its spot and
// close-up, the clock reward clip, and ClockFun, which decides the piece the solved clock leaves
// in the scene.
//
//   clock_view  a view: "a1" the spot, "a2" the close-up, "a3" the first opening (the hands spin
//               away and the hour buttons rise, input locked), "a4" the clock lock's pad, "a5" the
//               reward { "answer": name, "once": key, "piece": name }
//     answer  the clock lock's answer; its solved flag sends the pad frame on to "a5"
//     once    the first opening has played: later openings go straight to the pad
//     piece   the pickup spot in the scene clip that ClockFun shows once the lock is solved
//   clock_reward  "a1" waiting, "a2" the reward plays (input locked), "a3" its end
//                 { "answer": name, "completes": [views] }
//     The pad writes the answer's solved flag as it opens. The reward plays whenever it is shown
//     before the views of `completes` are done; at its end, the first time: the solved flag
//     written (again), no close-up open, the views of `completes` completed (views::complete: the
//     clock's own, whose row needs the solved flag), the shell's back button hidden and the side
//     arrows shown, the piece shown, and the view back on its spot by itself, without the fade,
//     where it arms the piece. A stop of the application during the reward keeps the solve: the
//     close-up reopened plays the reward again, and the wall shows the piece.
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace tw::puzzles {

/// The scene clip's ClockFun: the clock view's piece is hidden once taken, shown and armed once
/// the clock lock is solved, hidden before. `view` is the clock view.
void ClockFun(platform::Engine& engine, platform::ClipId view);

void registerClock(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
