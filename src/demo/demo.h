// The demo: a small content set that shows the engine at work before the game exists. A
// spinning star (a playing timeline with keyframes), a button with labelled states, and a click
// counter kept in the save record "demo" so that it survives a restart.
#pragma once

#include "platform/app.h"

namespace tw::demo {

/// The demo's behaviours and boot, for the platform's list of games.
platform::GameModule module();

}  // namespace tw::demo
