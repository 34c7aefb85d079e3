// The sound button (sound_btn, on the title page and on the pause cover) and the player's choice
// it keeps: one press turns all sound off or on, written at once to the record key soundOff
// (true when off), which a new game leaves alone. The choice is read at every boot before the
// root is built, so a muted game plays nothing from its first frame, the intro included.
//
//   sound_button  labels "on" (a speaker with waves), "off" (the speaker crossed out): the
//                 state shows by shape. Each appearance shows the present choice.
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "game/my_var.h"

namespace tw::shell {

using game::MyVar;

/// Gives the engine's sound the player's saved choice (boot, before anything plays).
void applySoundChoice(platform::Engine& engine, const MyVar& myVar);

void registerSoundButtonBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::shell
