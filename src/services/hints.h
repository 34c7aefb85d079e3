// The hints: what the light-bulb's prompt tells a stuck player for free, before it offers the
// walkthrough's film. They are the player's route (content/route/route.inc), read at load: each
// step of the route is a hint, its `when` record says whether it is done, its `hint` line what it
// asks, and its own actions where it happens. The first step not done is the one told.
//
// Where a step happens comes from its lines, never from a table of steps: the steps it holds
// (the walk to its wall: out of a close-up, then along the arrows) each play a first pointer
// action, and the first of them whose record does not hold yet is the way on (the back button, an
// arrow); the step's own pointer actions (the lines written in the step itself, not in a file it
// includes; a drag by where it starts) are its spots, the first on the wall, the later ones in
// its close-up.
//
// Owns the table of hint steps (installed at load, the last good load's kept when a route is
// refused). The asking and the outline are the walkthrough's (walkthrough.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/content.h"
#include "platform/engine/engine.h"
#include "platform/runner/scenario.h"
#include "platform/store/store.h"

namespace tw::services {

/// One step of the route, as the hints read it.
struct HintStep {
    platform::ScriptStep opens;  ///< the step's line: its name and its `when` record
    std::string line;            ///< what it asks, in a line
    /// The steps it holds, in order, each with the target of its first pointer action.
    struct Way {
        platform::ScriptStep opens;
        std::string target;
    };
    std::vector<Way> walk;
    std::vector<std::string> spots;  ///< its own pointer targets, in the order they play
    /// Its own drags from the bar, in the order they play: the slot dragged, where it lands,
    /// and whether a tap of the step comes first (the drag happens in the close-up it opens).
    struct Drop {
        std::string slot;
        std::string onto;
        bool inCloseUp = false;
    };
    std::vector<Drop> drops;
};

/// What a hint outlines now: the clips, and the leg of the walk they point along (null when
/// they are where the step happens).
struct HintTarget {
    std::vector<platform::ClipId> clips;
    const HintStep::Way* way = nullptr;
    /// Drop areas among the clips: they draw nothing until shown at kLitAreaLabel, for as long as
    /// the outline lasts.
    std::vector<platform::ClipId> areas{};
};

/// The label of a drop area (the `drop_area` kind) that draws where an item goes.
inline constexpr const char* kLitAreaLabel = "lit";
inline constexpr const char* kUnlitAreaLabel = "off";

/// Reads the hints from the parsed route and checks them against the content: every step of the
/// route has its hint line and a spot of its own, and every spot and way a hint can point at is
/// a clip the content places (a dotted path from the root). The fault names the route's file
/// and line and the fix; on a fault the hints of the last good load are kept.
std::optional<std::string> loadHints(const platform::Script& route, const platform::ContentSet& content);

/// The steps, in the route's order (empty until a route is loaded).
const std::vector<HintStep>& hintSteps();

/// The first step the record does not hold as done, or null once the route is done.
const HintStep* nextHintStep(const platform::Store& record);

/// What a hint for the step outlines on the screen as it stands now:
/// - where one of its drags happens is on screen (its drop area shown, and a close-up open for a
///   drag the step makes in its close-up, or the examine panel for a drag onto the panel): the
///   slot to drag when the bar shows it, else the
///   bar's arrow toward the slot's page, and where it lands: the drop area of the drop rule that
///   takes the item there (content/tables/drops.json), lit; where no rule names it, the thing it
///   lands on (the close-up the step opens, or the drop area's parent);
/// - else one of its later spots, when one is on screen and takes a tap (in its close-up);
/// - else the way on, when the walk is not done (the arrow toward its wall, the back button out
///   of a close-up), with `way` set;
/// - else its first spot. No clips when none of them is there.
HintTarget hintTarget(platform::Engine& engine, const platform::Store& record, const HintStep& step);

}  // namespace tw::services
