// The game's tables, read from the content's tables/ folder at load by this one loader, in every
// build: the item catalogue (items.json), and the tables that follow it. Each table is read
// through platform/engine/table.h, so a missing or mistyped value, an unknown column or a name
// the other tables do not know stops the load with the file, the JSON path and the fix. The
// tables are read and checked whole before any of them is installed: a load that fails leaves
// the tables of the last load that held.
#pragma once

#include <optional>

#include "platform/engine/content.h"

namespace tw::shell {

/// Reads, checks and installs every table of the content; the fault, or nothing.
std::optional<platform::ContentError> loadTables(const platform::ContentSet& content);

}  // namespace tw::shell
