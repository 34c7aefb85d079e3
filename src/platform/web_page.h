// The page: the game in a browser tab. page.js fetches the files (the content and font at
// /content and /fonts, the art pack of the screen's density at /art/art.pack), brings the save
// folder /save in from the browser's storage and letterboxes the canvas; this loop then runs the
// game on the same pacing as the window (ticks on the fixed step, a frame only when the picture
// changed), woken by timers and by input, never by animation frames it does not need. Leaving the
// page (hidden, or unloaded) is going to the background: the store is flushed and copied out, and
// the clock stands still until the page shows again.
//
// For tests and QA the page answers scenario commands on the running game (tw_web_check: the
// lines of a script, without boot) and says where a target is (tw_web_locate).
#pragma once

#include "platform/app.h"

namespace tw::platform {

/// Loads the content, opens the canvas and starts the loop; returns at once, the loop running on
/// the browser's timers. 2 when the content or the font cannot be loaded (shown on the page).
int runWebPage(const GameModule& module);

}  // namespace tw::platform
