// The new-game question over the title page: with a game saved, Play first asks whether to
// start a new game, since that wipes the saved one. "New game" goes on as Play does with no game
// saved (the reset and the instructions); "Keep saved game", and the phone's back key, close the
// question and change nothing.
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace tw::shell {

/// Registers "new_game_ask": a cover of its own art over the whole title page with its line and
/// the two answers "new_btn" and "keep_btn". It starts hidden on each arrival on the title page.
void registerNewGameAskBehaviours(platform::BehaviourRegistry& registry);

/// Shows the question (the shell's "new_game_ask", which content lays above everything on the
/// title page but the save notice).
void askBeforeNewGame(platform::Engine& engine);

}  // namespace tw::shell
