/*
 * Checks the drop rules, the closing rows and the item catalogue against the loaded content, and
 * reports the first disagreement as a content error that says where in content it lies and, in
 * most cases, what to change. Rules and rows go through a RowCheck, which follows clip paths down
 * from the root symbol and throws a Fault at the first failed step; the public function catches it
 * and returns its error. The bar and pickup checks return their error directly. An empty optional
 * means nothing was found. Content is only read.
 */
#include "inventory/table_check.h"

#include <algorithm>
#include <map>
#include <string>

namespace tw::inventory {
namespace {

using platform::ContentError;
using platform::ContentSet;
using platform::SymbolDef;

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A private exception type, so that the catch blocks at the end take these faults alone and
// anything else thrown passes through to the caller.
struct Fault {
    ContentError error;
};

/// One row of a table, checked against content; each fault is thrown as the content error it is.
class RowCheck {
public:
    // The content is held by reference and must outlive the check; `row` is kept as the opening
    // words of each message.
    RowCheck(const ContentSet& content, std::string row) : c_(content), row_(std::move(row)) {}

    // The error points at the file and place of the symbol `in`, not at the table, so the table's
    // row is named in the text. As it does not return, reach() needs no value after its last call.
    [[noreturn]] void fail(const SymbolDef& in, const std::string& message) const {
        throw Fault{ContentError{in.file, in.source, row_ + " " + message}};
    }

    const SymbolDef& root() const {
        const SymbolDef* r = c_.symbol(c_.root);
        // With no root symbol there is no file or source to take the place from, so it is given by
        // hand.
        if (r == nullptr) throw Fault{ContentError{"game.json", "/root", row_ + " needs the root symbol"}};
        return *r;
    }

    /// The symbol a path leads to from `from` (`fromName` says how the row names `from`).
    const SymbolDef& reach(const SymbolDef& from, std::string_view path, const std::string& fromName) const {
        // A walk that ends on a symbol has a target. Without one, a placement means the name was
        // found but is art or text, and no placement means the name is not there; `w.in` is the
        // symbol the error is pinned to in both cases. Callers pass an empty path to mean `from`
        // itself.
        const ContentSet::Walk w = c_.walk(from, path);
        if (w.target != nullptr) return *w.target;
        const std::string whose = fromName.empty() ? std::string() : " in " + fromName;
        if (w.placement != nullptr) {
            fail(*w.in, "looks for the clip " + quoted(path) + whose + ", but " + quoted(w.missing.empty() ? path : w.missing) +
                            " is art or text there, not a placed symbol; place a symbol or fix the row");
        }
        fail(*w.in, "looks for the clip " + quoted(path) + whose + ", but the symbol " + quoted(w.in->name) +
                        " places nothing named " + quoted(w.missing) + "; place it or fix the row");
    }

    /// A path to anything placed (a symbol, art or text), as a row that only shows it needs.
    void requirePlaced(const SymbolDef& from, std::string_view path, const std::string& fromName) const {
        const ContentSet::Walk w = c_.walk(from, path);
        // reach() is called here for its error message: it throws when the walk found nothing, and
        // returns quietly when it did end on a symbol. An empty path asks for nothing to be
        // placed.
        if (w.placement == nullptr && !path.empty()) (void)reach(from, path, fromName);
    }

    void requireLabel(const SymbolDef& s, std::string_view label, std::string_view what) const {
        // frameOf() gives 0 for a label the symbol lacks, so 0 cannot be the frame of a real
        // label.
        if (s.frameOf(label) != 0) return;
        fail(s, std::string(what) + " " + quoted(label) + ", but the symbol " + quoted(s.name) +
                    " has no such label; add it to its \"labels\" or fix the row");
    }

    void requireScene(std::string_view scene) const {
        // A row with an empty scene is not tied to one and passes; otherwise the scene has to be a
        // label of the root symbol.
        if (!scene.empty()) requireLabel(root(), scene, "holds only on the shell's scene");
    }

private:
    const ContentSet& c_;
    std::string row_;
};

// Works from the outside in, because the target, the area and the steps are all paths inside the
// view and need it resolved first. The first fault ends the rule.
void checkRule(const ContentSet& c, const DropRule& r) {
    const RowCheck check(c, "drop rule " + std::to_string(r.row) + " (row " + std::to_string(r.row) + " of tables/drops.json)");
    check.requireScene(r.scene);
    const SymbolDef& view = check.reach(check.root(), r.view, "");
    const std::string viewName = quoted(r.view);
    // The frame may equal the count: a view of 3 frames satisfies viewFrame 3 and fails viewFrame
    // 4.
    if (view.frameCount < r.viewFrame) {
        check.fail(view, "needs " + viewName + " shown at frame " + std::to_string(r.viewFrame) + ", but its symbol " +
                             quoted(view.name) + " has " + std::to_string(view.frameCount) +
                             "; add the frame or fix the row");
    }
    if (!r.target.empty()) {
        const SymbolDef& target = check.reach(view, r.target, viewName);
        check.requireLabel(target, r.targetAt, "needs " + quoted(r.target) + " in " + viewName + " resting at");
    }
    // An empty area means the view itself holds the drop area, which is why the message falls back
    // to the view's name. The piece mchit1 has to be placed directly in that symbol, not deeper.
    const SymbolDef& area = check.reach(view, r.area, viewName);
    if (area.placementIndex("mchit1") < 0) {
        check.fail(area, "drops on the area mchit1 of " + quoted(r.area.empty() ? r.view : r.area) + ", but the symbol " +
                             quoted(area.name) + " places no mchit1; place the drop area or fix the row");
    }
    for (const Step& st : r.steps) {
        // Playing needs a symbol that has the label, while showing also accepts art or text. Steps
        // of other kinds are not checked here.
        if (st.op == Step::Play) {
            const SymbolDef& played = check.reach(view, st.arg, viewName);
            check.requireLabel(played, st.label, "plays " + quoted(st.arg.empty() ? r.view : st.arg) + " from");
        } else if (st.op == Step::Show) {
            check.requirePlaced(view, st.arg, viewName);
        }
    }
}

void checkRow(const ContentSet& c, const ClosingRow& r) {
    const RowCheck check(c, "the closing container of item " + std::to_string(r.item) + " (" + r.row + ")");
    check.requireScene(r.scene);
    const SymbolDef& view = check.reach(check.root(), r.view, "");
    const SymbolDef& container = check.reach(view, r.container, quoted(r.view));
    // Both labels are looked up on the container's own symbol: one is the state the row waits for,
    // the other the start of its closing.
    check.requireLabel(container, r.restsAt, "closes " + quoted(r.container) + " when it rests at");
    check.requireLabel(container, r.playsFrom, "closes " + quoted(r.container) + " by playing it from");
}

// Checks both directions: each item needs its slot, its anchor and its frame of the flying item,
// and each numbered slot needs an item. The catalogue's size doubles as its highest id, so the ids
// are taken to run from 1 to n without gaps.
std::optional<ContentError> barFault(const ContentSet& c, std::span<const Item> items) {
    const SymbolDef* root = c.symbol(c.root);
    if (root == nullptr) return std::nullopt;  // the loader has said so
    const std::string catalogueFile = "content/tables/items.json";
    const std::string n = std::to_string(items.size());
    const ContentSet::Walk bar = c.walk(*root, "pannals.content");
    if (bar.target == nullptr) {
        return ContentError{root->file, root->source, "the shell places no bar \"pannals.content\" for the items of " + catalogueFile};
    }
    const SymbolDef& b = *bar.target;
    for (const Item& it : items) {
        const std::string slot = "md" + std::to_string(it.id);
        const int at = b.placementIndex(slot);
        // The test for a negative index has to come first, since `at` then indexes the placements.
        // Art or text named like a slot does not count as one.
        if (at < 0 || b.placements[static_cast<std::size_t>(at)].kind != platform::PlacementKind::Symbol) {
            return ContentError{b.file, b.source,
                                "the bar's symbol " + quoted(b.name) + " places no slot " + slot + " for item " +
                                    std::to_string(it.id) + " (" + it.name + ") of " + catalogueFile +
                                    ": every item has its slot symbol; place md1 to md" + n +
                                    " (its \"repeat\" \"n\": [1, " + n + "]) and give each a symbol Item<id>"};
        }
    }
    for (const platform::Placement& p : b.placements) {
        if (!p.name.starts_with("md")) continue;
        const std::string digits = p.name.substr(2);
        // Only "md" followed by nothing but digits is a slot; other names starting with "md" are
        // left alone, which also keeps non-numeric text away from stoi.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const int id = std::stoi(digits);
        // With 12 items, md12 passes, while md0 and md13 are reported.
        if (id < 1 || id > static_cast<int>(items.size())) {
            return ContentError{b.file, p.source,
                                "the bar places the slot " + p.name + ", but " + catalogueFile + " has items 1 to " + n +
                                    ": add the item's row there or place slots md1 to md" + n + " only"};
        }
    }
    // Anchors are positions and count from 0, unlike slots, which count from 1: 12 items need nn0
    // to nn11. The `size() - 1` in the message cannot wrap, as the loop body runs only when there
    // is an item.
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string anchor = "nn" + std::to_string(k);
        if (b.placementIndex(anchor) >= 0) continue;
        return ContentError{b.file, b.source,
                            "the bar's symbol " + quoted(b.name) + " places no anchor " + anchor + ": the bar has a position for each of the " +
                                n + " items of " + catalogueFile + "; place nn0 to nn" + std::to_string(items.size() - 1) +
                                " (its \"repeat\" \"n\": [0, " + std::to_string(items.size() - 1) + "])"};
    }
    const ContentSet::Walk flying = c.walk(*root, "called");
    if (flying.target == nullptr) {
        return ContentError{root->file, root->source, "the shell places no flying item \"called\" for the items of " + catalogueFile};
    }
    const SymbolDef& f = *flying.target;
    for (const Item& it : items) {
        // Item id and frame number are the same thing here, and both ends of an art piece's frame
        // range count. Art on frames 4 to 6 covers items 4, 5 and 6; a symbol or text on the frame
        // does not.
        const bool shown = it.id <= f.frameCount &&
                           std::any_of(f.placements.begin(), f.placements.end(), [&](const platform::Placement& p) {
                               return p.kind == platform::PlacementKind::Art && p.firstFrame <= it.id && it.id <= p.lastFrame;
                           });
        if (shown) continue;
        return ContentError{f.file, f.source,
                            "the flying item " + quoted(f.name) + " shows item " + std::to_string(it.id) + " (" + it.name +
                                ") of " + catalogueFile + " at its frame " + std::to_string(it.id) + ", but " +
                                (it.id > f.frameCount ? "it has " + std::to_string(f.frameCount) + " frames"
                                                      : "no art piece is placed on that frame") +
                                "; give it " + n + " frames (\"frames\": " + n + ") and the item's art on frame " +
                                std::to_string(it.id) + " (its \"repeat\" \"n\": [1, " + n + "])"};
    }
    return std::nullopt;
}

/// A parameter as the placement gives it, else as its symbol does.
const platform::ParamValue* paramOf(const platform::Placement& p, const SymbolDef& s, std::string_view name) {
    if (const auto found = p.params.find(name); found != p.params.end()) return &found->second;
    if (const auto found = s.params.find(name); found != s.params.end()) return &found->second;
    return nullptr;
}

// Keeps two rules: a single item's spot uses the flag its catalogue row gives, and no flag is
// shared by spots that stand for different things to take.
std::optional<ContentError> pickupFault(const ContentSet& c) {
    struct Spot {
        // These point into the content, which must stay unchanged while the map is in use.
        const SymbolDef* in;
        const platform::Placement* at;
        int item;
    };
    // Holds the first spot met for each flag, so that a later clash can name both places.
    std::map<std::string, Spot, std::less<>> byTaken;
    for (const auto& [name, parent] : c.symbols) {
        for (const platform::Placement& p : parent.placements) {
            const SymbolDef* s = p.kind == platform::PlacementKind::Symbol ? c.symbol(p.ref) : nullptr;
            if (s == nullptr || s->behaviour != "pickup") continue;
            const auto* itemValue = paramOf(p, *s, "item");
            const auto* takenValue = paramOf(p, *s, "taken");
            if (itemValue == nullptr || takenValue == nullptr || !std::holds_alternative<double>(*itemValue) ||
                !std::holds_alternative<std::string>(*takenValue)) {
                continue;  // binding has said so
            }
            const int id = static_cast<int>(std::get<double>(*itemValue));
            const std::string& taken = std::get<std::string>(*takenValue);
            const Item* it = item(id);
            if (it == nullptr) continue;
            const std::string where = " (the spot \"" + p.name + "\" in \"" + parent.name + "\")";
            // Stacked items are exempt because each piece has a flag of its own, which one
            // catalogue entry could not match.
            if (it->kind != ItemKind::Stacked && taken != it->taken) {
                return ContentError{parent.file, p.source + "/params/taken",
                                    "the spot of item " + std::to_string(id) + " (" + it->name + ")" + where + " has the taken flag " +
                                        quoted(taken) + ", but the catalogue (content/tables/items.json) gives the item " +
                                        quoted(it->taken) + ", which the bar reads; give the spot that flag"};
            }
            // try_emplace leaves an existing entry as it is, so `first` is the earlier spot when
            // `fresh` is false. The same name again in the same symbol is taken as that spot
            // placed once more, not as a clash.
            const auto [first, fresh] = byTaken.try_emplace(taken, Spot{&parent, &p, id});
            if (fresh || (first->second.in == &parent && first->second.at->name == p.name)) continue;
            // A single item may lie in two symbols under its one flag, as taking it in either
            // place settles both. Two pieces of a stacked item may not: taking one would mark the
            // other taken, and pickupSpots() would count them as one.
            if (first->second.item == id && it->kind != ItemKind::Stacked) continue;  // one item shown in two places
            return ContentError{parent.file, p.source + "/params/taken",
                                "the spot of item " + std::to_string(id) + " (" + it->name + ")" + where + " has the taken flag " +
                                    quoted(taken) + " of the spot \"" + first->second.at->name + "\" in \"" +
                                    first->second.in->name + "\" (" + first->second.in->file + " at " +
                                    first->second.at->source + "), so one of them could never be taken; " +
                                    (it->kind == ItemKind::Stacked ? "each piece of a stacked item needs its own flag"
                                                                   : "each item's spot needs its own flag")};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ContentError> checkPickups(const ContentSet& content) { return pickupFault(content); }

std::optional<ContentError> checkBar(const ContentSet& content, std::span<const Item> items) {
    return barFault(content, items);
}

std::optional<ContentError> checkDropRules(const ContentSet& content, std::span<const DropRule> rules) {
    try {
        for (const DropRule& r : rules) checkRule(content, r);
    } catch (Fault& f) {
        // Caught by non-const reference so that the error can be moved out. Rules after the faulty
        // one are not looked at, so several faults show up one run at a time.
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
