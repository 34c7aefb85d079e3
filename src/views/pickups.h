// The pickup spot: an item lying in a view's close-up (or in a container there) that the
// player takes into the bar. One kind for every spot, placed by content with its parameters:
//
//   pickup { "item": id, "taken": key, "done": view, "closing": bool, "copy": name,
//            "removes": id, "clue": key }
//     item     the item's id (content/tables/items.json); a stacked item (tablet, glass, wheel) is taken on a press
//              and joins the pieces in hand, any other on a click
//     taken    the spot's taken flag (0 still there, 1 taken)
//     done     the view the pick completes (views/completion.h), marked done when its row holds;
//              the spot's own item counts as taken
//     closing  the spot lies in a container that closes once the item has landed: the taken
//              flag is left to the bar's closing rule
//     copy     a scene copy of the item (a clip of that name beside the view or above it),
//              hidden at once when the item is taken
//     removes  an item of the bar that taking this one uses up (0: none): the screwdriver taken
//              out of the plaque takes the plaque away
//     clue     a clue flag the pick writes (once: the spot is gone afterwards)
//     after    a flag that must hold before the spot shows at all (the piece in "f2" lies there
//              once the clock lock is solved); hidden and unarmed until then
//
// On each appearance the spot shows and arms itself while its taken flag is 0, and hides
// otherwise.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/content.h"
#include "platform/engine/engine.h"

namespace tw::views {

void registerPickupBehaviours(platform::BehaviourRegistry& registry);

/// Shows and arms a spot by the record, as its every appearance does: hidden once taken or while
/// its `after` flag is false. Does nothing for an invalid handle.
void showSpot(platform::Engine& engine, platform::ClipId spot);

}  // namespace tw::views
