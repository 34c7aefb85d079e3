/*
 * Holds the table of views and the record flags each one needs, and sets a view's done flag once
 * they all hold. At load the rows are read and checked against the installed keys, then swapped
 * in. During play, complete() finds the row by name, tests its needs and writes the flag, which
 * allDone() reads back.
 */
#include "views/completion.h"

#include <algorithm>
#include <charconv>

#include "platform/engine/table.h"
#include "game/context.h"
#include "game/save_keys.h"
#include "views/record.h"

namespace tw::views {
namespace {

// Empty until the first install, so until then no name finds a row.
std::vector<CompletionRow>& installed() {
    static std::vector<CompletionRow> rows;
    return rows;
}

constexpr std::string_view kColumns[] = {"view", "needs"};

// Gives the number in a view's name or its done flag: "mv12" and "mv12Done" both give 12. "mv",
// "mv07" and "mv1x" give nothing; a negative number passes here and is refused by completionRow.
std::optional<int> viewNumber(std::string_view name) {
    if (!name.starts_with("mv")) return std::nullopt;
    name.remove_prefix(2);
    if (name.ends_with("Done")) name.remove_suffix(4);
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (ec != std::errc{} || end != name.data() + name.size() || name.starts_with('0')) return std::nullopt;
    return n;
}

bool isView(std::string_view entry) { return completionRow(entry) != nullptr; }

}  // namespace

const platform::NameTable kViewTable{
    "a view of the completion table (mv<N>, or its done flag mv<N>Done, for a row N of the table)",
    "content/tables/views.json", isView};

std::span<const CompletionRow> completionTable() { return installed(); }

// Row N sits at index N - 1, which holds because readCompletion refuses a table not numbered from
// 1 in order. The pointer leads into the installed rows, so don't keep it across an install.
const CompletionRow* completionRow(std::string_view view) {
    const auto n = viewNumber(view);
    const auto& rows = installed();
    if (!n || *n < 1 || *n > static_cast<int>(rows.size())) return nullptr;
    return &rows[static_cast<std::size_t>(*n - 1)];
}

// Reads the table by itself because the loader needs the count to read the keys, before
// readCompletion can check its needs against them.
int viewCount(const platform::ContentSet& content) {
    return static_cast<int>(platform::readTable(content, "views", kColumns).rows.size());
}

std::vector<CompletionRow> readCompletion(const platform::ContentSet& content) {
    const platform::Table table = platform::readTable(content, "views", kColumns);
    std::vector<CompletionRow> out;
    for (const platform::TableRow& row : table.rows) {
        CompletionRow r;
        r.view = row.integer("view");
        // With two rows already read, the next must be view 3.
        if (r.view != static_cast<int>(out.size()) + 1) {
            row.fail("view", "is the view " + std::to_string(r.view) + ", but the table numbers its views from 1 in order; "
                             "make it " + std::to_string(out.size() + 1));
        }
        r.needs = row.texts("needs");
        for (std::size_t k = 0; k < r.needs.size(); ++k) {
            const std::string& need = r.needs[k];
            const auto& keys = game::saveKeys();
            const auto key = std::find_if(keys.begin(), keys.end(), [&](const game::SaveKey& sk) { return sk.name == need; });
            // The flag test below dereferences key, so it relies on failAt not returning when no
            // key matched.
            if (key == keys.end()) {
                row.failAt("needs", k, "needs the record key \"" + need + "\", which the key table (" +
                                           std::string(game::kKeyTable) + ") does not have; add it there or fix the name");
            }
            if (!game::isFlag(*key)) {
                row.failAt("needs", k, "needs \"" + need + "\", which is not a flag (a taken flag or a true/false key)");
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Returns the rows that were installed before, so the loader can put them back if a later table
// fails.
std::vector<CompletionRow> installCompletion(std::vector<CompletionRow> next) {
    std::swap(installed(), next);
    return next;
}

// The flag named by picking counts as already held: needs "a" and "b" with picking "b" hold as
// soon as "a" does. A row with no needs holds at once.
bool rowHolds(const game::MyVar& v, const CompletionRow& row, std::string_view picking) {
    for (std::string_view need : row.needs) {
        if (need.empty() || need == picking) continue;
        if (!holds(v, need)) return false;
    }
    return true;
}

// True only when this call set the flag; an unknown view, one already done or one with needs unmet
// gives false and writes nothing. With noFlush, saving is left to the caller.
bool complete(platform::Engine& e, std::string_view view, CompleteHow how) {
    const CompletionRow* row = completionRow(view);
    if (row == nullptr) return false;
    game::MyVar& v = game::context(e).myVar;
    const game::Key done = game::keys::viewDone(row->view);
    if (v.isTrue(done) || !rowHolds(v, *row, how.picking)) return false;
    v.setBool(done, true);
    if (!how.noFlush) v.flush();
    return true;
}

void completeAll(platform::Engine& e, std::span<const std::string> views, CompleteHow how) {
    const game::MyVar::Moment moment(game::context(e).myVar);
    // A view that can't be completed doesn't stop the ones after it.
    for (const std::string& view : views) complete(e, view, how);
}

bool allDone(const game::MyVar& v, std::span<const std::string> views) {
    // An empty list would otherwise pass the loop and count as done.
    if (views.empty()) return false;
    for (const std::string& view : views) {
        const CompletionRow* row = completionRow(view);
        if (row == nullptr || !v.isTrue(game::keys::viewDone(row->view))) return false;
    }
    return true;
}

}  // namespace tw::views
