/*
 * Builds the table of save keys from content and judges stored values against it. readKeys()
 * checks the rows and returns a list without touching the table in use; installKeys() then swaps
 * that list in and rebuilds the name index that the lookups read. Until a table is installed,
 * looking up a key by name fails. inRange() and repairValue() lean on the combinations readRange()
 * has already refused, so a rule loosened there must be matched in both.
 */
#include "game/save_keys.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <set>

#include "platform/engine/log.h"
#include "platform/engine/table.h"

namespace tw::game {
namespace {

using platform::StoreValue;

// The index points at the elements of `keys`, so adding to, removing from or reordering that
// vector leaves it stale; replace the table through installKeys().
struct KeyTable {
    std::vector<SaveKey> keys;
    std::map<std::string_view, const SaveKey*, std::less<>> byName;
};

KeyTable& installed() {
    static KeyTable table;
    return table;
}

constexpr std::string_view kColumns[] = {"keys", "family", "n",     "views", "reset", "kept",
                                         "range", "clamp", "digits", "items", "viewText"};

/// A [first, last] pair of the column, checked: two whole numbers, the first not above the last.
std::optional<std::pair<int, int>> readPair(const platform::TableRow& row, std::string_view column) {
    if (!row.has(column)) return std::nullopt;
    const std::vector<int> v = row.integers(column);
    // The size is tested first, so a short list never reaches v[0] or v[1].
    if (v.size() != 2 || v[0] > v[1]) row.fail(column, "needs [least, most], the least not above the most");
    return std::pair{v[0], v[1]};
}

/// The key's range columns, checked against its reset: every key has a type and a range, and
/// its reset is in it.
void readRange(const platform::TableRow& row, SaveKey& k, int views) {
    k.range = readPair(row, "range");
    k.digits = readPair(row, "digits");
    k.clamp = row.flag("clamp", false);
    k.items = row.flag("items", false);
    k.viewText = row.flag("viewText", false) ? views : 0;
    const bool flag = k.reset && std::holds_alternative<bool>(*k.reset);
    const bool number = k.reset && std::holds_alternative<double>(*k.reset);
    if (flag && (k.range || k.digits || k.items || k.clamp || k.viewText != 0)) {
        row.fail("range", "gives a range to a flag (a key whose reset is false); remove it");
    }
    // Also guards the reset check below, which dereferences the range.
    if (number && (!k.range || k.digits || k.items)) {
        row.fail("range", "needs the number's \"range\": [least, most] (and no \"digits\" or \"items\")");
    }
    if (number) {
        const double r = std::get<double>(*k.reset);
        if (r < k.range->first || r > k.range->second) row.fail("reset", "has its reset outside its range");
    }
    if (k.clamp && !k.range) row.fail("clamp", "clamps a key without a range");
    // The equality holds when the key has both digits and items or neither, so exactly one of them
    // passes.
    if (!k.reset && (k.digits.has_value() == k.items || k.viewText != 0)) {
        row.fail("", "has no reset, so a reset removes its keys: it needs either \"digits\": [least, most] (a text) or "
                     "\"items\": true (a list)");
    }
    // Nine digits give at most 999999999, which fits even a 32-bit long, so digitsValue() can
    // convert without overflow; at least one digit keeps an empty text away from std::stol.
    if (k.digits && (k.digits->first < 1 || k.digits->second > 9)) row.fail("digits", "needs from 1 to 9 digits");
}

bool whole(const StoreValue& v, const std::pair<int, int>& range) {
    // NaN fails the floor comparison and an infinity fails the bounds, so neither counts as whole.
    const double* n = std::get_if<double>(&v);
    return n != nullptr && std::floor(*n) == *n && *n >= range.first && *n <= range.second;
}

/// A text of decimal digits, as many as given, or nothing; its number then.
std::optional<long> digitsValue(const StoreValue& v, const std::pair<int, int>& count) {
    const std::string* s = std::get_if<std::string>(&v);
    // Checking every character refuses signs, spaces and points, which std::stol would partly
    // accept. Leading zeros count towards the length but not the value: "007" passes a count of
    // [3, 3] and gives 7.
    if (s == nullptr || s->size() < static_cast<std::size_t>(count.first) || s->size() > static_cast<std::size_t>(count.second) ||
        s->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stol(*s);
}

std::optional<StoreValue> readReset(const platform::TableRow& row) {
    if (!row.has("reset")) return std::nullopt;
    // A flag's reset is false, a number's a whole number.
    try {
        // The boolean reading comes first and its fault means "try a number"; if that fails too,
        // the second fault leaves the function and reports the row.
        return StoreValue{row.flag("reset", false)};
    } catch (const platform::TableFault&) {
        return StoreValue{static_cast<double>(row.integer("reset"))};
    }
}

std::string member(std::string_view family, int n) {
    std::string out(family);
    // Turns "open{n}" with 3 into "open3". Only the first "{n}" is replaced, and it must be there:
    // replace() throws on a position that was not found, which is why readKeys() tests the family
    // first.
    out.replace(out.find("{n}"), 3, std::to_string(n));
    return out;
}

const std::vector<Key>& codeKeys() {
    static const std::vector<Key> named = {
#define TW_KEY_ENTRY(name) keys::name,
        TW_NAMED_KEYS(TW_KEY_ENTRY)
#undef TW_KEY_ENTRY
    };
    return named;
}

Key unknown(std::string_view name) {
    // The trace comes before the assert so that the name is logged before a build with asserts
    // stops; without asserts the caller gets a default Key.
    platform::trace("SAVE", "error: \"" + std::string(name) + "\" is not a key of the save record; add it to the key table");
    assert(!"a save-record key that is not in the key table");
    return Key{};
}

// Joins the parts, so "tablet", 2 and "Num" look up "tablet2Num". The number is not checked here;
// one outside the table's family ends in unknown().
Key numberedKey(const char* stem, int n, const char* suffix) {
    return keyNamed(std::string(stem) + std::to_string(n) + suffix);
}

}  // namespace

const std::vector<SaveKey>& saveKeys() { return installed().keys; }

Key keyNamed(std::string_view name) {
    const auto& byName = installed().byName;
    const auto it = byName.find(name);
    if (it == byName.end()) return unknown(name);
    // The name is taken from the table's entry, not from the argument, which for numberedKey() is
    // a temporary string.
    return Key{it->second->name};
}

bool isRecordKey(std::string_view name) { return installed().byName.contains(name); }

bool isFlag(const SaveKey& key) {
    if (!key.reset) return false;
    if (std::holds_alternative<bool>(*key.reset)) return true;
    // A number key counts as a flag by its name alone. A counter whose name ended in "Num" would
    // be repaired as one, turning a stored 5 into 0, so such names must stay reserved for taken
    // flags.
    return key.name.size() > 3 && key.name.ends_with("Num");
}

// Gives null for an unknown name, without the trace and assert of keyNamed().
const SaveKey* saveKey(Key key) {
    const auto& byName = installed().byName;
    const auto it = byName.find(key.name);
    return it == byName.end() ? nullptr : it->second;
}

bool inRange(const SaveKey& k, const StoreValue& v, bool (*isItem)(int)) {
    if (k.reset && std::holds_alternative<bool>(*k.reset)) return std::holds_alternative<bool>(v);
    if (k.items) {
        const auto* list = std::get_if<std::vector<int>>(&v);
        if (list == nullptr) return false;
        std::set<int> seen;
        // An id that is no item or appears twice fails the whole list; an empty list passes.
        return std::all_of(list->begin(), list->end(), [&](int id) { return isItem(id) && seen.insert(id).second; });
    }
    if (k.digits) {
        const auto n = digitsValue(v, *k.digits);
        return n && (!k.range || (*n >= k.range->first && *n <= k.range->second));
    }
    if (k.viewText != 0) {
        // A text of digits is judged as a view number here and goes no further: with 12 views "12"
        // passes and "13" fails. Anything else falls through to the numeric range.
        if (const auto n = digitsValue(v, {1, 9})) return *n >= 1 && *n <= k.viewText;
    }
    return k.range && whole(v, *k.range);
}

// Keeps a good value, mends what it can, and otherwise falls back to the reset. For a key without
// a reset that fallback is empty, which tells the caller to remove the key.
std::optional<StoreValue> repairValue(const SaveKey& k, const StoreValue& v, bool (*isItem)(int)) {
    if (inRange(k, v, isItem)) return v;
    if (const auto* list = std::get_if<std::vector<int>>(&v); list != nullptr && k.items) {
        std::vector<int> kept;
        for (const int id : *list) {
            // Keeps the first of each id in the stored order: 4, 4, 7 becomes 4, 7 when both are
            // items.
            if (isItem(id) && std::find(kept.begin(), kept.end(), id) == kept.end()) kept.push_back(id);
        }
        return kept;
    }
    if (const double* n = std::get_if<double>(&v); n != nullptr && k.clamp && std::isfinite(*n)) {
        // Rounds down before clamping: in the range [0, 5], 2.5 becomes 2 and 7.6 becomes 5. The
        // range is present because readRange() refuses a clamp without one.
        return std::clamp(std::floor(*n), static_cast<double>(k.range->first), static_cast<double>(k.range->second));
    }
    return k.reset;
}

std::vector<SaveKey> readKeys(const platform::ContentSet& content, int views) {
    const platform::Table table = platform::readTable(content, "keys", kColumns);
    std::vector<SaveKey> out;
    std::set<std::string, std::less<>> seen;
    for (const platform::TableRow& row : table.rows) {
        const std::optional<StoreValue> reset = readReset(row);
        const bool kept = row.flag("kept", false);
        // Equal answers mean the row has both columns or neither.
        if (row.has("family") == row.has("keys")) {
            row.fail("", "needs either \"keys\" (a list of names) or \"family\" (\"stem{n}suffix\")");
        }
        std::vector<std::string> names = row.texts("keys");
        if (row.has("family")) {
            const std::string family = row.text("family");
            if (family.find("{n}") == std::string::npos) row.fail("family", "needs a family written \"stem{n}suffix\"");
            int first = 1, last = views;
            if (!row.flag("views", false)) {
                const std::vector<int> n = row.integers("n");
                if (n.size() != 2 || n[0] > n[1]) row.fail("n", "needs the family's numbers as [first, last]");
                first = n[0];
                last = n[1];
            } else if (row.has("n")) {
                row.fail("n", "gives numbers to a family made for each view; remove one of them");
            }
            // Both ends are included: with 3 views, "open{n}" gives open1, open2 and open3, which
            // all share the row's reset and ranges.
            for (int k = first; k <= last; ++k) names.push_back(member(family, k));
        }
        for (const std::string& name : names) {
            if (name.empty()) row.fail("", "names an empty key");
            // The set spans all rows, so a name made by a family also clashes with one listed
            // elsewhere.
            if (!seen.insert(name).second) row.fail("", "names the key \"" + name + "\" a second time; each key is named once");
            SaveKey k{name, reset, kept};
            readRange(row, k, views);
            out.push_back(std::move(k));
        }
    }
    // Finds a key that the code names but the table lacks while loading, instead of at its first
    // use in play.
    for (const Key& k : codeKeys()) {
        if (!seen.contains(k.name)) {
            throw platform::TableFault{{table.file, "/rows",
                                        "the game's code reads the record key \"" + std::string(k.name) +
                                            "\" (src/game/save_keys.h), which the table lacks; add it"}};
        }
    }
    return out;
}

std::vector<SaveKey> installKeys(std::vector<SaveKey> next) {
    KeyTable& t = installed();
    std::swap(t.keys, next);
    t.byName.clear();
    // Runs after the swap because it stores the addresses of the elements now in place; the
    // replaced keys go back to the caller in `next`.
    for (const SaveKey& k : t.keys) t.byName.emplace(k.name, &k);
    return next;
}

namespace keys {
Key tabletNum(int n) { return numberedKey("tablet", n, "Num"); }
Key glassNum(int n) { return numberedKey("glass", n, "Num"); }
Key wheelNum(int n) { return numberedKey("wheel", n, "Num"); }
Key glassHitted(int n) { return numberedKey("glass", n, "_hitted"); }
Key tabletHitted(int n) { return numberedKey("tablet", n, "_hitted"); }
Key winebottleHitted(int n) { return numberedKey("winebottle", n, "_hitted"); }
Key wheelHitted(int n) { return numberedKey("wheel", n, "_hitted"); }
Key roundHitted(int n) { return numberedKey("round", n, "_hitted"); }
Key iconHitted(int n) { return numberedKey("icon", n, "_hitted"); }
Key open(int n) { return numberedKey("open", n, ""); }
Key boxopen(int n) { return numberedKey("boxopen", n, ""); }
Key pillowopen(int n) { return numberedKey("pillowopen", n, ""); }
Key drawopen(int n) { return numberedKey("drawopen", n, ""); }
Key viewDone(int view) { return numberedKey("mv", view, "Done"); }
}  // namespace keys

}  // namespace tw::game
