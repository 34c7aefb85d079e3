// Behaviours: the code that content symbols name. A behaviour supplies frame actions (by frame
// number or label) and declares the frames, labels and children its code uses, so that content
// and code are checked against each other at load, both ways, before anything runs.
//
// Frame actions and pointer handlers are plain functions. Their identity is the function
// itself, which is what makes "subscribe the same handler twice" a no-op. What varies between
// instances of one kind (the flag a door writes, the item a spot holds) is a parameter: the
// behaviour declares it, content gives it, binding checks both ways, and the code reads it
// through the clip it runs for (Engine::params).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/content.h"
#include "platform/engine/handle.h"

namespace tw::platform {

class Engine;


/// Runs each time its frame becomes the displayed frame of a clip of the symbol.
using FrameAction = void (*)(Engine& engine, ClipId self);

/// The frame action of a resting frame: the clip stops on it.
void stopOnFrame(Engine& engine, ClipId self);

/// A frame given by number (from 1) or by label.
using FrameRef = std::variant<int, std::string>;

struct FrameActionBinding {
    FrameRef frame;
    FrameAction action = nullptr;
};

/// A parameter's type. RecordKey is a string the game's save record knows, RecordKeys a list of
/// them (an empty string in it stands for none, in a list aligned with another); Label a string
/// that is a label of the symbol the behaviour runs for; Sound a string that names a sound of
/// the content's sound table ("" for none where that is the default).
enum class ParamType { Bool, Int, Number, Text, RecordKey, RecordKeys, Label, Ints, Texts, Sound };

/// A parameter's value after binding.
using Param = std::variant<bool, int, double, std::string, std::vector<int>, std::vector<std::string>>;

/// A table the game keeps in code whose entries content names (its items, its answers). A
/// parameter declared with a table holds entries of it: a Text or each string of a Texts, an Int
/// or each number of an Ints (looked up as its decimal digits).
struct NameTable {
    std::string_view what;   ///< "an item of the catalogue", for messages
    std::string_view where;  ///< the source file that holds the table, named in the fix
    bool (*has)(std::string_view entry) = nullptr;
};

struct ParamDecl {
    std::string name;
    ParamType type = ParamType::Text;
    /// The value when content gives none; none: content must give it. A default of "" (or 0 for
    /// a parameter with a table) means "none" and is not looked up; any other default is checked
    /// like a given value, at each placement that takes it.
    std::optional<Param> fallback;
    const NameTable* table = nullptr;  ///< the game's table every value must be an entry of
};

/// The checked parameters of one clip. Reading a name the behaviour did not declare, or as
/// another type, is a programming error: asserted in debug builds, a neutral value otherwise.
class Params {
public:
    bool flag(std::string_view name) const;
    int integer(std::string_view name) const;
    double number(std::string_view name) const;
    /// Text, RecordKey, Label and Sound parameters.
    const std::string& text(std::string_view name) const;
    std::span<const int> ints(std::string_view name) const;
    std::span<const std::string> texts(std::string_view name) const;
    bool has(std::string_view name) const { return values_.find(name) != values_.end(); }
    void set(std::string name, Param value) { values_.insert_or_assign(std::move(name), std::move(value)); }
    bool empty() const { return values_.empty(); }

private:
    template <class T> const T* get(std::string_view name) const;
    std::map<std::string, Param, std::less<>> values_;
};

/// What a kind's own check sees of one placement of its symbol, once its parameters are bound.
struct PlacementView {
    const ContentSet& content;
    const SymbolDef& symbol;     ///< the placed symbol, which names the behaviour
    const SymbolDef* parent;     ///< the symbol that places it; null for the root
    const Placement* placement;  ///< the placement itself; null for the root
    const Params& params;
};

/// A fault a kind's check found: the parameter it lies in (empty: the placement as a whole) and
/// what is wrong, with the fix.
struct ParamFault {
    std::string param;
    std::string message;
};

/// A kind's check of what its parameters name beyond their types: that a lock's controls fit its
/// answer, that a view is placed where the shell finds it. Runs at every placement at load.
using PlacementCheck = std::optional<ParamFault> (*)(const PlacementView& at);

struct BehaviourDef {
    std::string name;
    std::vector<FrameActionBinding> actions;
    std::vector<std::string> labels;    ///< labels the code jumps to or tests
    int minFrames = 1;                  ///< the code jumps to frames up to this number
    std::vector<std::string> children;  ///< instance paths the code looks up ("dd.draw1")
    std::vector<ParamDecl> params;      ///< what content gives each instance
    PlacementCheck check = nullptr;     ///< the kind's own check of each placement, or none
};

class BehaviourRegistry {
public:
    /// Adds a behaviour; a second one of the same name replaces the first.
    void add(BehaviourDef def);
    const BehaviourDef* find(std::string_view name) const;
    const std::map<std::string, BehaviourDef, std::less<>>& all() const { return defs_; }

private:
    std::map<std::string, BehaviourDef, std::less<>> defs_;
};

/// The frame actions of one symbol, indexed by frame (index 0 unused).
struct SymbolActions {
    std::vector<FrameAction> byFrame;
    FrameAction at(int frame) const {
        return frame > 0 && frame < static_cast<int>(byFrame.size()) ? byFrame[static_cast<std::size_t>(frame)] : nullptr;
    }
};

/// Content bound to code: the frame actions of every symbol that names a behaviour, and the
/// checked parameters of every placement of such a symbol (and of the root).
struct BoundActions {
    std::map<std::string, SymbolActions, std::less<>> bySymbol;
    std::map<const Placement*, Params> byPlacement;
    std::map<std::string, Params, std::less<>> rootParams;
    const SymbolActions* find(std::string_view symbol) const;
    /// The parameters of a clip built from a placement (null: the root, of that symbol).
    const Params& params(const Placement* placement, std::string_view symbol) const;
};

struct BindOptions {
    /// Whether a string names a key of the game's save record; unset: any string is one.
    std::function<bool(std::string_view)> isRecordKey;
    /// Where the key table is, named in the fix of an unknown key ("content/tables/keys.json").
    std::string keyTable;
};

/// Checks content against code: every behaviour a symbol names exists; every label, frame and
/// child the behaviour declares exists in each symbol that names it (children resolved through
/// placed symbols for dotted paths); every action's frame exists and no frame has two actions;
/// every parameter that content gives is declared and of its type, every one without a default
/// is given, every record key, label and table entry a parameter names (given or defaulted)
/// exists, and the kind's own check holds, at each placement.
std::variant<BoundActions, ContentError> bindBehaviours(const ContentSet& content, const BehaviourRegistry& registry,
                                                        const BindOptions& options = {});

}  // namespace tw::platform
