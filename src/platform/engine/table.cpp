/*
 * Turns the JSON text of a content table into rows and reads typed cells from them. readTable
 * checks the shape of the file and the column names up front; the type of a cell is checked only
 * when a TableRow getter asks for it. Problems found on either path are thrown as a TableFault
 * carrying the file, the path of the spot and a readable message. The rows point into one parsed
 * document and share its ownership, so they do not depend on the Table that first held them.
 */
#include "platform/engine/table.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tw::platform {
namespace {

using json = nlohmann::json;

std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Describes the offending value for an error message; lists and objects are only named, which
// keeps the message short.
std::string found(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case json::value_t::string: return quote(v.get<std::string>());
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        default: return v.dump();
    }
}

// Accepts 3 and also 3.0, but not 3.5. The limit of one billion either way keeps the later casts
// to int within range.
bool whole(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return v.get<double>() >= -1e9 && v.get<double>() <= 1e9;
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    return std::floor(d) == d && d >= -1e9 && d <= 1e9;
}

[[noreturn]] void fail(const std::string& file, std::string path, std::string message) {
    throw TableFault{ContentError{file, std::move(path), std::move(message)}};
}

}  // namespace

TableRow::TableRow(std::shared_ptr<const json> doc, const json* row, std::string file, std::string path,
                   std::size_t index)
    : doc_(std::move(doc)), row_(row), file_(std::move(file)), path_(std::move(path)), index_(index) {}

// An empty column stands for the row itself: "/rows/2", against "/rows/2/id" for the column id.
std::string TableRow::path(std::string_view column) const {
    return column.empty() ? path_ : path_ + "/" + std::string(column);
}

// Messages count rows from 1 while paths count from 0, so "/rows/0" is row 1.
std::string TableRow::name() const { return "row " + std::to_string(index_ + 1) + " of " + file_; }

// Null means the column is absent. A cell holding a JSON null is present, so the getters with a
// fallback do not use it there but fail on the wrong type.
const json* TableRow::value(std::string_view column) const {
    const auto it = row_->find(column);
    return it == row_->end() ? nullptr : &*it;
}

bool TableRow::has(std::string_view column) const { return value(column) != nullptr; }

void TableRow::fail(std::string_view column, const std::string& message) const {
    // The qualifier picks the free function; a plain fail here would name this member.
    platform::fail(file_, path(column), name() + " " + message);
}

// The entry is counted from 0 in the path: the third entry of cost in the first row is
// "/rows/0/cost/2".
void TableRow::failAt(std::string_view column, std::size_t entry, const std::string& message) const {
    platform::fail(file_, path(column) + "/" + std::to_string(entry), name() + " " + message);
}

// Both branches end in a throw, and the getters rely on that: they dereference the cell right
// after this call without another check. A missing column is reported at the row's path, since
// there is no cell to point at.
void TableRow::expected(std::string_view column, std::string_view what) const {
    const json* v = value(column);
    if (v == nullptr) fail("", "has no " + quote(column) + "; give it " + std::string(what));
    fail(column, "needs " + std::string(what) + " in " + quote(column) + " (found " + found(*v) + ")");
}

int TableRow::integer(std::string_view column) const {
    const json* v = value(column);
    if (v == nullptr || !whole(*v)) expected(column, "a whole number");
    // Read as a double because whole also lets 3.0 through; the value is already known to be whole
    // and in range, so the cast loses nothing.
    return static_cast<int>(v->get<double>());
}

int TableRow::integer(std::string_view column, int fallback) const { return has(column) ? integer(column) : fallback; }

std::string TableRow::text(std::string_view column) const {
    const json* v = value(column);
    if (v == nullptr || !v->is_string()) expected(column, "a text");
    return v->get<std::string>();
}

std::string TableRow::text(std::string_view column, std::string_view fallback) const {
    return has(column) ? text(column) : std::string(fallback);
}

bool TableRow::flag(std::string_view column, bool fallback) const {
    const json* v = value(column);
    if (v == nullptr) return fallback;
    if (!v->is_boolean()) expected(column, "true or false");
    return v->get<bool>();
}

std::vector<int> TableRow::integers(std::string_view column) const {
    const json* v = value(column);
    // A missing column reads as an empty list here and in texts, whereas choices insists on the
    // column.
    if (v == nullptr) return {};
    if (!v->is_array()) expected(column, "a list of whole numbers");
    std::vector<int> out;
    for (std::size_t k = 0; k < v->size(); ++k) {
        if (!whole((*v)[k])) failAt(column, k, "needs a whole number here (found " + found((*v)[k]) + ")");
        out.push_back(static_cast<int>((*v)[k].get<double>()));
    }
    return out;
}

std::vector<std::string> TableRow::texts(std::string_view column) const {
    const json* v = value(column);
    if (v == nullptr) return {};
    if (!v->is_array()) expected(column, "a list of texts");
    std::vector<std::string> out;
    for (std::size_t k = 0; k < v->size(); ++k) {
        if (!(*v)[k].is_string()) failAt(column, k, "needs a text here (found " + found((*v)[k]) + ")");
        out.push_back((*v)[k].get<std::string>());
    }
    return out;
}

// Gives one list of accepted numbers for each entry, so a bare number becomes a list of one: [3,
// [4, 5]] reads as {{3}, {4, 5}}.
std::vector<std::vector<int>> TableRow::choices(std::string_view column) const {
    const json* v = value(column);
    if (v == nullptr || !v->is_array()) expected(column, "a list of whole numbers (a list of them where several are accepted)");
    std::vector<std::vector<int>> out;
    for (std::size_t k = 0; k < v->size(); ++k) {
        const json& e = (*v)[k];
        std::vector<int> accepted;
        if (whole(e)) {
            accepted.push_back(static_cast<int>(e.get<double>()));
        } else if (e.is_array() && !e.empty()) {
            for (const json& alt : e) {
                // The path names the outer entry k, not the place within the inner list; the
                // message shows the value at fault.
                if (!whole(alt)) failAt(column, k, "needs whole numbers here (found " + found(alt) + ")");
                accepted.push_back(static_cast<int>(alt.get<double>()));
            }
        } else {
            failAt(column, k, "needs a whole number, or a list of the numbers accepted here (found " + found(e) + ")");
        }
        out.push_back(std::move(accepted));
    }
    return out;
}

Table readTable(const ContentSet& content, std::string_view name, std::span<const std::string_view> columns) {
    Table out{"tables/" + std::string(name) + ".json", {}};
    const auto text = content.tables.find(out.file);
    if (text == content.tables.end()) {
        fail(out.file, "", "the content has no table " + quote(out.file) + "; the game reads its " + std::string(name) +
                               " from it: add it as { \"rows\": [ ... ] }");
    }
    // With exceptions off, a syntax error comes back as a discarded value, which the next check
    // turns into a TableFault. Comments in the file are skipped.
    auto doc = std::make_shared<json>(json::parse(text->second, nullptr, /*allow_exceptions=*/false,
                                                  /*ignore_comments=*/true));
    if (doc->is_discarded()) fail(out.file, "", "the file is not valid JSON");
    // The order matters: contains is asked only of an object, and the index only after the key is
    // known to exist, because indexing a mutable object with a missing key would insert it. The
    // size test rejects any key beside rows.
    if (!doc->is_object() || !doc->contains("rows") || !(*doc)["rows"].is_array() || doc->size() != 1) {
        fail(out.file, "", "a table is one object { \"rows\": [ { ... }, ... ] } and nothing else");
    }
    const json& rows = (*doc)["rows"];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string path = "/rows/" + std::to_string(i);
        if (!rows[i].is_object()) fail(out.file, path, "row " + std::to_string(i + 1) + " is not an object of columns");
        // An unknown column stops the load, since a misspelt optional one would otherwise look
        // absent and quietly read as its fallback.
        for (const auto& [key, _] : rows[i].items()) {
            bool known = false;
            for (std::string_view c : columns) known = known || c == key;
            if (known) continue;
            std::string list;
            for (std::string_view c : columns) list += (list.empty() ? "" : ", ") + std::string(c);
            fail(out.file, path + "/" + key,
                 "row " + std::to_string(i + 1) + " of " + out.file + " has the column " + quote(key) +
                     ", which the table does not have; its columns are " + list + " (fix the name)");
        }
        // The address of rows[i] stays good because the document is not changed after parsing and
        // each row holds a share of it.
        out.rows.emplace_back(doc, &rows[i], out.file, path, i);
    }
    return out;
}

}  // namespace tw::platform
