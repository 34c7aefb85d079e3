#include "support/record_check.h"

#include "inventory/catalogue.h"
#include "game/save_keys.h"

namespace tw::test {

using platform::StoreValue;

/// The value of a key fits the game's table: its type, and the range the table gives it.
std::optional<std::string> keyProblem(const std::string& key, const StoreValue& value) {
    if (!game::isRecordKey(key)) return "a key the game does not have";
    const game::SaveKey& k = *game::saveKey(game::keyNamed(key));
    if (game::inRange(k, value, [](int id) { return inventory::item(id) != nullptr; })) return std::nullopt;
    return "the value " + platform::formatStoreValue(value) + " is not of its type or range";
}

// Looks at the keys the store holds, so a key of the table that is absent from it is not reported.
// An empty result means that no problem was found.
std::vector<std::string> recordKeyProblems(const platform::Store& store) {
    std::vector<std::string> out;
    for (const auto& [key, value] : store.values()) {
        if (const auto problem = keyProblem(key, value)) out.push_back(key + ": " + *problem);
    }
    return out;
}

}  // namespace tw::test
