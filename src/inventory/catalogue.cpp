/*
 * Keeps the installed item catalogue and the table of closing containers, and answers lookups by
 * item id from them. Content rows are first read and checked into a fresh value, which an install
 * function then swaps in, so a fault while reading leaves the installed table as it was. Order
 * matters: the key table must be in place before either read, and the catalogue before the closing
 * rows, whose item ids are looked up in it. Pointers and spans handed out refer to the installed
 * vectors and must not outlive them.
 */
#include "inventory/catalogue.h"

#include <string>
#include <utility>

#include "platform/engine/table.h"

namespace tw::inventory {

using game::Key;
namespace keys = game::keys;

namespace {

using platform::TableFault;
using platform::TableRow;

// Built on first call and empty until an install, so earlier lookups find no item rather than
// fail.
Catalogue& installed() {
    static Catalogue current;
    return current;
}

/// "glass{n}_hitted" and 3: "glass3_hitted".
std::string numbered(std::string_view family, int n) {
    std::string out(family);
    // Only the first "{n}" is replaced; a name without one comes back unchanged.
    if (const auto at = out.find("{n}"); at != std::string::npos) out.replace(at, 3, std::to_string(n));
    return out;
}

// Runs before keyNamed() on names from content: an unknown name there is an assertion, while here
// it becomes a table fault that points at the row.
void requireKey(const TableRow& row, std::string_view column, const std::string& key) {
    if (game::isRecordKey(key)) return;
    row.fail(column, "names the record key \"" + key + "\", which the key table (" + std::string(game::kKeyTable) +
                         ") does not have; add the key there or fix the name");
}

/// A family "stem{n}suffix": each of its kStackedPlaces keys must be in the key table.
void requireFamily(const TableRow& row, std::string_view column, const std::string& family) {
    // Without the mark all the places would expand to one and the same key, and the loop below
    // would accept it.
    if (family.find("{n}") == std::string::npos) {
        row.fail(column, "needs a family of flags written \"stem{n}suffix\" (found \"" + family + "\")");
    }
    for (int n = 1; n <= kStackedPlaces; ++n) requireKey(row, column, numbered(family, n));
}

constexpr std::string_view kColumns[] = {"id", "name", "kind", "panel", "taken", "gone", "count", "placed"};

// `out` holds the rows before this one. A stacked row adds its StackedItem to `out` here, but the
// Item itself is returned for the caller to append.
Item readItem(const TableRow& row, Catalogue& out) {
    Item it;
    it.id = row.integer("id");
    // With two items read, the next id must be 3. item() relies on this when it takes id - 1 as
    // the index.
    if (it.id != static_cast<int>(out.items.size()) + 1) {
        row.fail("id", "has the id " + std::to_string(it.id) + ", but the catalogue numbers its items from 1 in order; "
                       "give it " + std::to_string(out.items.size() + 1));
    }
    it.name = row.text("name");
    if (it.name.empty()) row.fail("name", "needs a name: the stem of the item's keys");
    const std::string kind = row.text("kind");
    if (kind == "single") {
        it.kind = ItemKind::Single;
    } else if (kind == "examined") {
        it.kind = ItemKind::Examined;
    } else if (kind == "stacked") {
        it.kind = ItemKind::Stacked;
    } else {
        row.fail("kind", "has the kind \"" + kind + "\"; an item is \"single\", \"examined\" or \"stacked\"");
    }
    // Checks both ways: a column given where the kind forbids it fails, and so does one missing
    // where the kind needs it.
    const auto only = [&](std::string_view column, bool allowed, std::string_view why) {
        if (row.has(column) && !allowed) row.fail(column, "gives \"" + std::string(column) + "\", which " + std::string(why) + "; remove it");
        if (!row.has(column) && allowed) row.fail("", "has no \"" + std::string(column) + "\"; " + std::string(why));
    };
    only("panel", it.kind == ItemKind::Examined, "an examined item gives the examine panel's frame it opens (and only it)");
    it.panelFrame = row.integer("panel", 0);
    // The press handler opens any examined item while the panel is at frame 1, so an item's own
    // frame starts above it.
    if (it.kind == ItemKind::Examined && it.panelFrame < 2) row.fail("panel", "needs a frame of the examine panel from 2");
    const bool stackedKind = it.kind == ItemKind::Stacked;
    only("taken", !stackedKind, "a single or examined item names the taken flag of its spot (a stacked one its \"count\")");
    only("count", stackedKind, "a stacked item names the key of its count (a single or examined one its \"taken\")");
    only("placed", stackedKind, "a stacked item names the flags of its places, \"glass{n}_hitted\"");
    if (stackedKind && row.has("gone")) row.fail("gone", "gives a gone flag, which a stacked item does not have; remove it");
    if (stackedKind) {
        StackedItem st{it.id, Key{}, row.text("placed")};
        const std::string count = row.text("count");
        requireKey(row, "count", count);
        st.count = game::keyNamed(count);
        requireFamily(row, "placed", st.placedFamily);
        out.stacked.push_back(std::move(st));
    } else {
        it.taken = row.text("taken");
        requireKey(row, "taken", it.taken);
        // Optional: with no gone flag, goneForGood() answers false whatever the record holds.
        it.gone = row.text("gone", "");
        if (it.gone.find("{n}") != std::string::npos) {
            requireFamily(row, "gone", it.gone);
        } else if (!it.gone.empty()) {
            requireKey(row, "gone", it.gone);
        }
    }
    for (const Item& other : out.items) {
        if (other.name == it.name) row.fail("name", "has the name \"" + it.name + "\" of item " + std::to_string(other.id) + "; each item needs its own");
        // Stacked items all have an empty `taken`, which must not count as a repeat.
        if (!it.taken.empty() && other.taken == it.taken) {
            row.fail("taken", "has the taken flag \"" + it.taken + "\" of item " + std::to_string(other.id) +
                                  "; each item's spot needs its own");
        }
    }
    return it;
}

// Compares text with text, so "3" matches item 3 but "03" does not, and no number is parsed that
// could overflow.
bool isItemId(std::string_view digits) {
    for (const Item& it : installed().items) {
        if (std::to_string(it.id) == digits) return true;
    }
    return false;
}

}  // namespace

std::span<const Item> catalogue() { return installed().items; }

// Only places 1 to kStackedPlaces were checked at load; another `n` may ask keyNamed() for a name
// the table lacks.
Key StackedItem::placed(int n) const { return game::keyNamed(numbered(placedFamily, n)); }

bool goneForGood(const game::MyVar& v, const Item& it) {
    if (it.gone.empty()) return false;
    if (it.gone.find("{n}") != std::string::npos) {
        // One unset flag is enough for false: with places 1, 2 and 4 set, the loop stops at 3.
        for (int n = 1; n <= kStackedPlaces; ++n) {
            if (!v.isTrue(game::keyNamed(numbered(it.gone, n)))) return false;
        }
        return true;
    }
    return v.isTrue(game::keyNamed(it.gone));
}

const Item* item(int id) {
    const auto& items = installed().items;
    // The range test comes before the cast, so 0 and negative ids give null; a press on a slot
    // without state relies on that for id 0.
    return id >= 1 && id <= static_cast<int>(items.size()) ? &items[static_cast<std::size_t>(id - 1)] : nullptr;
}

// Holds the function, not a list of ids, so each check reads the catalogue installed at that
// moment.
const platform::NameTable kItemTable{"an item id of the catalogue", "content/tables/items.json", isItemId};

std::span<const StackedItem> stackedItems() { return installed().stacked; }

// Null also for a single or examined item; the drag code uses that to tell the kinds apart.
const StackedItem* stacked(int id) {
    for (const StackedItem& s : installed().stacked) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

Catalogue readCatalogue(const platform::ContentSet& content) {
    const platform::Table table = platform::readTable(content, "items", kColumns);
    Catalogue out;
    // Each item is appended before the next row is read, since the id and duplicate checks compare
    // with the items so far.
    for (const TableRow& row : table.rows) out.items.push_back(readItem(row, out));
    if (out.items.empty()) throw TableFault{{table.file, "/rows", "the catalogue has no item; add a row for each"}};
    return out;
}

Catalogue installCatalogue(Catalogue next) {
    // After the swap `next` holds the former catalogue; pointers taken earlier now refer to its
    // items and end with it.
    std::swap(installed(), next);
    return next;
}

std::vector<ClosingRow>& installedClosing() {
    static std::vector<ClosingRow> rows;
    return rows;
}

std::span<const ClosingRow> closingRows() { return installedClosing(); }

std::vector<ClosingRow> readClosing(const platform::ContentSet& content) {
    constexpr std::string_view columns[] = {"item", "scene", "view", "container", "restsAt", "flag", "playsFrom"};
    const platform::Table table = platform::readTable(content, "closing", columns);
    std::vector<ClosingRow> out;
    for (const TableRow& row : table.rows) {
        ClosingRow r;
        r.item = row.integer("item");
        // Looks in the installed catalogue, not in one that has been read but not yet installed.
        if (item(r.item) == nullptr) {
            row.fail("item", "names the item " + std::to_string(r.item) + ", which is not in the catalogue (" +
                                 std::string(kItemTable.where) + ", items 1 to " + std::to_string(catalogue().size()) +
                                 "); add the item there or fix the id");
        }
        // closingRow() returns the first match, so a second row for the item would never be used.
        for (const ClosingRow& other : out) {
            if (other.item == r.item) row.fail("item", "gives item " + std::to_string(r.item) + " a second closing container");
        }
        r.scene = row.text("scene");
        r.view = row.text("view");
        r.container = row.text("container");
        r.restsAt = row.text("restsAt");
        const std::string flag = row.text("flag");
        requireKey(row, "flag", flag);
        r.flag = game::keyNamed(flag);
        r.playsFrom = row.text("playsFrom");
        // The index counts from 0 and the message from 1: index 2 reads "row 3 of" the file.
        r.row = "row " + std::to_string(row.index() + 1) + " of " + row.file();
        r.file = row.file();
        r.path = row.path();
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<ClosingRow> installClosing(std::vector<ClosingRow> next) {
    std::swap(installedClosing(), next);
    return next;
}

const ClosingRow* closingRow(int itemId) {
    for (const ClosingRow& r : installedClosing()) {
        if (r.item == itemId) return &r;
    }
    return nullptr;
}

}  // namespace tw::inventory
