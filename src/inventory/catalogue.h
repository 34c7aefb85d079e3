// The item catalogue: the kinds of item the player can carry, by id (1 to the catalogue's size),
// read from content (tables/items.json) at load. An item's slot in the bar is md<id> and the
// flying item shows it at its frame <id>; its name is the stem of its save keys and of its pickup
// spots. Also the table the bar reads for items that need more than a slot: the containers that
// close once their item is taken (tables/closing.json).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/content.h"
#include "game/my_var.h"
#include "game/save_keys.h"

namespace tw::inventory {

/// Single: held once, used once. Stacked: held with a count of pieces. Examined: a press on its
/// slot opens the examine panel at the item's panel frame instead of starting a drag.
enum class ItemKind { Single, Stacked, Examined };

struct Item {
    int id = 0;
    std::string name;
    ItemKind kind = ItemKind::Single;
    int panelFrame = 0;  ///< examined items: the examine panel's frame; 0 otherwise
    /// Single and examined items: the taken flag of the item's spot (a number 0/1), and the flag
    /// that records the item gone from the bar for good (used on its target, or taken away by
    /// the puzzle it served). Empty for the stacked items; the wine bottle is gone once all four
    /// glasses are filled: its gone flag "winebottle{n}_hitted" stands for the flags of all
    /// kStackedPlaces places.
    std::string taken;
    std::string gone;
};

/// The record says the item has left the bar for good.
bool goneForGood(const game::MyVar& record, const Item& item);

/// The whole catalogue, in id order (entry k is item k + 1).
std::span<const Item> catalogue();
/// The item of that id, or nothing outside the catalogue.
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
    std::string placedFamily;         ///< "glass{n}_hitted"
    /// The flag of place n, 1..kStackedPlaces.
    game::Key placed(int n) const;
};

/// The stacked item of that id (tablet 3, glass 9, wheel 10), or null.
const StackedItem* stacked(int id);
/// The pieces of a stacked item in hand, as the record holds them (0 when absent or damaged).
inline int countOf(const game::MyVar& record, game::Key count) {
    return record.integer(count).value_or(0);
}
std::span<const StackedItem> stackedItems();

/// A container that closes once its own item has landed in the bar. The rule holds while the
/// shell shows `scene`, the view is open ("a2"), the container rests at `restsAt`, and
/// `flag` is 0; it then sets the flag and plays the container from `playsFrom`.
struct ClosingRow {
    int item = 0;
    std::string scene;      ///< the shell's scene label
    std::string view;       ///< path from the shell: "Clip1.mv9"
    std::string container;  ///< path from the view: "dd.draw3"
    std::string restsAt;
    game::Key flag;
    std::string playsFrom;
    std::string row;        ///< "row 3 of tables/closing.json", for messages
    std::string file;       ///< where the row is: "tables/closing.json" at "/rows/2"
    std::string path;
};

std::span<const ClosingRow> closingRows();
/// Reads tables/closing.json against the installed catalogue and key table; throws
/// platform::TableFault.
std::vector<ClosingRow> readClosing(const platform::ContentSet& content);
/// Makes `next` the table; returns the one it replaces.
std::vector<ClosingRow> installClosing(std::vector<ClosingRow> next);
/// The row of an item, or null when its container does not close.
const ClosingRow* closingRow(int item);

/// Reads the catalogue from the content's tables/items.json and checks it against the key table
/// and the bar's symbols (a slot md<id> for every item and none beyond, an anchor for every bar
/// position, the flying item's frame for every item); throws platform::TableFault.
struct Catalogue {
    std::vector<Item> items;
    std::vector<StackedItem> stacked;
};
Catalogue readCatalogue(const platform::ContentSet& content);
/// Makes `next` the catalogue; returns the one it replaces.
Catalogue installCatalogue(Catalogue next);

}  // namespace tw::inventory
