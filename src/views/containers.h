// The containers of the views' close-ups: doors, the closing box behind a door, the drawer
// chests with their drawers, and the pairs of boxes and pillows that a view opens together.
// Each is a kind written once and placed with parameters; every one rebuilds its state from the
// record on each appearance, locks input while it animates (content's "rest" spans), and is
// armed only on the resting frame on which it may act.
//
//   door        labels a1 (closed), a2 (opening starts), a3 (open)
//   door_still  labels a1 (closed), a2 (open): a door that opens without animation
//     { "flag": key, "keeps": key, "clue": key, "always": key, "later": bool }
//     flag    written when the door is clicked; the door shows open while it is true
//     keeps   a taken flag: the door shows open while it is 1 (a door without a flag of its own)
//     clue    written, with a flush, each time the open state shows
//     always  written, with a flush, each time the door shows at all, closed or open
//     later   the flag reaches storage with the next flush instead of its own
//     changesSlot  an item id whose bar slot shows its changed look ("a2") each time the door
//                  shows open
//     rearmViews  each time the door shows open the views of the scene are registered again
//             (a view gated by the door becomes clickable at once)
//     sound   the sound played when the door is clicked open (the sound table's name)
//
//   clue_door   a door whose open state shows a clue picture (children show1..): also
//               { "answer", "shows" }; `clue` names the flag it shows
//
//   closing_box  labels a1 (closed) .. a5 (closed and empty); child door1
//     { "taken": key, "always": key }
//     a box opened by its door that closes once its item has landed in the bar (the bar's
//     closing rule plays it from "a4"); it shows closed and empty at once when `taken` is 1
//
//   lock_box    labels a1 .. a6 as lock_drawer; children door1 and Down_btn1
//     { "solved", "open", "taken", "done" } as lock_drawer
//     closed, its door1 is armed; the door shows the lock's close-up on "a2", whose Down_btn1
//     returns to "a1"; the solved lock plays it from "a3"
//   peek_door   labels a1 (closed), a2 (opening starts), a3 (the inner close-up); children door1
//               and Down_btn1 { "clue": key, "answer", "shows" }
//     a door whose inner close-up shows a clue picture (children show1..): closed, its door1 is
//     armed; open, it writes `clue`, hides the shell's back button and arms Down_btn1, which
//     closes the door again. Nothing is kept: it shows closed on every appearance
//   lock_closing_box  labels a1 (the lock) .. a5 (closed and empty), as closing_box
//     { "solved": key, "taken": key }
//     the lock opens it in place; it rests open ("a3") once `solved` holds, and closed and
//     empty while `taken` is 1
//
//   chest_view  a view whose close-up ("a2") holds the chest dd and its drawers
//     { "drawers": [numbers], "opened": [keys or ""] }
//     each drawer dd.draw<N> stands open ("a4") while its key of "opened" holds; every drawer
//     that shows closed and has not been opened (drawopen<N> false) is armed on each showing
//   once_drawer  labels a1 (closed), a2 (clicked), a3 (opening starts), a4 (open with the item),
//                a5 (closing starts), a6 (closed and empty)
//     { "once": key, "open": key, "taken": key, "done": view }
//     plays its opening only while `once` is false (and sets it first); `open` is written at "a4";
//     the bar's closing rule closes it once its item has landed; at "a6" the view `done` is
//     completed (views/completion.h)
//   lock_drawer  labels a1 (closed), a2 (the lock's close-up), a3 (opening starts), a4 (open with
//                the item), a5 (closing starts), a6 (closed and empty); child Down_btn1
//   lock_drawer_open  the same without a5 and a6: it stays open once its item is taken
//     { "solved": key, "open": key, "taken": key, "done": view }
//     clicked in its chest it shows the lock's close-up on frame 2, where the shell's back
//     button hides and Down_btn1 returns to the chest; the solved lock plays it from "a3";
//     `open` is written at "a4", and while `taken` is 1 it goes on to "a6"; at "a6" the view
//     `done` is completed. The shell's back button shows again on frames
//     1, 3, the open state and the start of the closing
//   self_closing_drawer  labels a1 (closed), a2 (clicked), a3 (closed again)
//     opens and closes again each time it is clicked; keeps nothing
//
//   pair_view   a view whose close-up ("a2") offers two parts that open once each
//     { "parts": [names], "flags": [keys], "both": key }
//     a part stands open while its flag is true; `both` is written when both are
//   pair_part   labels a1 (closed), a2 (opening starts), a3 (open)
//     { "flag": key, "later": bool }
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace tw::views {

void registerContainerBehaviours(platform::BehaviourRegistry& registry);

/// Arms the closed drawers of a chest view and stops the opened ones at "a4" (DrawOpenFun).
void DrawOpenFun(platform::Engine& engine, platform::ClipId chestView);
/// Puts the drawer last clicked back in its place, closed, and re-arms the chest 1 ms later
/// (called by the back button of a drawer's inner close-up).
void setFun(platform::Engine& engine, platform::ClipId chestView);

}  // namespace tw::views
