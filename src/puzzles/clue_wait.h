// The line that answers a right answer entered before its clue: a lock or puzzle whose controls
// come to its answer while a clue flag it reads is still false stays shut (the clue rule), and
// says so with this line, shown for a moment near its controls, over whatever close-up stands
// there. Owns the kind of the line and where it stands; its words and its look are content (the
// symbol placed at the root as "clue_wait"), the same line for every kind of lock.
//
//   clue_wait { "showMs": 2500 }
//     a clip of its own art and text, hidden but while it answers; it takes no pointer input, so
//     nothing beneath it is covered for a tap
//     showMs  how long the line stays once shown (a later showing starts the time again); the
//             player's next press, anywhere, takes it away sooner
#pragma once

#include <span>

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace tw::puzzles {

/// The root's child that holds the line.
inline constexpr const char* kClueWaitLine = "clue_wait";

/// Shows the line for its time near the controls (their union on screen): below them where the
/// game area has room, else above them (centred on them across), else at the foot of the screen
/// left of the back arrow where they leave it free, else on the side where it covers the least
/// of them; never over the bar nor the shell's buttons. Nothing when the root places no line.
void clueAwaited(platform::Engine& engine, std::span<const platform::ClipId> controls);

void registerClueWait(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
