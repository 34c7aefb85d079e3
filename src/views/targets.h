// The targets of the drop rules: the clips an item is used on, which animate once it is and then
// rest on what they reveal, and the holders that show the pieces placed on them. The drop rules
// themselves (which item, which area, what is written) are the bar's; these kinds only rebuild
// from the record and play out what a rule starts. Each target has a drop area `mchit1`, a
// `drop_area` clip with tight bounds that catches no presses.
//
//   used_target  labels a1 (waiting), a2 (animation starts), a3 (resting with what it revealed)
//     { "used": key, "clue": key, "always": key, "downBack": bool, "answer": name, "shows": [a, b] }
//     rests at "a3" at once while `used` is true; writes `clue` each time "a3" shows and
//     `always` each time it shows at all; `downBack` gives the shell's back button its pointer
//     input back when the animation ends (the rule that starts it takes it away); with an
//     `answer` what it reveals is a clue picture (the clue check reads its children show1, ...)
//   two_step_target  labels a1 .. a6; child open8door
//     { "first": key, "second": key, "door": key }
//     the first item plays "a2" to "a3", the second "a4" to "a5"; at "a5" the door open8door is
//     armed until `door` is true, and opening it shows "a6"
//   screen_view  a view whose close-up ("a2") switches on: "a3" the switching on, "a4" the screen
//     { "used": key }
//   screen_show  loops from its first frame ("a1") to its last ("a3") for as long as it is shown,
//     and writes `clue` at "a2", each run: the moment its last picture has been read, which load
//     checks (each picture show1, show2, ... stands whole on the screen for half a second by
//     then); it never locks input
//     { "clue": key, "answer": name, "shows": [first, last] }, a clue picture
//   light_view  a view whose spot ("a1") holds the switch open7door and the clip light
//     { "switch": key, "used": key }
//     the light shows once `switch` is true (the switch makes it show) and rests at its "a3"
//     once `used` is
//   light   labels a1, a2, a3 { "used": key }: at "a3", the first time, writes `used` and
//     registers the views of its scene again, so the view can now be opened
//   arrow_clue  labels a1, a2, a3 { "once": key, "needs": key, "clue": key, "answer", "shows" }
//     plays once, the first time it is shown after `needs` holds (setting `once` first); at
//     "a3" writes `clue`
//   reveal  labels a2 (its animation starts), a3 (resting, offering what it reveals)
//     { "guard": key, "done": view }
//     what a solved puzzle reveals, played once: shown while `guard` (the puzzle's solved flag)
//     is false it writes it and plays; shown again it rests at "a3" at once; each time "a3"
//     shows it completes the view `done` (views/completion.h)
//   holder  labels a1 (filling), a2 (full), a3 (what its lock opened, with "solved")
//     { "all": key, "placed": [keys], "holders": [names], "clue": key, "solved": key }
//     at "a1" holder c shows exactly while its key of "placed" holds; rests at "a2" once `all`
//     holds, and writes `clue` there; rests at "a3" once `solved` holds
//   holder_view  the same on a view's close-up ("a2" filling, "a3" full): { "all", "placed",
//     "holders" }
//   holder_copy  the pieces of a holder (or holder_view) on its wall spot: { "all", "placed",
//                "holders" } as the holder's, each shown while its key holds, all once `all` does
//   drop_area  the drop area of a target: draws nothing at "off", the place to let go at "lit"
//              (where a hint shows it); takes no presses
//     { "shakes": [names], "sound": sound (default "Locked") }
//     while a drop rule would take its item in the open close-up, a tap inside it that nothing
//     else takes shakes what waits (the clips `shakes` names beside it or beside the clip that
//     holds it; absent: that clip) 5 px side to side for 0.3 s, back to rest exactly, and plays
//     `sound`; it locks no input and writes nothing
//   glass_table  the table of mv18 (`box1`) with its four places glass1..glass4, its drop area
//                mchit1 and the clue picture `code`; at its frame 1 (GlassFun) each place shows
//                what the record holds, and `code` shows once all four glasses are filled
//   glass_table_copy  the same table's glasses on its wall spot, glass1..glass4 each resting at
//                "a1" (empty), "a3" (with its tablet) or "a5" (filled): at its frame 1 each shows
//                what the table's place shows, hidden where the table's is
//   glass        { "place": 1..4 } one glass: "a1" empty, "a2" a tablet drops in, "a3" rests with
//                its tablet, "a4" the wine is poured, "a5" rests filled; arriving at "a5" the
//                first time writes winebottle<place>_hitted and gives the bottle back (or away)
//   panel_box    the plaque on the examine panel's page of piece2 (`box1`, with mchit1): "a1"
//                waiting for the piece, "a2" the piece goes in and the plaque slides aside,
//                "a3" rests with the screwdriver showing; md17 shows its changed picture there
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace tw::views {

/// Rebuilds the four glasses of a glass table from the record (GlassFun).
void GlassFun(platform::Engine& engine, platform::ClipId table);

void registerTargetBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::views
