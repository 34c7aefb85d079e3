#include "support/record_check.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "inventory/catalogue.h"
#include "game/save_keys.h"
#include "views/completion.h"

namespace tw::test {

using platform::StoreValue;

/// The value of a key fits the game's table: its type, and the range the game gives it.
std::optional<std::string> keyProblem(const std::string& key, const StoreValue& value) {
    static const std::map<std::string, std::optional<StoreValue>> table = [] {
        std::map<std::string, std::optional<StoreValue>> t;
        for (const game::SaveKey& k : game::saveKeys()) t[k.name] = k.reset;
        return t;
    }();
    const int views = static_cast<int>(views::completionTable().size());
    const auto found = table.find(key);
    if (found == table.end()) return "a key the game does not have";
    const auto whole = [&](double lo, double hi) {
        const double* n = std::get_if<double>(&value);
        return n != nullptr && std::floor(*n) == *n && *n >= lo && *n <= hi;
    };
    const auto digits = [&](std::size_t least) {
        const std::string* s = std::get_if<std::string>(&value);
        return s != nullptr && s->size() >= least && s->find_first_not_of("0123456789") == std::string::npos;
    };
    bool ok = false;
    if (key == "cframe") {
        ok = whole(1, 9);
    } else if (key == "mcClip") {
        const std::string* s = std::get_if<std::string>(&value);
        ok = whole(0, 0) || (s != nullptr && digits(1) && std::stoi(*s) >= 1 && std::stoi(*s) <= views);
    } else if (key == "min") {
        ok = digits(2);
    } else if (key == "sec") {
        ok = digits(2) && std::stoi(std::get<std::string>(value)) < 60;
    } else if (key == "valueStoredArr") {
        const auto* list = std::get_if<std::vector<int>>(&value);
        ok = list != nullptr;
        for (const int item : list != nullptr ? *list : std::vector<int>{}) ok = ok && inventory::item(item) != nullptr;
    } else if (key == "timerunss" || key == "score") {
        ok = whole(0, 7.0 * (1 << 28));
    } else if (std::any_of(inventory::stackedItems().begin(), inventory::stackedItems().end(),
                           [&](const inventory::StackedItem& st) { return st.count.name == key; })) {
        ok = whole(0, inventory::kStackedPlaces);
    } else if (std::holds_alternative<double>(*found->second)) {
        ok = whole(0, 1);  // the taken flags
    } else {
        ok = std::holds_alternative<bool>(value);
    }
    if (ok) return std::nullopt;
    return "the value " + platform::formatStoreValue(value) + " is not of its type or range";
}

std::vector<std::string> recordKeyProblems(const platform::Store& store) {
    std::vector<std::string> out;
    for (const auto& [key, value] : store.values()) {
        if (const auto problem = keyProblem(key, value)) out.push_back(key + ": " + *problem);
    }
    return out;
}

}  // namespace tw::test
