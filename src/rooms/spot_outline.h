// The spot finder of the walls: a long press on a wall's empty background (where no press is
// taken) outlines every spot of that wall a tap would reach, for a moment, so a player who does
// not see what can be tapped is shown it. Owns the hold's timing and the outline's glow; keeps
// its state on the scene clip pressed, so it dies with the scene.
//
// Times in milliseconds: the press must stay down kHoldMs without moving more than kSlopPx
// (game-area pixels); the outline then shows kShownMs, a glow on every shown clip of the scene
// that asks for the hand (the armed views, the pickups lying in the scene).
#pragma once

#include "platform/engine/engine.h"

namespace tw::rooms {

inline constexpr double kHoldMs = 600;
inline constexpr double kShownMs = 1500;
inline constexpr double kSlopPx = 12;

/// Listens on the display area for the long press; idempotent, so every scene entry may call it.
void armSpotOutline(platform::Engine& engine);

}  // namespace tw::rooms
