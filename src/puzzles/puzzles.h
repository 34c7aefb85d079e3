// The puzzle kinds as one registration: the clue pictures, the locks (the dial lock, the dot
// lock, the sequence pad, the clock, the exit keypad) and the two puzzles (the tower, the swap
// puzzle). Their answers are the game's table (game/answers.h).
#pragma once

#include "platform/engine/behaviour.h"

namespace tw::puzzles {

/// Adds every puzzle kind and the clue picture to the registry.
void registerPuzzleBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::puzzles
