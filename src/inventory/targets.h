// The target clips that belong to the bar's own sets, each written once and placed by content:
//
//   glass_table  the table of mv18 (`box1`) with its four places glass1..glass4 and its drop area
//                mchit1; at its frame 1 (GlassFun) each place shows what the record holds
//   glass        { "place": 1..4 } one glass: "a1" empty, "a2" a tablet drops in, "a3" rests with
//                its tablet, "a4" the wine is poured, "a5" rests filled; arriving at "a5" the
//                first time writes winebottle<place>_hitted and gives the bottle back (or away)
//   panel_box    the plaque on the examine panel's page of piece2 (`box1`, with mchit1): "a1"
//                waiting for the piece, "a2" the piece goes in and the plaque slides aside,
//                "a3" rests with the screwdriver showing; md17 shows its changed picture there
#pragma once

#include "platform/behaviour.h"
#include "platform/engine.h"

namespace tw::inventory {

/// Rebuilds the four glasses of a glass table from the record.
void GlassFun(platform::Engine& engine, platform::ClipId table);

void registerTargetBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::inventory
