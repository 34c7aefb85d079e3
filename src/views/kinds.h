// The kinds of content clip that follow the save record, each written once and placed with
// parameters (content's "params"):
//
//   indicator   { "flag": key, "done": view }      rests on "off"; shows "on" while the flag is true;
//               each time "on" shows it completes the view `done` (views/completion.h), if given
//   scene_copy  { "taken": key, "needs": key, "passes": bool }
//               a copy of an item in the scene: shown until the item's taken flag is 1, and only
//               once "needs" is true when given; "passes" (default true) lets presses through to
//               the view behind
//   state_copy  { "open": [keys], "shut": key }    labels a1, a2
//               a wall's copy of a thing its view's close-up shows in two looks (a door, a drawer,
//               a box, the tower's discs): rests on "a2" (opened, used, solved) while any key of
//               "open" holds and "shut" (default none) does not, the keys the close-up's clip
//               rests by; on "a1" (as a new game shows it) otherwise; passes presses to the view
//   decoration  { "passes": bool }                 part of the picture; passes presses or catches them
//   clue_sign   { "clue": key, "answer": name, "shows": [a, b] } a clue picture (children
//               show1..) of the clue flag `clue`, which another clip writes (the pick that
//               uncovers it, the box it lies in); passes presses
//
// The pickup spot is in pickups.h.
//
// Every kind restores itself from the record on each appearance, never from its own frame.
#pragma once

#include "platform/engine/behaviour.h"

namespace tw::views {

void registerKindBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::views
