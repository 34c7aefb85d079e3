// Binding content to code: every symbol that names a behaviour is checked against what that
// behaviour's code expects of it (labels, frames, children), and its frame actions are laid out
// by frame number so the engine finds them with one index.
#include "platform/engine/behaviour.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/engine/log.h"

namespace tw::platform {

namespace {

constexpr std::size_t kListLimit = 10;  // names listed in full in a message before just counting

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Thrown by the checks below as soon as one fails, and caught in bindBehaviours(), which returns
// the error it carries. The helpers can therefore stop at any depth without passing a result back.
// Code that calls them from elsewhere must catch it too.
struct BindFailure {
    ContentError error;
};

/// Errors about one symbol: its file, at "/symbols/<name>".
class SymbolCheck {
public:
    // Keeps references only, so the symbol and the behaviour must outlive the check; bindSymbol()
    // uses it as a local.
    SymbolCheck(const SymbolDef& symbol, const BehaviourDef& behaviour) : s_(symbol), b_(behaviour) {}

    [[noreturn]] void fail(std::string message) const {
        throw BindFailure{ContentError{s_.file, "/symbols/" + s_.name, std::move(message)}};
    }

    std::string who() const { return "the behaviour " + quoted(b_.name) + " of the symbol " + quoted(s_.name); }

    void requireLabel(const std::string& label, std::string_view use) const {
        // Frames count from 1, so a frameOf() of 0 means that the symbol has no such label.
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
        // The same name may place different symbols on different frames, so the walk keeps every
        // symbol the path could have reached so far, not just one.
        std::vector<const SymbolDef*> current{&s_};
        std::string walked;
        std::size_t start = 0;
        while (true) {
            // For "a.b" the first pass finds the dot at 1, takes "a" and moves start to 2; the
            // second finds no dot, takes "b" and is the last. Start grows on each pass, so the
            // walk ends even where symbols place each other.
            const std::size_t dot = path.find('.', start);
            const bool last = dot == std::string::npos;
            const std::string name = path.substr(start, last ? std::string::npos : dot - start);
            std::vector<const SymbolDef*> next;
            bool found = false;
            for (const SymbolDef* sym : current) {
                for (const Placement& p : sym->placements) {
                    // An empty name, from an empty path or one such as "a..b", matches nothing.
                    // Without this test it would match a placement whose own name is empty.
                    if (name.empty() || p.name != name) continue;
                    // Set before the kind is looked at: the last name of a path may be a placement
                    // of any kind, and an earlier one that is not a symbol gets the more exact
                    // message further down.
                    found = true;
                    if (last || p.kind != PlacementKind::Symbol) continue;
                    const SymbolDef* placed = content.symbol(p.ref);
                    // Two placements of one symbol add it once, so its children are not searched
                    // twice and the message does not repeat its name.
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
            // One match among the candidates is enough: the path passes even if another symbol
            // placed under the same name lacks the child.
            if (last) return;
            walked += (walked.empty() ? "" : ".") + name;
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

// A frame reference holds either a number or a label; the message repeats the form in which the
// behaviour gave it.
std::string describeRef(const FrameRef& ref) {
    if (const int* frame = std::get_if<int>(&ref)) return "frame " + std::to_string(*frame);
    return "label " + quoted(std::get<std::string>(ref));
}

const char* typeName(ParamType t) {
    switch (t) {
        case ParamType::Bool: return "true or false";
        case ParamType::Int: return "a whole number";
        case ParamType::Number: return "a number";
        case ParamType::Text: return "a string";
        case ParamType::RecordKey: return "the name of a save-record key";
        case ParamType::RecordKeys: return "a list of save-record keys";
        case ParamType::Label: return "a label of the symbol";
        case ParamType::Ints: return "a list of whole numbers";
        case ParamType::Texts: return "a list of strings";
        case ParamType::Sound: return "the name of a sound";
    }
    return "a value";
}

std::string describeParam(const ParamValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const double* d = std::get_if<double>(&v)) {
        // std::to_string writes six decimals, so the trailing zeros go and then a bare point: 2.5
        // goes from "2.500000" to "2.5", and 3 from "3.000000" through "3." to "3".
        std::string text = std::to_string(*d);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }
    if (const std::string* t = std::get_if<std::string>(&v)) return quoted(*t);
    return "a list";
}

// Guards the casts to int below: NaN, infinities and fractions are refused, and the bound keeps
// the value within a 32-bit int. The comparison is strict, so 2147483646 passes and 2147483647
// does not.
bool wholeNumber(double d) { return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 2147483647.0; }

/// Where a value was written: its file and JSON path.
struct Origin {
    std::string file;
    std::string path;
};
using Origins = std::map<std::string, Origin, std::less<>>;

/// The value of a parameter that stands for "none": its default "" (or 0 where it names a table
/// entry). Nothing is looked up for it.
bool isNone(const ParamDecl& d, const Param& v) {
    // An empty value counts as "none" only when the declaration's default is that same value. With
    // a default of "" a given "" is skipped; with no default, or another one, it is looked up like
    // any name. Lists never count as none, but an empty list has no items to look up.
    if (!d.fallback || *d.fallback != v) return false;
    if (const std::string* t = std::get_if<std::string>(&v)) return t->empty();
    if (const int* n = std::get_if<int>(&v)) return *n == 0 && d.table != nullptr;
    return false;
}

/// Parameters of one placement (or of the root symbol): declared, typed, complete, and naming
/// only what exists.
class ParamCheck {
public:
    // The parent and the placement are null for the root symbol and for a symbol checked apart
    // from its placements. The other arguments are held by reference and must outlive the check;
    // the origin is kept by value because callers pass a temporary. It is where errors about
    // missing or defaulted parameters are reported.
    ParamCheck(const ContentSet& content, const SymbolDef& symbol, const SymbolDef* parent, const Placement* placement,
               const BehaviourDef& behaviour, const BindOptions& options, Origin at)
        : c_(content), s_(symbol), parent_(parent), placement_(placement), b_(behaviour), o_(options),
          at_(std::move(at)) {}

    [[noreturn]] void fail(const Origin& where, std::string message) const {
        throw BindFailure{ContentError{where.file, where.path, std::move(message)}};
    }

    std::string who() const { return "the behaviour " + quoted(b_.name) + " of the symbol " + quoted(s_.name); }

    /// `given` is the symbol's params overlaid by the placement's; `origin` says where each came
    /// from. Defaults are looked up as given values are, then the kind's own check runs.
    Params resolve(const ParamMap& given, const Origins& origin) const {
        // Given values are checked first, so a misspelt name is reported as unknown before the
        // parameter it was meant for is reported as missing.
        Params out = checkGiven(given, origin);
        for (const ParamDecl& d : b_.params) {
            if (out.has(d.name)) continue;
            if (!d.fallback) {
                fail(at_, who() + " needs the parameter " + quoted(d.name) + " (" + typeName(d.type) +
                                "); give it in this placement's \"params\"");
            }
            // A default skips convert(), so the declaration must already hold it in the form its
            // type calls for: lookUp() reads it with std::get, which throws for another form, and
            // that exception is not a BindFailure.
            lookUp(d, *d.fallback, at_, true);
            out.set(d.name, *d.fallback);
        }
        if (b_.check != nullptr) {
            // Runs last, on the complete set, so the behaviour's own check can read defaulted
            // parameters as well as given ones. A fault in a given parameter is reported where it
            // was written; any other at the placement.
            if (const auto fault = b_.check(PlacementView{c_, s_, parent_, placement_, out})) {
                const auto it = origin.find(fault->param);
                fail(it != origin.end() ? it->second : at_, who() + ": " + fault->message);
            }
        }
        return out;
    }

    /// Every value given is a declared parameter of its type naming what exists; returns them
    /// converted.
    Params checkGiven(const ParamMap& given, const Origins& origin) const {
        Params out;
        for (const auto& entry : given) {
            const std::string& name = entry.first;
            const auto d = std::find_if(b_.params.begin(), b_.params.end(),
                                        [&](const ParamDecl& decl) { return decl.name == name; });
            if (d == b_.params.end()) {
                std::string known;
                for (const ParamDecl& decl : b_.params) known += (known.empty() ? "" : ", ") + decl.name;
                // at() relies on each name in the given map having an origin; bindParams() fills
                // the two maps together.
                fail(origin.at(name), who() + " has no parameter " + quoted(name) + " (" +
                                          (known.empty() ? std::string("it takes none") : "it takes: " + known) +
                                          "); remove it or fix its name");
            }
            // Conversion comes before the lookup because lookUp() picks the variant's form by the
            // declared type without testing it.
            Param value = convert(*d, entry.second, origin.at(name));
            lookUp(*d, value, origin.at(name), false);
            out.set(name, std::move(value));
        }
        return out;
    }

private:
    Param convert(const ParamDecl& d, const ParamValue& v, const Origin& where) const {
        const auto wrong = [&]() {
            fail(where, who() + " expects " + quoted(d.name) + " to be " + typeName(d.type) + ", found " +
                            describeParam(v));
        };
        switch (d.type) {
            case ParamType::Bool:
                if (const bool* b = std::get_if<bool>(&v)) return *b;
                break;
            case ParamType::Int:
                // Numbers arrive as doubles: 3.0 becomes the int 3, while 2.5 falls through to the
                // error after the switch.
                if (const double* n = std::get_if<double>(&v); n && wholeNumber(*n)) return static_cast<int>(*n);
                break;
            case ParamType::Number:
                if (const double* n = std::get_if<double>(&v)) return *n;
                break;
            case ParamType::Text:
            case ParamType::RecordKey:
            case ParamType::Label:
            case ParamType::Sound:
                if (const std::string* t = std::get_if<std::string>(&v)) return *t;
                break;
            case ParamType::Ints:
                if (const auto* list = std::get_if<std::vector<double>>(&v)) {
                    std::vector<int> out;
                    for (double n : *list) {
                        // One bad element refuses the whole list: [1, 2.5] fails at the
                        // parameter's own path, not at the element's.
                        if (!wholeNumber(n)) wrong();
                        out.push_back(static_cast<int>(n));
                    }
                    return out;
                }
                break;
            case ParamType::Texts:
            case ParamType::RecordKeys:
                if (const auto* list = std::get_if<std::vector<std::string>>(&v)) return *list;
                // An empty list shows no element type and may be held as a list of numbers, so it
                // is accepted here as an empty list of strings. A list of numbers with anything in
                // it is still refused.
                if (const auto* list = std::get_if<std::vector<double>>(&v); list && list->empty()) {
                    return std::vector<std::string>{};
                }
                break;
        }
        wrong();
        return {};  // not reached: wrong() throws
    }

    /// How a value is named in a message: given for the parameter, or its default.
    static std::string valueOf(const ParamDecl& d, const std::string& value, bool defaulted) {
        // For the value "hp" of the parameter "key" this gives either "hp" given for "key", or
        // "hp", the default of "key", with a closing comma so that the sentence can go on.
        return quoted(value) + (defaulted ? ", the default of " + quoted(d.name) + "," : " given for " + quoted(d.name));
    }

    std::string fixFor(const ParamDecl& d, bool defaulted, std::string fix) const {
        // A wrong default can also be cured by giving the parameter in the placement, so the
        // message offers that second way out.
        return defaulted ? fix + ", or give " + quoted(d.name) + " in this placement's \"params\"" : fix;
    }

    void requireKey(const ParamDecl& d, const std::string& key, const Origin& where, bool defaulted) const {
        // Without an isRecordKey function in the options no key can be judged, so every key
        // passes.
        if (!o_.isRecordKey || o_.isRecordKey(key)) return;
        const std::string table = o_.keyTable.empty() ? std::string("the game's key table") : "the key table, " + o_.keyTable;
        fail(where, who() + ": " + valueOf(d, key, defaulted) + " is not a key of the save record; " +
                        fixFor(d, defaulted, "use a key of " + table + ", or add it there"));
    }

    void requireEntry(const ParamDecl& d, const std::string& entry, const Origin& where, bool defaulted) const {
        // A table with no lookup function accepts any entry.
        if (d.table->has == nullptr || d.table->has(entry)) return;
        fail(where, who() + ": " + valueOf(d, entry, defaulted) + " is not " + std::string(d.table->what) + " (" +
                        std::string(d.table->where) + "); " +
                        fixFor(d, defaulted, "use one of its entries, or add it there"));
    }

    void requireSound(const ParamDecl& d, const std::string& name, const Origin& where, bool defaulted) const {
        if (c_.sound(name) != nullptr) return;
        std::string have;
        for (const auto& [known, sound] : c_.sounds) have += (have.empty() ? "" : ", ") + known;
        fail(where, who() + ": " + valueOf(d, name, defaulted) + " is not a sound of the sound table (content/sounds/: " +
                        (have.empty() ? std::string("it has none") : have) + "); " +
                        fixFor(d, defaulted, "name one of them, or add it there with its recipe"));
    }

    /// The record keys, labels, sounds and table entries a value names exist.
    void lookUp(const ParamDecl& d, const Param& v, const Origin& where, bool defaulted) const {
        if (isNone(d, v)) return;
        // Points at one element of a list: the third key of a parameter "keys" is reported at
        // ".../params/keys/2". A defaulted list was not written in the content, so its errors stay
        // at the placement.
        const auto item = [&](std::size_t i) { return Origin{where.file, where.path + "/" + std::to_string(i)}; };
        if (d.type == ParamType::RecordKey) requireKey(d, std::get<std::string>(v), where, defaulted);
        if (d.type == ParamType::RecordKeys) {
            const auto& keys = std::get<std::vector<std::string>>(v);
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // An empty string in a list of keys is passed over but keeps its place, so the
                // positions of the other keys do not shift.
                if (!keys[i].empty()) requireKey(d, keys[i], defaulted ? where : item(i), defaulted);
            }
        }
        if (d.type == ParamType::Label) {
            const std::string& label = std::get<std::string>(v);
            // The label is sought in the placed symbol itself, not in the parent that places it.
            if (s_.frameOf(label) == 0) {
                std::string have;
                for (const FrameLabel& l : s_.labels) have += (have.empty() ? "" : ", ") + l.name;
                fail(where, who() + ": the label " + valueOf(d, label, defaulted) + " is not a label of the symbol (" +
                                (have.empty() ? std::string("it has none") : "its labels: " + have) + "); " +
                                fixFor(d, defaulted, "add it to its \"labels\" or fix the name"));
            }
        }
        if (d.type == ParamType::Sound) requireSound(d, std::get<std::string>(v), where, defaulted);
        // The table check comes on top of the checks by type. Numbers are looked up by their
        // decimal text, so 7 is sought as "7"; a Bool or Number parameter matches none of the
        // forms below and is not looked up.
        if (d.table == nullptr) return;
        if (const std::string* t = std::get_if<std::string>(&v)) requireEntry(d, *t, where, defaulted);
        if (const int* n = std::get_if<int>(&v)) requireEntry(d, std::to_string(*n), where, defaulted);
        if (const auto* list = std::get_if<std::vector<std::string>>(&v)) {
            for (std::size_t i = 0; i < list->size(); ++i) requireEntry(d, (*list)[i], defaulted ? where : item(i), defaulted);
        }
        if (const auto* list = std::get_if<std::vector<int>>(&v)) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                requireEntry(d, std::to_string((*list)[i]), defaulted ? where : item(i), defaulted);
            }
        }
    }

    const ContentSet& c_;
    const SymbolDef& s_;
    const SymbolDef* parent_;
    const Placement* placement_;
    const BehaviourDef& b_;
    const BindOptions& o_;
    Origin at_;
};

SymbolActions bindSymbol(const ContentSet& content, const SymbolDef& s, const BehaviourDef& b) {
    const SymbolCheck check(s, b);
    for (const std::string& label : b.labels) check.requireLabel(label, "uses");
    // The comparison is needed before the call: a behaviour whose minFrames is 0 asks for nothing,
    // but requireFrame() would refuse frame 0.
    if (b.minFrames > s.frameCount) check.requireFrame(b.minFrames, "jumps to");
    for (const std::string& path : b.children) check.requireChild(content, path);

    SymbolActions out;
    // One slot more than there are frames, so that a frame number is its own index: 3 frames give
    // slots 0 to 3, and slot 0 stays null. A null slot means that the frame has no action.
    out.byFrame.assign(static_cast<std::size_t>(s.frameCount) + 1, nullptr);
    // Runs parallel to byFrame and remembers which binding filled each slot, so that a clash can
    // name both.
    std::vector<const FrameRef*> boundBy(out.byFrame.size(), nullptr);
    for (const FrameActionBinding& binding : b.actions) {
        int frame = 0;
        if (const int* number = std::get_if<int>(&binding.frame)) {
            frame = *number;
            check.requireFrame(frame, "has an action on");
        } else {
            const std::string& label = std::get<std::string>(binding.frame);
            check.requireLabel(label, "has an action on");
            // Labels become frame numbers before the clash test, so an action on the label "open"
            // at frame 5 collides with one bound to frame 5 directly.
            frame = s.frameOf(label);
        }
        // A null action is refused, or it would look the same in the table as a frame without one.
        if (binding.action == nullptr) {
            check.fail(check.who() + " binds no function to " + describeRef(binding.frame));
        }
        const auto at = static_cast<std::size_t>(frame);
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

/// The parameters of every placement of a symbol with a behaviour, and of the root.
void bindParams(const ContentSet& content, const BehaviourRegistry& registry, const BindOptions& options,
                BoundActions& out) {
    // Fills the values and their origins in step. It must run before the placement's own values
    // are added, since later entries replace earlier ones.
    const auto symbolGiven = [](const SymbolDef& s, ParamMap& given, Origins& origin) {
        for (const auto& [name, value] : s.params) {
            given.insert_or_assign(name, value);
            origin.insert_or_assign(name, Origin{s.file, s.source + "/params/" + name});
        }
    };
    for (const auto& [parentName, parent] : content.symbols) {
        for (const Placement& p : parent.placements) {
            if (p.kind != PlacementKind::Symbol) continue;
            const SymbolDef* placed = content.symbol(p.ref);
            if (placed == nullptr) continue;
            // bindBehaviours() has already refused unregistered names, so null here means that the
            // symbol names no behaviour.
            const BehaviourDef* b = placed->behaviour.empty() ? nullptr : registry.find(placed->behaviour);
            if (b == nullptr) {
                if (!p.params.empty()) {
                    throw BindFailure{ContentError{parent.file, p.source + "/params",
                                                   "the symbol " + quoted(placed->name) +
                                                       " has no behaviour, so nothing reads these \"params\"; "
                                                       "remove them or give the symbol a behaviour"}};
                }
                continue;
            }
            ParamMap given;
            Origins origin;
            symbolGiven(*placed, given, origin);
            // The placement wins over the symbol, in origin as well as value: if the symbol gives
            // speed 2 and the placement 3, the result is 3 and an error about it points into the
            // parent's file.
            for (const auto& [name, value] : p.params) {
                given.insert_or_assign(name, value);
                origin.insert_or_assign(name, Origin{parent.file, p.source + "/params/" + name});
            }
            const ParamCheck check(content, *placed, &parent, &p, *b, options, Origin{parent.file, p.source});
            // The key is the placement's address, so the content must keep its placements where
            // they are for as long as the bindings are used.
            out.byPlacement.emplace(&p, check.resolve(given, origin));
        }
    }
    for (const auto& [name, s] : content.symbols) {
        const BehaviourDef* b = s.behaviour.empty() ? nullptr : registry.find(s.behaviour);
        if (b == nullptr) {
            if (!s.params.empty()) {
                throw BindFailure{ContentError{s.file, s.source + "/params",
                                               "the symbol " + quoted(name) +
                                                   " has no behaviour, so nothing reads its \"params\"; "
                                                   "remove them or give it a behaviour"}};
            }
            continue;
        }
        ParamMap given;
        Origins origin;
        symbolGiven(s, given, origin);
        const ParamCheck check(content, s, nullptr, nullptr, *b, options, Origin{s.file, s.source});
        // The root has no placement to complete its parameters, so they are resolved here with
        // defaults, and a required one must come from the symbol itself. For other symbols a
        // missing parameter is no error yet, because a placement may still give it.
        if (name == content.root) {
            out.rootParams.emplace(name, check.resolve(given, origin));
        } else {
            // Values the symbol gives for every placement must be declared and typed even where
            // the symbol is not placed anywhere yet.
            check.checkGiven(given, origin);
        }
    }
}

}  // namespace

void BehaviourRegistry::add(BehaviourDef def) {
    // The name is copied out first because def is moved from in the next call. Adding a name a
    // second time replaces the earlier definition.
    std::string name = def.name;
    defs_.insert_or_assign(std::move(name), std::move(def));
}

const BehaviourDef* BehaviourRegistry::find(std::string_view name) const {
    const auto it = defs_.find(name);
    return it == defs_.end() ? nullptr : &it->second;
}

const Params& BoundActions::params(const Placement* placement, std::string_view symbol) const {
    // Shared empty set, so that a reference can be returned even when nothing was bound. A null
    // placement means the root, which is found by its symbol name instead.
    static const Params none;
    if (placement != nullptr) {
        const auto it = byPlacement.find(placement);
        return it == byPlacement.end() ? none : it->second;
    }
    const auto it = rootParams.find(symbol);
    return it == rootParams.end() ? none : it->second;
}

template <class T> const T* Params::get(std::string_view name) const {
    const auto it = values_.find(name);
    // The stored form must match exactly: a whole number stored as int is not found by number(),
    // which asks for a double. A missing name and a wrong type both end in the trace below.
    const T* value = it == values_.end() ? nullptr : std::get_if<T>(&it->second);
    if (value == nullptr) {
        trace("BEHAVIOUR", "error: the parameter \"" + std::string(name) +
                               "\" is read but not declared with that type by the clip's behaviour");
        // The negated string literal is always false, so a build with asserts stops here. With
        // NDEBUG the null goes back and the readers below turn it into false, 0, an empty text or
        // an empty span.
        assert(!"a parameter read that its behaviour does not declare");
    }
    return value;
}

bool Params::flag(std::string_view name) const {
    const bool* v = get<bool>(name);
    return v != nullptr && *v;
}

int Params::integer(std::string_view name) const {
    const int* v = get<int>(name);
    return v != nullptr ? *v : 0;
}

double Params::number(std::string_view name) const {
    const double* v = get<double>(name);
    return v != nullptr ? *v : 0;
}

const std::string& Params::text(std::string_view name) const {
    static const std::string none;
    const std::string* v = get<std::string>(name);
    return v != nullptr ? *v : none;
}

std::span<const int> Params::ints(std::string_view name) const {
    // The span looks into the stored vector without copying it, so it must not be used after these
    // parameters are gone or changed.
    const std::vector<int>* v = get<std::vector<int>>(name);
    return v != nullptr ? std::span<const int>(*v) : std::span<const int>();
}

std::span<const std::string> Params::texts(std::string_view name) const {
    const std::vector<std::string>* v = get<std::vector<std::string>>(name);
    return v != nullptr ? std::span<const std::string>(*v) : std::span<const std::string>();
}

const SymbolActions* BoundActions::find(std::string_view symbol) const {
    // Null means that the symbol has no behaviour; one whose behaviour has no actions still has an
    // entry, with only null slots.
    const auto it = bySymbol.find(symbol);
    return it == bySymbol.end() ? nullptr : &it->second;
}

std::variant<BoundActions, ContentError> bindBehaviours(const ContentSet& content, const BehaviourRegistry& registry,
                                                        const BindOptions& options) {
    BoundActions out;
    try {
        // Every symbol is bound before any parameter is looked at, so bindParams() can rely on
        // each named behaviour being registered. The first error ends the work, so one call
        // reports one fault.
        for (const auto& [name, s] : content.symbols) {
            if (s.behaviour.empty()) continue;
            const BehaviourDef* b = registry.find(s.behaviour);
            if (b == nullptr) {
                std::string known;
                if (registry.all().empty()) {
                    // Up to ten names are listed in full; with eleven the message says "11
                    // behaviours are registered" instead.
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
        bindParams(content, registry, options, out);
    } catch (BindFailure& f) {
        // Only the error is returned; what had been bound up to then is dropped, so a caller gets
        // either complete bindings or none.
        return std::move(f.error);
    }
    return out;
}

}  // namespace tw::platform
