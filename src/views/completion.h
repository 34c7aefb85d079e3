// View completion: the one table of when each view is done (content/tables/views.json, read at
// load), and the one call that marks a view done. A done view (`mv<N>Done` true) is no longer opened from its scene.
//
// Completion is not watched: it is tested at the moments that can make it true, and content names
// only which view a moment completes, never what the view needs (the table holds that):
//   - a pickup spot's `done` names the view its pick completes;
//   - a drawer's or box's `done` names the view tested at its closed-and-empty frame ("a6");
//   - a lock's solve completes the views its `completes` parameter names: call
//     views::complete(engine, key) for each, after writing the solved flag;
//   - a reveal or reward names the view its resting or last frame completes.
// Each of these parameters is declared with kViewTable, so a name that is no row of the table
// stops loading. A view is named "mv9" or by its done flag "mv9Done".
//
// Marking a view done writes its flag and flushes at once (a stop right after the moment never
// reopens a finished view), except for a caller that flushes itself (the pickups, whose pick
// flushes once after all its writes). A flag once true stays true until a new game.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/my_var.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/content.h"
#include "platform/engine/engine.h"

namespace tw::shell {
class MyVar;
}

namespace tw::views {

/// One view's row: the flags that must all hold (taken flags equal to 1, solved flags true); a row
/// with none is completed by its moment alone.
struct CompletionRow {
    int view = 0;                    ///< 1 to the table's size: mv<view>
    std::vector<std::string> needs;  ///< record keys
};

/// The rows, mv1 first.
std::span<const CompletionRow> completionTable();

/// The number of rows of the content's tables/views.json (the views), before it is read whole.
int viewCount(const platform::ContentSet& content);
/// Reads tables/views.json, checking every need against the installed key table; throws
/// platform::TableFault.
std::vector<CompletionRow> readCompletion(const platform::ContentSet& content);
/// Makes `next` the table; returns the one it replaces.
std::vector<CompletionRow> installCompletion(std::vector<CompletionRow> next);

/// The row of a view named "mv<N>" or "mv<N>Done"; none for any other name.
const CompletionRow* completionRow(std::string_view view);

/// The entries content may name for a view to complete (the `done` and `completes` parameters).
extern const platform::NameTable kViewTable;

struct CompleteHow {
    /// A flag counted as holding: the taken flag of the item being picked, which the bar's
    /// closing rule writes only when it lands, or the solved flag of a puzzle being solved,
    /// which its reveal writes when it first shows.
    std::string_view picking;
    /// Leave the flush to the caller, which flushes right after.
    bool noFlush = false;
};

/// The row of `view` holds in the record (counting `how.picking` as taken).
bool rowHolds(const game::MyVar& record, const CompletionRow& row, std::string_view picking = {});

/// Marks `view` done when its row holds: sets its done flag and flushes (unless how.noFlush). Returns true when the flag became true now. A view already
/// done, or one whose row does not hold, is left as it is; an empty name does nothing.
bool complete(platform::Engine& engine, std::string_view view, CompleteHow how = {});
/// The same for each view named.
void completeAll(platform::Engine& engine, std::span<const std::string> views, CompleteHow how = {});
/// Every one of the views (at least one) is marked done in the record.
bool allDone(const game::MyVar& record, std::span<const std::string> views);

}  // namespace tw::views
