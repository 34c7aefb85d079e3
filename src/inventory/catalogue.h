// The item catalogue: the 25 kinds of item the player can carry, by id (1 to 25). An item's
// slot in the bar is md<id>; its name is the stem of its save keys and of its pickup spots.
// Also the two tables the bar reads for items that need more than a slot: the stacked items
// with their counts and flag families, and the containers that close once their item is taken.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "game/my_var.h"
#include "game/save_keys.h"
#include "platform/engine/behaviour.h"

namespace tw::inventory {

/// Single: held once, used once. Stacked: held with a count of pieces. Examined: a press on its
/// slot opens the examine panel at the item's panel frame instead of starting a drag.
enum class ItemKind { Single, Stacked, Examined };

struct Item {
    int id = 0;
    std::string_view name;
    ItemKind kind = ItemKind::Single;
    int panelFrame = 0;  ///< examined items: the examine panel's frame; 0 otherwise
    /// Single and examined items: the taken flag of the item's spot (a number 0/1), and the flag
    /// that records the item gone from the bar for good (used on its target, or taken away by
    /// the puzzle it served). Empty for the stacked items; the wine bottle is gone once all four
    /// glasses are filled.
    std::string_view taken;
    std::string_view gone;
};

/// The record says the item has left the bar for good.
bool goneForGood(const game::MyVar& record, const Item& item);

inline constexpr int kItemCount = 25;

/// The whole catalogue, in id order (entry k is item k + 1).
const std::array<Item, kItemCount>& catalogue();
/// The item of that id, or nothing outside 1..25.
const Item* item(int id);
/// The catalogue as content names it: a parameter declared with this table holds an item id.
extern const platform::NameTable kItemTable;

/// The places a stacked item's pieces fill (the glasses on the table, the wheels' holders).
inline constexpr int kStackedPlaces = 4;

/// A kind held with a count: pieces found on the spots content places (pickupSpots), four places
/// to put them.
struct StackedItem {
    int id = 0;
    game::Key count;                 ///< pieces in hand
    game::Key (*placed)(int n);      ///< place flag 1..kStackedPlaces
};

/// The stacked item of that id (tablet 3, glass 9, wheel 10), or null.
const StackedItem* stacked(int id);
/// The pieces of a stacked item in hand, as the record holds them (0 when absent or damaged).
inline int countOf(const game::MyVar& record, game::Key count) {
    return record.integer(count, -1000, 1000).value_or(0);
}
const std::array<StackedItem, 3>& stackedItems();

/// A container that closes once its own item has landed in the bar. The rule holds while the
/// shell shows `scene`, the view is open ("a2"), the container rests at `restsAt`, and
/// `flag` is 0; it then sets the flag and plays the container from `playsFrom`.
struct ClosingRow {
    int item = 0;
    std::string_view scene;      ///< the shell's scene label
    std::string_view view;       ///< path from the shell: "Clip1.mv9"
    std::string_view container;  ///< path from the view: "dd.draw3"
    std::string_view restsAt;
    game::Key flag;
    std::string_view playsFrom;
};

const std::array<ClosingRow, 8>& closingRows();
/// The row of an item, or null when its container does not close.
const ClosingRow* closingRow(int item);

}  // namespace tw::inventory
