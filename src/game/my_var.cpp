/*
 * Reads and writes the save record key by key. Typed reads all start at read() and narrow the
 * value; each answers with nothing when the key is absent or the value has the wrong form. The
 * reset and the two repairs walk the whole key table instead, and of these only the reset flushes,
 * so a caller that repairs must flush afterwards.
 */
#include "game/my_var.h"

#include <cmath>

#include "game/save_keys.h"

namespace tw::game {

void MyVar::reset_fun() {
    valueArr.clear();
    nextClicked = false;
    yes_Clicked = false;
    no_Clicked = false;
    screenDismiss = false;
    for (const SaveKey& k : saveKeys()) {
        // Tested before the reset value, so a kept key survives even when it has one.
        if (k.kept) continue;
        if (k.reset) {
            variableShared.write(k.name, *k.reset);
        } else {
            variableShared.remove(k.name);
        }
    }
    flush();
}

std::optional<platform::StoreValue> MyVar::read(Key key) const {
    if (!key.valid()) return std::nullopt;
    return variableShared.read(key.name);
}

namespace {

/// A flag's value read the one way: set, unset, or neither (absent, or of no flag's form).
std::optional<bool> flagValue(const std::optional<platform::StoreValue>& v) {
    if (!v) return std::nullopt;
    if (const bool* b = std::get_if<bool>(&*v)) return *b;
    if (const double* n = std::get_if<double>(&*v)) {
        if (*n == 1) return true;
        if (*n == 0) return false;
    }
    return std::nullopt;
}

/// A present flag in its own form (true or false, 1 or 0 for a taken flag) by its one reading.
platform::StoreValue flagOwnForm(const SaveKey& k, const platform::StoreValue& stored) {
    // An unreadable value, such as a text or the number 2, gives nothing here and so becomes
    // unset. The type of the key's reset picks the form, so the key must have one.
    const bool set = flagValue(stored) == true;
    return std::holds_alternative<bool>(*k.reset) ? platform::StoreValue(set) : platform::StoreValue(set ? 1.0 : 0.0);
}

}  // namespace

// Comparing an optional with a bool is false when it is empty, so an absent key fails both this
// test and isFalse().
bool MyVar::isTrue(Key key) const { return flagValue(read(key)) == true; }

bool MyVar::isFalse(Key key) const { return flagValue(read(key)) == false; }

bool MyVar::repairFlags() {
    bool wrote = false;
    for (const SaveKey& k : saveKeys()) {
        if (!k.reset || !isFlag(k)) continue;
        const auto stored = variableShared.read(k.name);
        if (!stored) continue;
        const platform::StoreValue own = flagOwnForm(k, *stored);
        // The comparison covers the held type too: true and 1.0 differ, so a taken flag stored as
        // true is rewritten as 1.
        if (*stored == own) continue;
        variableShared.write(k.name, own);
        wrote = true;
    }
    return wrote;
}

std::optional<double> MyVar::number(Key key) const {
    const auto v = read(key);
    const double* n = v ? std::get_if<double>(&*v) : nullptr;
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return *n;
}

std::optional<int> MyVar::integer(Key key, int lo, int hi) const {
    const auto n = number(key);
    // The bounds are tested before the cast, so the conversion cannot overflow; 2.5 gives nothing
    // rather than 2.
    if (!n || *n != std::floor(*n) || *n < lo || *n > hi) return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<int> MyVar::integer(Key key) const {
    const SaveKey* k = saveKey(key);
    if (k == nullptr || !k->range) return std::nullopt;
    return integer(key, k->range->first, k->range->second);
}

std::vector<std::string> MyVar::repairRanges(bool (*isItem)(int)) {
    std::vector<std::string> wrote;
    for (const SaveKey& k : saveKeys()) {
        const auto stored = variableShared.read(k.name);
        if (!stored) {
            // What a row that cannot be read stands for is the value a new game gives it.
            if (variableShared.undecoded(k.name) && k.reset) {
                variableShared.write(k.name, *k.reset);
                wrote.push_back(k.name);
            }
            continue;
        }
        // Flags must not go through repairValue(): it would replace a taken flag stored as true by
        // its reset, and the player would lose the item.
        const auto repaired = isFlag(k) ? flagOwnForm(k, *stored) : repairValue(k, *stored, isItem);
        if (repaired == stored) continue;
        if (repaired) {
            variableShared.write(k.name, *repaired);
        } else {
            // Reached when the key has no reset and its value cannot be mended.
            variableShared.remove(k.name);
        }
        wrote.push_back(k.name);
    }
    return wrote;
}

std::optional<std::string> MyVar::text(Key key) const {
    const auto v = read(key);
    const std::string* s = v ? std::get_if<std::string>(&*v) : nullptr;
    if (!s) return std::nullopt;
    return *s;
}

std::optional<std::vector<int>> MyVar::list(Key key) const {
    const auto v = read(key);
    const std::vector<int>* l = v ? std::get_if<std::vector<int>>(&*v) : nullptr;
    if (!l) return std::nullopt;
    return *l;
}

bool MyVar::has(Key key) const { return read(key).has_value(); }

}  // namespace tw::game
