// The save record's keys: every key the game writes, with its value after a reset. This table is
// the one list of keys; the reset and the tests both read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/store.h"

namespace tw::shell {

struct SaveKey {
    std::string name;
    /// The value a reset writes; nothing for the keys a reset removes (valueStoredArr, min, sec).
    std::optional<platform::StoreValue> reset;
};

/// Every key of the record, in a stable order: navigation, clock, inventory, taken flags, used
/// flags, clue and solved flags, container flags, once-only flags, view-done flags.
const std::vector<SaveKey>& saveKeys();

}  // namespace tw::shell
