// Checks of a save record that the kill runs and the random-input runs share: every key of the
// game's table, of its type and in its range.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace tw::test {

/// What is wrong with one key's value, or nothing: a key the game does not have, or a value
/// not of the key's type or outside its range.
std::optional<std::string> keyProblem(const std::string& key, const platform::StoreValue& value);

/// keyProblem() of every key of the store, as "key: problem".
std::vector<std::string> recordKeyProblems(const platform::Store& store);

}  // namespace tw::test
