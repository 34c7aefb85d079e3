#include "game/save_keys.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <set>

#include "platform/engine/log.h"
#include "platform/engine/table.h"

namespace tw::game {
namespace {

using platform::StoreValue;

struct KeyTable {
    std::vector<SaveKey> keys;
    std::map<std::string_view, const SaveKey*, std::less<>> byName;
};

KeyTable& installed() {
    static KeyTable table;
    return table;
}

constexpr std::string_view kColumns[] = {"keys", "family", "n", "views", "reset", "kept"};

std::optional<StoreValue> readReset(const platform::TableRow& row) {
    if (!row.has("reset")) return std::nullopt;
    // A flag's reset is false, a number's a whole number.
    try {
        return StoreValue{row.flag("reset", false)};
    } catch (const platform::TableFault&) {
        return StoreValue{static_cast<double>(row.integer("reset"))};
    }
}

std::string member(std::string_view family, int n) {
    std::string out(family);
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
    platform::trace("SAVE", "error: \"" + std::string(name) + "\" is not a key of the save record; add it to the key table");
    assert(!"a save-record key that is not in the key table");
    return Key{};
}

Key numberedKey(const char* stem, int n, const char* suffix) {
    return keyNamed(std::string(stem) + std::to_string(n) + suffix);
}

}  // namespace

const std::vector<SaveKey>& saveKeys() { return installed().keys; }

Key keyNamed(std::string_view name) {
    const auto& byName = installed().byName;
    const auto it = byName.find(name);
    if (it == byName.end()) return unknown(name);
    return Key{it->second->name};
}

bool isRecordKey(std::string_view name) { return installed().byName.contains(name); }

bool isFlag(const SaveKey& key) {
    if (!key.reset) return false;
    if (std::holds_alternative<bool>(*key.reset)) return true;
    return key.name.size() > 3 && key.name.ends_with("Num");
}

std::vector<SaveKey> readKeys(const platform::ContentSet& content, int views) {
    const platform::Table table = platform::readTable(content, "keys", kColumns);
    std::vector<SaveKey> out;
    std::set<std::string, std::less<>> seen;
    for (const platform::TableRow& row : table.rows) {
        const std::optional<StoreValue> reset = readReset(row);
        const bool kept = row.flag("kept", false);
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
            for (int k = first; k <= last; ++k) names.push_back(member(family, k));
        }
        for (const std::string& name : names) {
            if (name.empty()) row.fail("", "names an empty key");
            if (!seen.insert(name).second) row.fail("", "names the key \"" + name + "\" a second time; each key is named once");
            out.push_back({name, reset, kept});
        }
    }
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
