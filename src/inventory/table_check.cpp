/*
 * Follows the names in a row from the root symbol to its view and on to the clips inside it,
 * reading content alone. RowCheck does the lookups, and the first that fails throws a Fault with
 * the finished message, which ends the pass over the table. The two public functions catch it and
 * return its error, so a second bad row shows up once the first is mended.
 */
#include "inventory/table_check.h"

#include <string>

namespace tw::inventory {
namespace {

using platform::ContentError;
using platform::ContentSet;
using platform::SymbolDef;

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Private to this file, so the catches below take a failed check and let other exceptions, such as
// a failed allocation, pass to the caller.
struct Fault {
    ContentError error;
};

/// One row of a table, checked against content; each fault is thrown as the content error it is.
class RowCheck {
public:
    RowCheck(const ContentSet& content, std::string row) : c_(content), row_(std::move(row)) {}

    // Blames the symbol `in`, whose file and source go into the error. It never returns, which
    // lets reach() end on a call to it without a return value.
    [[noreturn]] void fail(const SymbolDef& in, const std::string& message) const {
        throw Fault{ContentError{in.file, in.source, row_ + " " + message}};
    }

    const SymbolDef& root() const {
        const SymbolDef* r = c_.symbol(c_.root);
        // With no root there is no symbol to blame, so the error names the game file itself.
        if (r == nullptr) throw Fault{ContentError{"game.json", "/root", row_ + " needs the root symbol"}};
        return *r;
    }

    /// The symbol a path leads to from `from` (`fromName` says how the row names `from`).
    const SymbolDef& reach(const SymbolDef& from, std::string_view path, const std::string& fromName) const {
        const ContentSet::Walk w = c_.walk(from, path);
        if (w.target != nullptr) return *w.target;
        const std::string whose = fromName.empty() ? std::string() : " in " + fromName;
        // A placement without a target means the path ran into something with no symbol behind it;
        // with neither, w.in lacks the name in w.missing.
        if (w.placement != nullptr) {
            fail(*w.in, "looks for the clip " + quoted(path) + whose + ", but " + quoted(w.missing.empty() ? path : w.missing) +
                            " is art or text there, not a placed symbol; place a symbol or fix the row");
        }
        fail(*w.in, "looks for the clip " + quoted(path) + whose + ", but the symbol " + quoted(w.in->name) +
                        " places nothing named " + quoted(w.missing) + "; place it or fix the row");
    }

    /// A path to anything placed (a symbol, art or text), as a row that only shows it needs.
    void requirePlaced(const SymbolDef& from, std::string_view path, const std::string& fromName) const {
        // Art or text has a placement but no target, so it passes here where reach() would fail.
        // reach() is called for its error alone, and an empty path is accepted.
        const ContentSet::Walk w = c_.walk(from, path);
        if (w.placement == nullptr && !path.empty()) (void)reach(from, path, fromName);
    }

    void requireLabel(const SymbolDef& s, std::string_view label, std::string_view what) const {
        if (s.frameOf(label) != 0) return;
        fail(s, std::string(what) + " " + quoted(label) + ", but the symbol " + quoted(s.name) +
                    " has no such label; add it to its \"labels\" or fix the row");
    }

    void requireScene(std::string_view scene) const {
        if (!scene.empty()) requireLabel(root(), scene, "holds only on the shell's scene");
    }

private:
    const ContentSet& c_;
    std::string row_;
};

void checkRule(const ContentSet& c, const DropRule& r) {
    const RowCheck check(c, "drop rule " + std::to_string(r.row) + " (src/inventory/drop_rules.cpp)");
    check.requireScene(r.scene);
    const SymbolDef& view = check.reach(check.root(), r.view, "");
    const std::string viewName = quoted(r.view);
    // A frame equal to the count passes: viewFrame 3 is met by a symbol of 3 frames and fails on
    // one of 2.
    if (view.frameCount < r.viewFrame) {
        check.fail(view, "needs " + viewName + " shown at frame " + std::to_string(r.viewFrame) + ", but its symbol " +
                             quoted(view.name) + " has " + std::to_string(view.frameCount) +
                             "; add the frame or fix the row");
    }
    // A rule with no target skips this, and its targetAt is then not looked at.
    if (!r.target.empty()) {
        const SymbolDef& target = check.reach(view, r.target, viewName);
        check.requireLabel(target, r.targetAt, "needs " + quoted(r.target) + " in " + viewName + " resting at");
    }
    // Sought from the view, not from the target. An empty area stands for the view itself, and
    // mchit1 must be placed directly in the symbol found.
    const SymbolDef& area = check.reach(view, r.area, viewName);
    if (area.placementIndex("mchit1") < 0) {
        check.fail(area, "drops on the area mchit1 of " + quoted(r.area.empty() ? r.view : r.area) + ", but the symbol " +
                             quoted(area.name) + " places no mchit1; place the drop area or fix the row");
    }
    // Playing needs a symbol that has the label, while showing accepts art or text too. Other
    // kinds of step are not looked at.
    for (const Step& st : r.steps) {
        if (st.op == Step::Play) {
            const SymbolDef& played = check.reach(view, st.arg, viewName);
            check.requireLabel(played, st.label, "plays " + quoted(st.arg.empty() ? r.view : st.arg) + " from");
        } else if (st.op == Step::Show) {
            check.requirePlaced(view, st.arg, viewName);
        }
    }
}

void checkRow(const ContentSet& c, const ClosingRow& r) {
    const RowCheck check(c, "the closing container of item " + std::to_string(r.item) + " (src/inventory/catalogue.cpp)");
    check.requireScene(r.scene);
    const SymbolDef& view = check.reach(check.root(), r.view, "");
    const SymbolDef& container = check.reach(view, r.container, quoted(r.view));
    check.requireLabel(container, r.restsAt, "closes " + quoted(r.container) + " when it rests at");
    check.requireLabel(container, r.playsFrom, "closes " + quoted(r.container) + " by playing it from");
}

}  // namespace

std::optional<ContentError> checkDropRules(const ContentSet& content, std::span<const DropRule> rules) {
    try {
        for (const DropRule& r : rules) checkRule(content, r);
    } catch (Fault& f) {
        // Caught by non-const reference so that the error can be moved out.
        return std::move(f.error);
    }
    return std::nullopt;
}

std::optional<ContentError> checkClosingRows(const ContentSet& content, std::span<const ClosingRow> rows) {
    try {
        for (const ClosingRow& r : rows) checkRow(content, r);
    } catch (Fault& f) {
        return std::move(f.error);
    }
    return std::nullopt;
}

}  // namespace tw::inventory
