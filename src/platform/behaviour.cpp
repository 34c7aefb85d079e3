// Binding content to code: every symbol that names a behaviour is checked against what that
// behaviour's code expects of it (labels, frames, children), and its frame actions are laid out
// by frame number so the engine finds them with one index.
#include "platform/behaviour.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tw::platform {

namespace {

constexpr std::size_t kListLimit = 10;  // names listed in full in a message before just counting

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Thrown by SymbolCheck::fail and caught in bindBehaviours, which turns it into the returned
// error, so the nested checks need no result to pass up.
struct BindFailure {
    ContentError error;
};

/// Errors about one symbol: its file, at "/symbols/<name>".
class SymbolCheck {
public:
    SymbolCheck(const SymbolDef& symbol, const BehaviourDef& behaviour) : s_(symbol), b_(behaviour) {}

    // Does not return, so code after a passed check can rely on it: once requireLabel comes back,
    // frameOf gives a real frame.
    [[noreturn]] void fail(std::string message) const {
        throw BindFailure{ContentError{s_.file, "/symbols/" + s_.name, std::move(message)}};
    }

    std::string who() const { return "the behaviour " + quoted(b_.name) + " of the symbol " + quoted(s_.name); }

    // Frames count from 1, which leaves 0 from frameOf to mean that the label is missing.
    void requireLabel(const std::string& label, std::string_view use) const {
        if (s_.frameOf(label) != 0) return;
        std::string have;
        for (const FrameLabel& l : s_.labels) have += (have.empty() ? "" : ", ") + l.name;
        fail(who() + " " + std::string(use) + " the label " + quoted(label) + ", which the symbol does not have (" +
             (have.empty() ? std::string("it has no labels") : "its labels: " + have) + "); add it to \"labels\"");
    }

    void requireFrame(int frame, std::string_view use) const {
        if (frame >= 1 && frame <= s_.frameCount) return;
        fail(who() + " " + std::string(use) + " frame " + std::to_string(frame) + ", but the symbol has frames 1 to " +
             std::to_string(s_.frameCount) + "; raise its \"frames\" or fix the code");
    }

    /// A child path "a.b.c": "a" a placement of the symbol, each further name a placement of the
    /// symbol placed under the previous name (on any frame).
    void requireChild(const ContentSet& content, const std::string& path) const {
        // One name can stand for different symbols on different frames, so each step of the walk
        // keeps a set of candidates. For "arm.hand", the first pass collects the symbols placed as
        // "arm" and the second looks for "hand" in them; one candidate that has it is enough.
        std::vector<const SymbolDef*> current{&s_};
        std::string walked;
        std::size_t start = 0;
        while (true) {
            const std::size_t dot = path.find('.', start);
            const bool last = dot == std::string::npos;
            const std::string name = path.substr(start, last ? std::string::npos : dot - start);
            std::vector<const SymbolDef*> next;
            bool found = false;
            for (const SymbolDef* sym : current) {
                for (const Placement& p : sym->placements) {
                    // An empty part matches nothing, so "", "a..b" and "a." all end in the error
                    // below.
                    if (name.empty() || p.name != name) continue;
                    found = true;
                    // The last name may be a placement of any kind; the names before it must lead
                    // to a symbol, since the walk goes on inside it.
                    if (last || p.kind != PlacementKind::Symbol) continue;
                    const SymbolDef* placed = content.symbol(p.ref);
                    // A symbol placed under the same name on many frames is kept once, so it is
                    // searched once and named once in the message.
                    if (placed != nullptr && std::find(next.begin(), next.end(), placed) == next.end()) {
                        next.push_back(placed);
                    }
                }
            }
            if (!found) {
                std::string where;
                for (const SymbolDef* sym : current) where += (where.empty() ? "" : " or ") + quoted(sym->name);
                fail(who() + " looks up the child " + quoted(path) + ", but " +
                     (walked.empty() ? std::string("the symbol") : quoted(walked) + " (symbol " + where + ")") +
                     " places nothing named " + quoted(name));
            }
            if (last) return;
            walked += (walked.empty() ? "" : ".") + name;
            // The name was found, but no match led to a symbol to search for the rest of the path.
            if (next.empty()) {
                fail(who() + " looks up the child " + quoted(path) + ", but " + quoted(walked) +
                     " is not a placed symbol, so it has no children");
            }
            current = std::move(next);
            start = dot + 1;
        }
    }

private:
    const SymbolDef& s_;
    const BehaviourDef& b_;
};

std::string describeRef(const FrameRef& ref) {
    if (const int* frame = std::get_if<int>(&ref)) return "frame " + std::to_string(*frame);
    return "label " + quoted(std::get<std::string>(ref));
}

// Checks all that the behaviour needs before laying out its actions; the first failure throws, so
// a table that comes back is complete.
SymbolActions bindSymbol(const ContentSet& content, const SymbolDef& s, const BehaviourDef& b) {
    const SymbolCheck check(s, b);
    for (const std::string& label : b.labels) check.requireLabel(label, "uses");
    // The comparison comes first because requireFrame also rejects numbers below 1, while a
    // minFrames of 0 must pass as no demand.
    if (b.minFrames > s.frameCount) check.requireFrame(b.minFrames, "jumps to");
    for (const std::string& path : b.children) check.requireChild(content, path);

    SymbolActions out;
    // One slot more than there are frames lets the frame number be the index: 3 frames give slots
    // 0 to 3, and slot 0 stays null. A null slot means the frame has no action.
    out.byFrame.assign(static_cast<std::size_t>(s.frameCount) + 1, nullptr);
    // Remembers how each frame was named, so a clash can be reported in the behaviour's own terms.
    // The pointers refer into b.actions, which does not change here.
    std::vector<const FrameRef*> boundBy(out.byFrame.size(), nullptr);
    for (const FrameActionBinding& binding : b.actions) {
        int frame = 0;
        if (const int* number = std::get_if<int>(&binding.frame)) {
            frame = *number;
            check.requireFrame(frame, "has an action on");
        } else {
            const std::string& label = std::get<std::string>(binding.frame);
            check.requireLabel(label, "has an action on");
            frame = s.frameOf(label);
        }
        if (binding.action == nullptr) {
            check.fail(check.who() + " binds no function to " + describeRef(binding.frame));
        }
        const auto at = static_cast<std::size_t>(frame);
        // Two references can differ and still meet: with a label on frame 5, a binding to that
        // label and one to the number 5 both land in slot 5.
        if (boundBy[at] != nullptr) {
            check.fail(check.who() + " puts two actions on frame " + std::to_string(frame) + " (" +
                       describeRef(*boundBy[at]) + " and " + describeRef(binding.frame) +
                       "); a frame runs one action, so merge them");
        }
        boundBy[at] = &binding.frame;
        out.byFrame[at] = binding.action;
    }
    return out;
}

}  // namespace

// A second definition with the same name replaces the first. The key is a copy of its own because
// def is moved in the same call.
void BehaviourRegistry::add(BehaviourDef def) {
    std::string name = def.name;
    defs_.insert_or_assign(std::move(name), std::move(def));
}

const BehaviourDef* BehaviourRegistry::find(std::string_view name) const {
    const auto it = defs_.find(name);
    return it == defs_.end() ? nullptr : &it->second;
}

// Null means that nothing was bound for the symbol, as when it names no behaviour.
const SymbolActions* BoundActions::find(std::string_view symbol) const {
    const auto it = bySymbol.find(symbol);
    return it == bySymbol.end() ? nullptr : &it->second;
}

// Returns either the actions of all symbols that name a behaviour or the first error met; what was
// bound before the error is dropped with the local table.
std::variant<BoundActions, ContentError> bindBehaviours(const ContentSet& content,
                                                        const BehaviourRegistry& registry) {
    BoundActions out;
    try {
        for (const auto& [name, s] : content.symbols) {
            if (s.behaviour.empty()) continue;
            const BehaviourDef* b = registry.find(s.behaviour);
            if (b == nullptr) {
                std::string known;
                if (registry.all().empty()) {
                    known = "no behaviours are registered";
                } else if (registry.all().size() > kListLimit) {
                    known = std::to_string(registry.all().size()) + " behaviours are registered";
                } else {
                    for (const auto& [behaviour, def] : registry.all()) {
                        known += (known.empty() ? "registered: " : ", ") + behaviour;
                    }
                }
                return ContentError{s.file, "/symbols/" + name,
                                    "the symbol " + quoted(name) + " names the behaviour " + quoted(s.behaviour) +
                                        ", which no game code registers (" + known +
                                        "); fix the \"behaviour\" or register it"};
            }
            out.bySymbol.emplace(name, bindSymbol(content, s, *b));
        }
    } catch (BindFailure& f) {
        // Caught by non-const reference so that the error can be moved out.
        return std::move(f.error);
    }
    return out;
}

}  // namespace tw::platform
