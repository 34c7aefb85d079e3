/*
 * Typed access to the save record, and its reset for a new game. The readers go through read() and
 * answer nothing (or false) when the key is invalid, the row is absent or the value has another
 * type, so a damaged row reads like a missing one.
 */
#include "shell/my_var.h"

#include <cmath>

#include "shell/save_keys.h"

namespace tw::shell {

void MyVar::reset_fun() {
    valueArr.clear();
    nextClicked = false;
    yes_Clicked = false;
    no_Clicked = false;
    screenDismiss = false;
    // A key with no reset value is removed, so it reads as absent afterwards.
    for (const SaveKey& k : saveKeys()) {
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

bool MyVar::isTrue(Key key) const {
    const auto v = read(key);
    const bool* b = v ? std::get_if<bool>(&*v) : nullptr;
    return b && *b;
}

// Not the opposite of isTrue: an absent key is neither true nor false.
bool MyVar::isFalse(Key key) const {
    const auto v = read(key);
    const bool* b = v ? std::get_if<bool>(&*v) : nullptr;
    return b && !*b;
}

std::optional<double> MyVar::number(Key key) const {
    const auto v = read(key);
    const double* n = v ? std::get_if<double>(&*v) : nullptr;
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return *n;
}

// Takes whole numbers from lo to hi, both included: with 4 and 9, a stored 3 or 4.5 gives nothing.
// The range is tested before the cast, which is undefined for a double too big for int.
std::optional<int> MyVar::integer(Key key, int lo, int hi) const {
    const auto n = number(key);
    if (!n || *n != std::floor(*n) || *n < lo || *n > hi) return std::nullopt;
    return static_cast<int>(*n);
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

}  // namespace tw::shell
