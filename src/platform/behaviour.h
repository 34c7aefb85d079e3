// Behaviours: the code that content symbols name. A behaviour supplies frame actions (by frame
// number or label) and declares the frames, labels and children its code uses, so that content
// and code are checked against each other at load, both ways, before anything runs.
//
// Frame actions and pointer handlers are plain functions. Their identity is the function
// itself, which is what makes "subscribe the same handler twice" a no-op.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/content.h"
#include "platform/handle.h"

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

struct BehaviourDef {
    std::string name;
    std::vector<FrameActionBinding> actions;
    std::vector<std::string> labels;    ///< labels the code jumps to or tests
    int minFrames = 1;                  ///< the code jumps to frames up to this number
    std::vector<std::string> children;  ///< instance paths the code looks up ("dd.draw1")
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

/// Content bound to code: the frame actions of every symbol that names a behaviour.
struct BoundActions {
    std::map<std::string, SymbolActions, std::less<>> bySymbol;
    const SymbolActions* find(std::string_view symbol) const;
};

/// Checks content against code: every behaviour a symbol names exists; every label, frame and
/// child the behaviour declares exists in each symbol that names it (children resolved through
/// placed symbols for dotted paths); every action's frame exists and no frame has two actions.
std::variant<BoundActions, ContentError> bindBehaviours(const ContentSet& content,
                                                        const BehaviourRegistry& registry);

}  // namespace tw::platform
