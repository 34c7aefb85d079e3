// The page: the game in a browser tab. page.js fetches the files (the content and font at
// /content and /fonts, the art pack's index at /art/art.pack and its parts beside it, those of
// the screen's density, the first before the game starts and the rest as they come: each one
// arriving makes the art look again, tw_web_art_arrived), brings the save
// folder /save in from the browser's storage and letterboxes the canvas; this loop then runs the
// game on the same pacing as the window: ticks on the fixed step, a frame only when the picture
// changed, and a timeout only to the next tick with work in it. While nothing is due no timer is
// set and no animation frame asked for: input, a resize or the page showing again wakes the loop,
// which runs the idle ticks it slept through before delivering what woke it. Leaving the page
// (hidden, or unloaded) is going to the background: the store is flushed and copied out, and the
// clock stands still until the page shows again. While the game asks for the screen to stay on,
// the page holds the browser's screen wake lock (where the browser has one).
//
// The trace goes to the page (page.js: the console's debug level). For tests and QA the page
// answers scenario commands on the running game (tw_web_check: the lines of a script, without
// boot) and says where a target is (tw_web_locate); Module.twWakeAt
// is when the loop wakes next (+Infinity: only an event wakes it), Module.twScreens when each
// screen (the top-level clip's label) was first presented.
//
// Opened with ?record, the page records the session (recorder.h) in memory: while the game's
// pause cover shows, page.js offers "Save the recording", which downloads tw_web_recording().
#pragma once

#include "platform/app.h"

namespace tw::platform {

/// Loads the content, opens the canvas and starts the loop; returns at once, the loop running on
/// the browser's timers. 2 when the content or the font cannot be loaded (shown on the page).
int runWebPage(const GameModule& module);

}  // namespace tw::platform
