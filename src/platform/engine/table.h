// A game's tables in content: the files under tables/ ("tables/items.json"), each one object
// { "rows": [ { "column": value, ... }, ... ] } (comments allowed). The engine reads them as
// rows of named columns and knows nothing of what the columns mean; the game declares each
// table's columns, reads its rows through TableRow, and every fault it finds there (a missing
// or mistyped value, an unknown column, a value the rest of the game does not know) is one
// content error naming the file, the JSON path of the value and the fix.
//
// A table is read in one pass: readTable() fails on a column the table does not declare (a typo
// names the table, the row and the columns it has), and each accessor fails on a value of the
// wrong type. The accessors throw TableFault; the game's loader catches it and returns its error.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/content.h"

namespace tw::platform {

/// A fault found in a table, carried to the loader that reads it.
struct TableFault {
    ContentError error;
};

/// One row of a table: its values by column, read with their type checked.
class TableRow {
public:
    TableRow(std::shared_ptr<const nlohmann::json> doc, const nlohmann::json* row, std::string file, std::string path,
             std::size_t index);

    const std::string& file() const { return file_; }
    /// The row's JSON path ("/rows/3"), or a column's ("/rows/3/item").
    std::string path(std::string_view column = {}) const;
    /// The row's place, for messages: "row 4 of tables/items.json".
    std::string name() const;
    std::size_t index() const { return index_; }

    bool has(std::string_view column) const;
    int integer(std::string_view column) const;
    int integer(std::string_view column, int fallback) const;
    std::string text(std::string_view column) const;
    std::string text(std::string_view column, std::string_view fallback) const;
    bool flag(std::string_view column, bool fallback) const;
    std::vector<int> integers(std::string_view column) const;
    std::vector<std::string> texts(std::string_view column) const;
    /// A list whose entries are each a whole number or a list of them: the values accepted at each
    /// place ([4, [3, 12]]: 4 at the first, 3 or 12 at the second).
    std::vector<std::vector<int>> choices(std::string_view column) const;

    /// Fails with the value's path (the row's when the column is empty) and the message.
    [[noreturn]] void fail(std::string_view column, const std::string& message) const;
    /// The same at entry `entry` of a list column ("/rows/3/steps/2").
    [[noreturn]] void failAt(std::string_view column, std::size_t entry, const std::string& message) const;

private:
    const nlohmann::json* value(std::string_view column) const;
    [[noreturn]] void expected(std::string_view column, std::string_view what) const;

    std::shared_ptr<const nlohmann::json> doc_;
    const nlohmann::json* row_;
    std::string file_;
    std::string path_;
    std::size_t index_;
};

struct Table {
    std::string file;  ///< "tables/items.json"
    std::vector<TableRow> rows;
};

/// The table `tables/<name>.json` of the content, each row checked to hold only `columns`.
/// Throws TableFault when the file is missing, not JSON, not { "rows": [ objects ] }, or a row
/// has a column the table does not declare.
Table readTable(const ContentSet& content, std::string_view name, std::span<const std::string_view> columns);

}  // namespace tw::platform
